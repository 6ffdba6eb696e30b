#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The gear button's options menu: its item ids and the menu itself. */

/** The menu's item ids; 0 means the menu was dismissed. */
namespace OptionsMenuItem
{
inline constexpr int checkForUpdatesNow = 1;
inline constexpr int checkAutomatically = 2;
inline constexpr int openPresetsFolder = 3;
inline constexpr int openMakerSite = 4;
/** windowSizeBase + p: the window at p percent. */
inline constexpr int windowSizeBase = 1000;
/** skinBase + i: skin i of theme::skinNames(). */
inline constexpr int skinBase = 2000;
} // namespace OptionsMenuItem

/** The window sizes the menu offers, in percent. */
inline constexpr int optionsMenuWindowSizes[] { 60, 70, 80, 90, 100, 115, 130, 150 };

/** The menu as it stands now: built afresh from the current skin, the settings and the skin
    table on every call. */
juce::PopupMenu makeOptionsMenu();
