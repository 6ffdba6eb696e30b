#include "editor/panel/MainPanel.h"

#include "editor/widgets/Knob.h"
#include "editor/platform/Launcher.h"
#include "editor/panel/PanelCards.h"
#include "editor/widgets/Segmented.h"
#include "editor/widgets/Stepper.h"
#include "editor/widgets/Switch.h"
#include "engine/PlinkwellProcessor.h"
#include "model/SettingsStore.h"

namespace
{
const juce::String gearSign = juce::String::charToString ((juce::juce_wchar) 0x2699);

// The views follow what plays at about 30 frames a second; the background's chord and source,
// and the presets' word of a host's automation, which change at the pace of a hand, every
// fourth tick (132 ms).
constexpr int refreshIntervalMs = 33;
constexpr int ticksPerPoll = 4;

int roundedValue (const EditorLink& link, int index)
{
    return juce::roundToInt (link.value (index));
}

/** The widget a row of a card asks for, bound to its parameter. */
std::unique_ptr<juce::Component> makeControl (const PanelControl& row, juce::RangedAudioParameter& parameter)
{
    std::unique_ptr<juce::Component> control;

    switch (row.kind)
    {
        case PanelControlKind::knob: control = std::make_unique<Knob> (parameter, row.colour, row.label); break;
        case PanelControlKind::stepper: control = std::make_unique<Stepper> (parameter, row.colour, row.label, true); break;
        case PanelControlKind::segmented: control = std::make_unique<Segmented> (parameter, row.colour, false); break;
        case PanelControlKind::segmentedVertical: control = std::make_unique<Segmented> (parameter, row.colour, true); break;
        case PanelControlKind::toggle: control = std::make_unique<Switch> (parameter, row.label, row.colour); break;
    }

    return control;
}
} // namespace

void repaintTree (juce::Component& component)
{
    component.repaint();

    for (auto* child : component.getChildren())
        repaintTree (*child);
}

//==============================================================================
MainPanel::MainPanel (PlinkwellProcessor& p)
    : processor (p),
      link (p.editorLink()),
      chordGrid (link.parameter (ParameterIndex::chord)),
      chordDisplay (link),
      sequencerView (p),
      meter (link.feedback.peakLevel),
      browser (presetSession)
{
    // The first panel of the process takes the stored skin; later ones share the process's choice.
    if (! theme::skinChosen())
    {
        const auto stored = getSetting (SettingsKey::skin, theme::skinNames()[0]).trim();
        theme::setSkin (juce::jmax (0, theme::skinIndex (stored)));
    }

    look.applySkin();
    theme::addSkinListener (this);
    setLookAndFeel (&look);

    for (auto* child : std::initializer_list<juce::Component*> { &chordGrid, &chordDisplay, &sequencerView, &meter,
                                                                &header, &menuButton })
        addAndMakeVisible (child);

    createControls();

    // The gear acts on clicks only, as the header's buttons do: one left holding the focus would
    // act again on Return.
    menuButton.setWantsKeyboardFocus (false);
    menuButton.setMouseClickGrabsKeyboardFocus (false);

    // The views keep their pictures too: a playhead step or a new chord redraws only what it
    // touched, and a repaint of the whole panel copies them.
    for (auto* view : std::initializer_list<juce::Component*> { &chordGrid, &chordDisplay, &sequencerView, &menuButton })
        view->setBufferedToImage (true);

    // Over every control, hidden until the name button or BROWSE shows it.
    addChildComponent (browser);
    browser.onClose = [this]
    {
        browser.setVisible (false);
        // The header shows the sound as the browser leaves it, before word of the last change arrives.
        presetSession.refreshCurrentPreset();
    };

    header.onBrowse = [this] { showBrowser(); };
    header.onSave = [this] { browser.showSaveDialog(); };
    menuButton.setButtonText (gearSign);
    menuButton.onClick = [this] { showOptionsMenu(); };
    optionsMenu.onCheckForUpdatesNow = [this] { updates.requestUpdateCheck (true); };
    optionsMenu.onScaleChange = [this] (float scale)
    {
        if (onScaleChange)
            onScaleChange (scale);
    };
    optionsMenu.revealFile = [this] (const juce::File& folder)
    {
        if (desktop.revealFile)
            desktop.revealFile (folder);
    };
    optionsMenu.openUrl = [this] (const juce::URL& url) { openUrl (url); };

    addChildComponent (banner);
    banner.setButtonActions ([this] { updates.downloadRelease(); },
                             [this] { updates.dismissUpdateBanner(); },
                             [this] { updates.skipRelease(); });

    updates.showBanner = [this] (const juce::String& text)
    {
        banner.setText (text);
        banner.setVisible (true);
        banner.toFront (false);
        banner.repaint();
    };
    updates.hideBanner = [this] { banner.setVisible (false); };
    updates.openUrl = [this] (const juce::URL& url) { openUrl (url); };
    updates.showMessage = [this] (const juce::String& title, const juce::String& message)
    {
        if (desktop.showMessage)
            desktop.showMessage (this, title, message);
    };

    updates.showCachedRelease();
    updates.scheduleAutomaticCheck();
    startTimer (refreshIntervalMs);
}

