#pragma once

#include "editor/ChordDisplay.h"
#include "editor/ChordGrid.h"
#include "editor/Look.h"
#include "editor/Meter.h"
#include "editor/SequencerView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class PlinkwellProcessor;

/** The editor's one child: every control of the instrument on a fixed 1400 x 900 canvas that
    the editor scales as one picture. Its static picture is drawn once into a cached image. */
class MainPanel : public juce::Component,
                  private juce::Timer
{
public:
    static constexpr int canvasWidth = 1400;
    static constexpr int canvasHeight = 900;

    explicit MainPanel (PlinkwellProcessor& processor);
    ~MainPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Polls the preset name and modified mark, the skin generation and the chord and source
        that pick the cached background. Public so that a skin chosen here applies at once. */
    void timerCallback() override;

    void refreshHeader();
    void stepPreset (int delta);
    void toggleFavourite();

    /** The static picture in canvas coordinates: background, title, cards, captions, help texts. */
    void drawBackground (juce::Graphics& g) const;
    /** Chord family x 16 + sound source: the values the cached background depends on. */
    int backgroundKey() const;

    /** A caption with its engraved shadow, vertically centred in a box font height + 3 tall. */
    static void drawGroupLabel (juce::Graphics& g, const juce::String& text, float x, float y, float width,
                                juce::Colour colour, juce::Justification justification, float fontHeight);

    /** The panel's control of a parameter index; null for the parameters it has none for. */
    juce::Component* controlFor (int index) const;

    /** Called with the new scale by the window-size choices; bound by the editor. */
    std::function<void (float)> onScaleChange;

private:
    void addKnob (int index, juce::Colour colour, const juce::String& label);
    void addStepper (int index, juce::Colour colour, const juce::String& label);
    void addSegmented (int index, juce::Colour colour, bool vertical);
    void addSwitch (int index, juce::Colour colour, const juce::String& label);
    void addControl (int index, std::unique_ptr<juce::Component> control);
    void setControlBounds (int index, int x, int y, int w, int h);
    void createControls();

    PlinkwellProcessor& processor;
    theme::Look look;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::map<int, juce::Component*> controlByParam;
    ChordGrid chordGrid;
    ChordDisplay chordDisplay;
    SequencerView sequencerView;
    Meter meter;
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton nameButton;
    juce::TextButton favouriteButton;
    juce::TextButton browseButton { "BROWSE" };
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton menuButton;

    juce::String cachedName;
    bool cachedModified = false;
    int lastChord = -1;
    int lastEngine = -1;
    juce::Image backgroundCache;
    float cachedScale = 0.0f;
    int cachedKey = -1;
    int lastSkinGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainPanel)
};

/** Repaints a component whole, then each of its descendants. */
void repaintTree (juce::Component& component);
