// Renders the editor of a fresh instrument into a PNG, for looking at the panel without a host:
//
//   plinkwell_snapshot [--scale S] [--skin NAME] [--play NOTE] [--pattern generate|long] [--playhead]
//                      [--banner VERSION] [--browser] [--search TEXT] [--own N]
//                      [--menu gear|colour|stepper] [--message updates] [--out FILE]
//
// --play holds a MIDI note for a moment first, so the chord display shows a sounding chord.
// --pattern shows a generated pattern (fixed seed), or a 32-step one whose lanes end at different
// lengths; --playhead runs the sequencer with a held key, so the playheads show.
// --banner shows the update banner as a check that found release VERSION would.
// --browser shows the preset browser, --search types a search into it (and shows it), and
// --own N first saves N presets of the user's own, spread over the categories.
// --menu opens the gear menu, the gear menu with its Colour submenu, or the SPACE mode stepper's
// choice menu; --message updates shows the message of a check on demand that found nothing newer.
// Menus and message boxes are windows of their own, so these two need a screen (scripts/snapshot
// starts Xvfb when there is none): the picture is the editor with those windows laid over it.
// The instrument runs in a temporary HOME, so no stored setting or preset changes the picture;
// its settings there switch the automatic update check off, so the tool sends no request. The
// Windows build keeps its data under the shell's application-data folder instead, which no
// process can move for itself: scripts/snapshot --windows runs it under Wine with a new, empty one.

#include "kits/EditorSceneKit.h"
#include "kits/MessagePump.h"
#include "editor/PlinkwellEditor.h"
#include "editor/browser/PresetBrowser.h"
#include "editor/look/Skins.h"
#include "editor/widgets/Stepper.h"
#include "engine/PlinkwellProcessor.h"
#include "model/SettingsStore.h"
#include "model/UserPresetFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

namespace
{
/** Keeps X errors from ending the program (defined last, away from JUCE's names). */
void ignoreXErrors();

struct Options
{
    float scale = 1.0f;
    juce::String skin = "GRAPHITE";
    int playNote = -1;
    juce::String bannerVersion;
    bool browser = false;
    juce::String search;
    int ownPresets = 0;
    juce::String pattern;
    bool playhead = false;
    juce::String menu;
    juce::String message;
    juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile ("plinkwell-editor.png");
};

bool parse (const juce::StringArray& args, Options& options)
{
    for (int i = 1; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        const auto value = i + 1 < args.size() ? args[i + 1] : juce::String();

        if (flag == "--playhead")
        {
            options.playhead = true;
            continue;
        }

        if (flag == "--scale") options.scale = value.getFloatValue();
        else if (flag == "--skin") options.skin = value;
        else if (flag == "--play") options.playNote = value.getIntValue();
        else if (flag == "--banner") options.bannerVersion = value;
        else if (flag == "--browser") { options.browser = true; continue; }
        else if (flag == "--search") { options.browser = true; options.search = value; }
        else if (flag == "--own") options.ownPresets = value.getIntValue();
        else if (flag == "--pattern") options.pattern = value;
        else if (flag == "--menu") options.menu = value;
        else if (flag == "--message") options.message = value;
        else if (flag == "--out") options.out = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else return false;

        ++i;
    }

    return theme::skinIndex (options.skin) >= 0
           && (options.pattern.isEmpty() || options.pattern == "generate" || options.pattern == "long")
           && (options.menu.isEmpty() || juce::StringArray { "gear", "colour", "stepper" }.contains (options.menu))
           && (options.message.isEmpty() || options.message == "updates");
}

void saveOwnPresets (PlinkwellProcessor& processor, int count)
{
    const char* const words[] = { "Night", "Bus", "Fog", "Warehouse", "Echo", "Chamber", "Late", "Tram", "Steam", "Hall" };
    const auto values = processor.getAllParameterValues();
    const auto& categories = presetCategories();

    for (int i = 0; i < count; ++i)
    {
        const auto name = juce::String (words[i % 10]) + " " + words[(i / 10 + 3) % 10] + " " + juce::String (i + 1);
        saveUserPreset (name, categories[i % categories.size()], values.data(), processor.getPattern());
    }
}

/** The run's own data folder: a temporary HOME on Linux, removed again at the end. */
class PrivateDataFolder
{
public:
   #if JUCE_WINDOWS
    PrivateDataFolder() = default;
   #else
    PrivateDataFolder()
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~PrivateDataFolder() { home.deleteRecursively(); }

private:
    const juce::File home = juce::File::createTempFile ("plinkwell-snapshot-home");
   #endif
};

/** The windows that the editor opened on the desktop: menus and message boxes. */
std::vector<juce::Component*> popupWindows (const juce::Component& editor)
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != &editor && window->isVisible())
            windows.push_back (window);

    return windows;
}