MainPanel::~MainPanel()
{
    // The timer base outlives the members it ticks.
    stopTimer();
    theme::removeSkinListener (this);
    setLookAndFeel (nullptr);
}

MainPanel::Desktop MainPanel::systemDesktop()
{
    return {
        [] (const juce::URL& url) { openInBrowser (url); },
        [] (const juce::File& file) { revealInFileManager (file); },
        [] (juce::Component* owner, const juce::String& title, const juce::String& message)
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message, "OK", owner);
        }
    };
}

//==============================================================================
void MainPanel::createControls()
{
    for (const auto& card : panelCards())
        for (const auto& row : card.controls)
            addControl (row.index, makeControl (row, link.parameter (row.index)));
}

void MainPanel::addControl (int index, std::unique_ptr<juce::Component> control)
{
    // Each control keeps its own picture until it changes, so a full-panel repaint (opening,
    // resizing, a skin) only copies 49 small images instead of drawing every knob again.
    control->setBufferedToImage (true);
    addAndMakeVisible (*control);
    controlByParam[index] = control.get();
    controls.push_back (std::move (control));
}

void MainPanel::setControlBounds (int index, juce::Rectangle<int> bounds)
{
    if (const auto found = controlByParam.find (index); found != controlByParam.end())
        found->second->setBounds (bounds);
}

juce::Component* MainPanel::controlFor (int index) const
{
    const auto found = controlByParam.find (index);
    return found != controlByParam.end() ? found->second : nullptr;
}

//==============================================================================
void MainPanel::resized()
{
    header.setBounds (470, 15, 616, 32);
    meter.setBounds (1218, 24, 110, 13);
    menuButton.setBounds (1340, 14, 36, 34);
    chordGrid.setBounds (28, 100, 542, 156);
    chordDisplay.setBounds (606, 96, 382, 206);
    sequencerView.setBounds (14, 398, 1372, 266);
    banner.setBounds (460, 6, 700, 50);
    browser.setBounds (60, 60, juce::jmax (0, getWidth() - 120), juce::jmax (0, getHeight() - 120));

    for (const auto& card : panelCards())
        for (const auto& row : card.controls)
            setControlBounds (row.index, row.bounds);

    background.invalidate();
}

void MainPanel::paint (juce::Graphics& g)
{
    background.paint (g, getLocalBounds().toFloat(), roundedValue (link, ParameterIndex::chord),
                      roundedValue (link, ParameterIndex::source));
}

//==============================================================================
void MainPanel::timerCallback()
{
    chordDisplay.refresh();
    sequencerView.refresh();
    meter.refresh();

    if (++ticksSincePoll < ticksPerPoll)
        return;

    ticksSincePoll = 0;
    presetInstrument.checkForChangesElsewhere();
    pollChordAndSource();
}

void MainPanel::pollChordAndSource()
{
    // A chord of the same family leaves the picture as it is: nothing to repaint.
    const auto key = backgroundKey();

    if (key != lastBackgroundKey)
    {
        lastBackgroundKey = key;
        repaint();
    }
}

void MainPanel::skinChanged()
{
    look.applySkin();
    background.clear();
    repaintTree (*this);
}

void MainPanel::showOptionsMenu()
{
    optionsMenu.show (menuButton, look);
}

void MainPanel::openUrl (const juce::URL& url)
{
    if (desktop.openUrl)
        desktop.openUrl (url);
}

void MainPanel::showBrowser()
{
    browser.setVisible (true);
    browser.toFront (true);
}

int MainPanel::backgroundKey() const
{
    return MainPanelBackground::keyFor (roundedValue (link, ParameterIndex::chord), roundedValue (link, ParameterIndex::source));
}
