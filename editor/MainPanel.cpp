#include "editor/MainPanel.h"

#include "editor/Knob.h"
#include "editor/Palette.h"
#include "editor/Segmented.h"
#include "editor/Stepper.h"
#include "editor/Switch.h"
#include "engine/PlinkwellProcessor.h"
#include "model/ChordTypes.h"
#include "model/SettingsStore.h"

#include <cmath>

namespace
{
using namespace ParameterIndex;
namespace palette = theme::palette;

enum class Control { knob, stepper, segmented, segmentedVertical, toggle };

/** One panel control: what it edits, how, and where it sits on the canvas. */
struct ControlRow
{
    // Also the key in controlByParam, so it must be unique: a second row with the same index would
    // take over the lookup and leave the first control without bounds.
    int index;
    Control kind;
    juce::Colour colour;
    // Reaches knobs, steppers and toggles only; createControls does not pass it on for segmented
    // rows.
    const char* label; // empty: the parameter's short label
    int x, y, w, h;
};

constexpr int knobW = 68;
constexpr int knobH = 78;

/** The 49 controls in creation order, which is also their stacking order. */
const std::vector<ControlRow>& controlRows()
{
    // Built on first use and then shared by createControls and resized, so one edited row changes
    // both what is created and where it sits.
    static const std::vector<ControlRow> rows {
        { voicing, Control::segmented, palette::gold, "", 28, 280, 330, 26 },
        { lowRoot, Control::segmented, palette::gold, "", 372, 280, 198, 26 },
        { inversion, Control::stepper, palette::gold, "", 28, 320, 70, 44 },
        { octave, Control::stepper, palette::gold, "", 106, 320, 70, 44 },
        { strum, Control::knob, palette::gold, "", 186, 308, knobW, knobH },
        { human, Control::knob, palette::gold, "", 256, 308, knobW, knobH },
        { playMode, Control::segmented, palette::gold, "", 350, 336, 220, 28 },
        { glide, Control::knob, palette::gold, "", 616, 306, knobW, knobH },
        { ParameterIndex::velocity, Control::knob, palette::gold, "", 690, 306, knobW, knobH },
        { source, Control::segmented, palette::blue, "", 1024, 100, 348, 28 },
        { color, Control::knob, palette::blue, "", 1024, 136, knobW, knobH },
        { detune, Control::knob, palette::blue, "", 1094, 136, knobW, knobH },
        { noise, Control::knob, palette::blue, "", 1164, 136, knobW, knobH },
        { drift, Control::knob, palette::blue, "", 1234, 136, knobW, knobH },
        { width, Control::knob, palette::blue, "", 1304, 136, knobW, knobH },
        { ParameterIndex::drive, Control::knob, palette::orange, "", 1024, 222, knobW, knobH },
        { chorus, Control::segmented, palette::blue, "", 1098, 246, 132, 26 },
        { pump, Control::knob, palette::green, "", 1234, 222, knobW, knobH },
        { pumpRate, Control::stepper, palette::green, "PUMP RATE", 1304, 234, 68, 44 },
        { volume, Control::knob, palette::gold, "", 1304, 304, knobW, knobH },
        { filterType, Control::segmentedVertical, palette::orange, "", 28, 718, 64, 66 },
        { filterCharacter, Control::segmentedVertical, palette::orange, "", 100, 718, 76, 66 },
        { fat, Control::toggle, palette::orange, "FAT", 28, 812, 148, 32 },
        { cutoff, Control::knob, palette::orange, "", 186, 700, knobW, knobH },
        { resonance, Control::knob, palette::orange, "", 258, 700, knobW, knobH },
        { envAmount, Control::knob, palette::orange, "", 330, 700, knobW, knobH },
        { snap, Control::knob, palette::orange, "", 402, 700, knobW, knobH },
        { move, Control::knob, palette::orange, "", 494, 700, knobW, knobH },
        { moveRate, Control::stepper, palette::orange, "MOVE RATE", 568, 714, 96, 44 },
        { attack, Control::knob, palette::gold, "", 186, 796, knobW, knobH },
        { decay, Control::knob, palette::gold, "", 258, 796, knobW, knobH },
        { sustain, Control::knob, palette::gold, "", 330, 796, knobW, knobH },
        { release, Control::knob, palette::gold, "", 402, 796, knobW, knobH },
        { echoSend, Control::knob, palette::teal, "ECHO", 790, 700, knobW, knobH },
        { echoTime, Control::stepper, palette::teal, "", 860, 714, 66, 44 },
        { echoHeads, Control::stepper, palette::teal, "", 930, 714, 66, 44 },
        { echoFeedback, Control::knob, palette::teal, "", 1000, 700, knobW, knobH },
        { echoTone, Control::knob, palette::teal, "", 1070, 700, knobW, knobH },
        { echoWow, Control::knob, palette::teal, "", 1140, 700, knobW, knobH },
        { echoWidth, Control::knob, palette::teal, "", 1210, 700, knobW, knobH },
        { echoToSpace, Control::knob, palette::teal, "", 1280, 700, knobW, knobH },
        { spaceSend, Control::knob, palette::purple, "SPACE", 790, 796, knobW, knobH },
        { spaceMode, Control::stepper, palette::purple, "", 856, 810, 76, 44 },
        { spaceVintage, Control::segmentedVertical, palette::purple, "", 930, 812, 66, 64 },
        { spaceDecay, Control::knob, palette::purple, "", 1000, 796, knobW, knobH },
        { spaceSize, Control::knob, palette::purple, "", 1070, 796, knobW, knobH },
        { spacePredelay, Control::knob, palette::purple, "", 1140, 796, knobW, knobH },
        { spaceTone, Control::knob, palette::purple, "", 1210, 796, knobW, knobH },
        { spaceMod, Control::knob, palette::purple, "", 1280, 796, knobW, knobH },
    };

    return rows;
}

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
} // namespace

