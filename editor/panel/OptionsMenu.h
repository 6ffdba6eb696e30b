#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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

/** The gear button's options menu: shows the menu and carries out the chosen item. Skins and
    the automatic check's switch it sets itself; everything else it asks of its owner through
    the callbacks the owner binds. */
class OptionsMenu
{
public:
    OptionsMenu() = default;

    /** "Check for updates now". */
    std::function<void()> onCheckForUpdatesNow;
    /** A window size, as a scale (1.0: 100 %). */
    std::function<void (float)> onScaleChange;
    /** Shows a folder in the file manager. */
    std::function<void (const juce::File&)> revealFile;
    /** Opens an address in the web browser. */
    std::function<void (const juce::URL&)> openUrl;

    /** Shows the menu at target, drawn in look; the choice goes to handleResult. */
    void show (juce::Component& target, juce::LookAndFeel& look);

    /** Carries out the menu's choice id (0: dismissed) when the menu still exists. */
    static void handleResult (juce::WeakReference<OptionsMenu> menu, int id);

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (OptionsMenu)
    JUCE_DECLARE_NON_COPYABLE (OptionsMenu)
};
