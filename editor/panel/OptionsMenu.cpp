#include "editor/panel/OptionsMenu.h"

#include "editor/look/Skins.h"
#include "editor/updates/MakerSite.h"
#include "model/PresetLibrary.h"
#include "model/SettingsStore.h"
#include "model/Version.h"

namespace
{
bool automaticCheckOn()
{
    // Only exactly "0" switches it off; anything else, an empty value included, leaves it on.
    return getSetting (SettingsKey::autoUpdateCheck, "1") != "0";
}
} // namespace

juce::PopupMenu makeOptionsMenu()
{
    juce::PopupMenu windowSize;

    // No size is ticked: the window can have any size between them.
    for (const auto percent : optionsMenuWindowSizes)
        windowSize.addItem (OptionsMenuItem::windowSizeBase + percent, juce::String (percent) + " %", true, false);

    juce::PopupMenu colour;
    const auto& names = theme::skinNames();

    for (int i = 0; i < names.size(); ++i)
        colour.addItem (OptionsMenuItem::skinBase + i, names[i], true, i == theme::currentSkin());

    juce::PopupMenu menu;
    menu.addSectionHeader ("PLINKWELL " + juce::String (productVersion));
    menu.addSubMenu ("Colour", colour);
    menu.addSubMenu ("Window size", windowSize);
    menu.addSeparator();
    menu.addItem (OptionsMenuItem::checkForUpdatesNow, "Check for updates now", true, false);
    menu.addItem (OptionsMenuItem::checkAutomatically, "Check for updates automatically", true, automaticCheckOn());
    menu.addSeparator();
    menu.addItem (OptionsMenuItem::openPresetsFolder, "Open your presets folder", true, false);
    menu.addItem (OptionsMenuItem::openMakerSite, pkw::updates::makerSiteName(), true, false);
    return menu;
}

void OptionsMenu::show (juce::Component& target, juce::LookAndFeel& look)
{
    // A menu is a window of its own: it takes the panel's look, and its submenus take it from it.
    auto menu = makeOptionsMenu();
    menu.setLookAndFeel (&look);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [self = juce::WeakReference<OptionsMenu> (this)] (int id) { handleResult (self, id); });
}

void OptionsMenu::handleResult (juce::WeakReference<OptionsMenu> menu, int id)
{
    // The editor may have closed while the menu was open.
    if (menu == nullptr || id == 0)
        return;
    if (id >= OptionsMenuItem::skinBase)
    {
        // Every open editor of the process re-tints at once, this one included.
        theme::setSkin (juce::jmin (id - OptionsMenuItem::skinBase, theme::skinCount() - 1));
        saveSettings ({ { SettingsKey::skin, theme::skinNames()[theme::currentSkin()] } });
        return;
    }

    if (id >= OptionsMenuItem::windowSizeBase)
    {
        if (menu->onScaleChange)
            menu->onScaleChange ((float) (id - OptionsMenuItem::windowSizeBase) / 100.0f);

        return;
    }

    switch (id)
    {
        case OptionsMenuItem::checkForUpdatesNow:
            if (menu->onCheckForUpdatesNow)
                menu->onCheckForUpdatesNow();

            break;

        case OptionsMenuItem::checkAutomatically:
            saveSettings ({ { SettingsKey::autoUpdateCheck, automaticCheckOn() ? "0" : "1" } });
            break;

        case OptionsMenuItem::openPresetsFolder:
        {
            // Without a data folder there is nothing to create or show.
            if (userDataFolder() == juce::File())
                break;

            const auto folder = presetsFolder();

            if (folder.createDirectory().wasOk() && menu->revealFile)
                menu->revealFile (folder);

            break;
        }

        case OptionsMenuItem::openMakerSite:
            if (menu->openUrl)
                menu->openUrl (juce::URL (pkw::updates::makerSiteUrl()));

            break;

        default:
            break;
    }
}