// Visits every descendant because buffered children keep their own pictures: repainting the parent
// alone would copy their old images back, still in the previous skin.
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

    addChildComponent (banner);
    banner.setButtonActions ([this] { downloadRelease(); },
                             [this] { dismissUpdateBanner(); },
                             [this] { skipRelease(); });

    showCachedRelease();
    scheduleAutomaticCheck();
    startTimer (refreshIntervalMs);
}

MainPanel::~MainPanel()
{
    // The timer base outlives the members it ticks.
    stopTimer();
    theme::removeSkinListener (this);
    setLookAndFeel (nullptr);
}

//==============================================================================
void MainPanel::createControls()
{
    for (const auto& row : controlRows())
    {
        // Both segmented kinds build the same class and differ only in the orientation flag.
        switch (row.kind)
        {
            case Control::knob: addKnob (row.index, row.colour, row.label); break;
            case Control::stepper: addStepper (row.index, row.colour, row.label); break;
            case Control::segmented: addSegmented (row.index, row.colour, false); break;
            case Control::segmentedVertical: addSegmented (row.index, row.colour, true); break;
            case Control::toggle: addSwitch (row.index, row.colour, row.label); break;
        }
    }
}

void MainPanel::addControl (int index, std::unique_ptr<juce::Component> control)
{
    // Each control keeps its own picture until it changes, so a full-panel repaint (opening,
    // resizing, a skin) only copies 49 small images instead of drawing every knob again.
    control->setBufferedToImage (true);
    addAndMakeVisible (*control);
    // The map holds a plain pointer while the controls list owns the object, so the pointer must
    // be taken before the move on the next line empties the unique_ptr.
    controlByParam[index] = control.get();
    controls.push_back (std::move (control));
}

void MainPanel::addKnob (int index, juce::Colour colour, const juce::String& label)
{
    addControl (index, std::make_unique<Knob> (link.parameter (index), colour, label));
}

void MainPanel::addStepper (int index, juce::Colour colour, const juce::String& label)
{
    addControl (index, std::make_unique<Stepper> (link.parameter (index), colour, label, true));
}

void MainPanel::addSegmented (int index, juce::Colour colour, bool vertical)
{
    addControl (index, std::make_unique<Segmented> (link.parameter (index), colour, vertical));
}

void MainPanel::addSwitch (int index, juce::Colour colour, const juce::String& label)
{
    addControl (index, std::make_unique<Switch> (link.parameter (index), label, colour));
}

void MainPanel::setControlBounds (int index, int x, int y, int w, int h)
{
    // An index without a control is ignored.
    if (const auto found = controlByParam.find (index); found != controlByParam.end())
        found->second->setBounds (x, y, w, h);
}

juce::Component* MainPanel::controlFor (int index) const
{
    // Uses find rather than the subscript operator, which would insert an empty entry; an index
    // without a control gives null.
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

    for (const auto& row : controlRows())
        setControlBounds (row.index, row.x, row.y, row.w, row.h);

    backgroundCache = {};
}

void MainPanel::paint (juce::Graphics& g)
{
    const auto pixelScale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto key = backgroundKey();

    if (backgroundCache.isNull() || std::abs (pixelScale - cachedScale) > 0.01f || key != cachedKey)
    {
        cachedScale = pixelScale;
        cachedKey = key;
        const auto width = juce::roundToInt ((float) canvasWidth * pixelScale);
        const auto height = juce::roundToInt ((float) canvasHeight * pixelScale);

        if (fixedLayer.isNull() || fixedLayerScale != pixelScale)
        {
            fixedLayerScale = pixelScale;
            fixedLayer = juce::Image (juce::Image::ARGB, width, height, true, juce::NativeImageType());
            juce::Graphics layerGraphics (fixedLayer);
            layerGraphics.addTransform (juce::AffineTransform::scale (pixelScale));
            drawFixedLayer (layerGraphics);
        }

        backgroundCache = fixedLayer.createCopy();
        juce::Graphics cacheGraphics (backgroundCache);
        cacheGraphics.addTransform (juce::AffineTransform::scale (pixelScale));
        drawChordAndSourceLayer (cacheGraphics);
    }

    g.setOpacity (1.0f);
    g.drawImage (backgroundCache, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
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
    const auto chord = roundedValue (link, ParameterIndex::chord);
    const auto engine = roundedValue (link, ParameterIndex::source);

    if (chord != lastChord || engine != lastEngine)
    {
        lastChord = chord;
        lastEngine = engine;
        repaint();
    }
}

void MainPanel::skinChanged()
{
    look.applySkin();
    fixedLayer = {};
    backgroundCache = {};
    repaintTree (*this);
}

void MainPanel::showBrowser()
{
    browser.setVisible (true);
    // The argument also asks for keyboard focus.
    browser.toFront (true);
}

int MainPanel::backgroundKey() const
{
    const auto chord = juce::jlimit (0, chordTypeCount - 1, roundedValue (link, ParameterIndex::chord));
    const auto family = (int) chordTypes()[(size_t) chord].family;
    return family * 16 + roundedValue (link, ParameterIndex::source);
}
