#pragma once

#include "editor/widgets/ChordDisplay.h"
#include "editor/widgets/ChordGrid.h"
#include "editor/look/Look.h"
#include "editor/panel/MainPanelBackground.h"
#include "editor/widgets/Meter.h"
#include "editor/panel/OptionsMenu.h"
#include "editor/panel/PanelCards.h"
#include "editor/browser/PresetBrowser.h"
#include "editor/panel/PresetHeader.h"
#include "editor/sequencer/SequencerView.h"
#include "editor/look/Skins.h"
#include "editor/updates/UpdateBanner.h"
#include "editor/updates/UpdateFlow.h"
#include "engine/EditorLink.h"
#include "engine/ProcessorPresetAdapter.h"
#include "model/PresetSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class PlinkwellProcessor;

/** The editor's one child: every control of the instrument on a fixed 1400 x 900 canvas that
    the editor scales as one picture. Its static picture is drawn once into cached images, and
    its one timer keeps the whole editor in step with the processor. */
class MainPanel : public juce::Component,
                  private juce::Timer,
                  private theme::SkinListener
{
public:
    static constexpr int canvasWidth = panelCanvasWidth;
    static constexpr int canvasHeight = panelCanvasHeight;
    /** How long the pointer rests on a control before its tip shows. */
    static constexpr int tooltipDelayMs = 700;

    explicit MainPanel (PlinkwellProcessor& processor);
    ~MainPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Repaints the panel when the chord family or the source that pick the cached background changed. */
    void pollChordAndSource();

    /** Shows the preset browser in front, with the keyboard focus; it reloads what it lists. */
    void showBrowser();

    /** Chord family x 16 + sound source: the values the cached background depends on. */
    int backgroundKey() const;

    /** The look the panel draws its tree with, for the windows around it to share. */
    theme::Look& getLook() noexcept { return look; }

    /** The panel's control of a parameter index; null for the parameters it has none for. */
    juce::Component* controlFor (int index) const;

    /** What the header row and the browser do with presets. */
    PresetSession& getPresetSession() noexcept { return presetSession; }

    /** Called with the new scale by the window-size choices; bound by the editor. */
    std::function<void (float)> onScaleChange;

    /** The update check's flow, bound to the panel's banner and desktop. */
    UpdateFlow& getUpdateFlow() noexcept { return updates; }

    /** The gear button's menu, shown at the button. */
    void showOptionsMenu();
    /** The gear button's menu, bound to the panel's update check, scale and desktop. */
    OptionsMenu& getOptionsMenu() noexcept { return optionsMenu; }

    /** What the panel hands to the desktop: the web browser, the file manager and message boxes.
        Tests replace them to see what would be opened without opening anything. */
    struct Desktop
    {
        std::function<void (const juce::URL&)> openUrl;
        std::function<void (const juce::File&)> revealFile;
        std::function<void (juce::Component* owner, const juce::String& title, const juce::String& message)> showMessage;
    };

    /** The default browser and the file manager, both through the launcher (no shell between),
        and JUCE's asynchronous message box. */
    static Desktop systemDesktop();

    Desktop desktop = systemDesktop();

private:
    void addControl (int index, std::unique_ptr<juce::Component> control);
    void setControlBounds (int index, juce::Rectangle<int> bounds);
    void createControls();
    /** Hands an address to the desktop's browser, when one is bound. */
    void openUrl (const juce::URL& url);
    /** The editor's one refresh, every 33 ms: the chord display, the sequencer view and the meter
        read what the audio thread published; every fourth tick the preset session hears of the
        changes made off the message thread, and the background's chord and source are polled.
        Each reader returns when nothing changed, so an idle editor repaints nothing. */
    void timerCallback() override;
    /** A skin chosen in any editor of the process: re-tints the look, drops both cached
        pictures and repaints the whole tree. */
    void skinChanged() override;

    // The processor for what the panel does to it (presets); the link for what its views read.
    PlinkwellProcessor& processor;
    EditorLink link;
    theme::Look look;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::map<int, juce::Component*> controlByParam;
    ChordGrid chordGrid;
    ChordDisplay chordDisplay;
    SequencerView sequencerView;
    Meter meter;
    ProcessorPresetAdapter presetInstrument { processor };
    PresetSession presetSession { presetInstrument };
    PresetHeader header { presetSession };
    juce::TextButton menuButton;
    PresetBrowser browser;
    UpdateBanner banner;
    // Inside the panel, so that tips are drawn in its look and scale with it.
    juce::TooltipWindow tooltips { this, tooltipDelayMs };
    UpdateFlow updates;
    OptionsMenu optionsMenu;

    int lastBackgroundKey = -1;
    int ticksSincePoll = 0;
    MainPanelBackground background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainPanel)
};

/** Repaints a component whole, then each of its descendants. */
void repaintTree (juce::Component& component);