/** Opens what the options ask for, through the editor's own code, on the screen. */
void openPopups (PlinkwellEditor& editor, const Options& options)
{
    // JUCE closes menus at once while none of the program's windows is active.
    editor.addToDesktop (0);
    editor.setVisible (true);
    pumpMessages (100);

    if (auto* peer = editor.getPeer())
        peer->grabFocus();

    pumpMessages (50);
    auto& panel = editor.getPanel();

    if (options.menu == "gear" || options.menu == "colour")
    {
        panel.showOptionsMenu();
        pumpMessages (50);

        // Down to "Colour", then right into its submenu, as a user may.
        if (const auto windows = popupWindows (editor); options.menu == "colour" && ! windows.empty())
        {
            windows.front()->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            windows.front()->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
        }
    }
    else if (options.menu == "stepper")
    {
        if (auto* stepper = dynamic_cast<Stepper*> (panel.controlFor (ParameterIndex::spaceMode)))
            stepper->showChoiceMenu();
    }

    if (options.message == "updates")
        UpdateFlow::onUpdateCheckResult (&panel.getUpdateFlow(), true, true, {});

    pumpMessages (200);
}

/** The editor with the windows it opened drawn over it where they stand on the screen. */
juce::Image pictureWithPopups (PlinkwellEditor& editor)
{
    const auto origin = editor.getScreenPosition();
    auto area = editor.getLocalBounds();
    const auto windows = popupWindows (editor);

    for (auto* window : windows)
        area = area.getUnion (window->getScreenBounds() - origin);

    juce::Image picture (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (picture);
    g.fillAll (juce::Colour (0xff202124));
    g.drawImageAt (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), -area.getX(), -area.getY());

    // Menus draw at the editor's scale: each is rendered at its own scale, in screen pixels.
    for (auto* window : windows)
    {
        const auto at = window->getScreenPosition() - origin - area.getPosition();
        g.drawImageAt (window->createComponentSnapshot (window->getLocalBounds(), true, window->getDesktopScaleFactor()),
                       at.x, at.y);
    }

    return picture;
}

PresetBrowser* findBrowser (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* browser = dynamic_cast<PresetBrowser*> (child))
            return browser;

    return nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    [[maybe_unused]] const PrivateDataFolder dataFolder;
    ignoreXErrors();

    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        Options options;

        if (! parse (juce::StringArray (argv, argc), options))
        {
            std::cerr << "usage: plinkwell_snapshot [--scale S] [--skin NAME] [--play NOTE] [--pattern generate|long]\n"
                         "                          [--playhead] [--banner VERSION] [--browser] [--search TEXT]\n"
                         "                          [--own N] [--menu gear|colour|stepper] [--message updates]\n"
                         "                          [--out FILE]\n"
                         "skins: " << theme::skinNames().joinIntoString (", ") << "\n";
            status = 2;
        }
        else
        {
            saveSettings ({ { SettingsKey::autoUpdateCheck, "0" } });
            theme::setSkin (theme::skinIndex (options.skin));
            PlinkwellProcessor processor;

            if (options.pattern.isNotEmpty())
                processor.setPattern (editorscene::pattern (options.pattern));

            if (options.playhead)
            {
                processor.setParameterValue (ParameterIndex::seqOn, 1.0f);
                editorscene::holdNote (processor, options.playNote >= 0 ? options.playNote : 57, 70);
            }
            else if (options.playNote >= 0)
            {
                editorscene::holdNote (processor, options.playNote, 20);
            }

            saveOwnPresets (processor, options.ownPresets);

            {
                PlinkwellEditor editor (processor);
                editor.setScale (options.scale);

                if (options.bannerVersion.isNotEmpty())
                    editor.getPanel().getUpdateFlow().showUpdateBanner ({ options.bannerVersion, {}, {}, {} });

                if (options.browser)
                {
                    editor.getPanel().showBrowser();

                    if (auto* browser = findBrowser (editor.getPanel()))
                        browser->getSearchBox().setText (options.search);
                }

                // Let the editor's timer take its first looks, the header's included.
                pumpMessages (300);

                const auto withPopups = options.menu.isNotEmpty() || options.message.isNotEmpty();

                if (withPopups)
                    openPopups (editor, options);

                const auto image = withPopups ? pictureWithPopups (editor)
                                              : editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
                options.out.deleteFile();
                juce::FileOutputStream stream (options.out);
                juce::PNGImageFormat png;

                if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
                {
                    std::cerr << "could not write " << options.out.getFullPathName() << "\n";
                    status = 1;
                }
                else
                {
                    std::cout << options.out.getFullPathName() << " (" << image.getWidth() << " x "
                              << image.getHeight() << ")\n";
                }
            }
        }
    }

    return status;
}

#if JUCE_WINDOWS
namespace
{
void ignoreXErrors() {}
} // namespace
#else
// Xlib's macros would clash with JUCE's names, so it comes after everything else.
#include <X11/Xlib.h>

namespace
{
// A bare Xvfb has no window manager, so JUCE's questions about window-manager properties fail;
// Xlib's default handler would end the program for that.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

void ignoreXErrors() { XSetErrorHandler (ignoreXError); }
} // namespace
#endif
