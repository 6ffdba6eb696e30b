#pragma once

#include "engine/EditorLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

/** The "NOW PLAYING" screen: the last chord's root, symbol and notes over a 60-key keyboard
    that follows the chord's octave and previews notes through the on-screen keyboard state. */
class ChordDisplay : public juce::Component
{
public:
    /** Reads the chord, the sounding notes and the chord parameter; previews into the keyboard state. */
    explicit ChordDisplay (const EditorLink& link);
    ~ChordDisplay() override;

    /** The upper half, where the readout sits. */
    juce::Rectangle<float> textArea() const;
    /** The keys' rectangle in the lower 44 %. */
    juce::Rectangle<float> keyboardArea() const;

    /** The MIDI note of the key at a point, black keys first in their upper part; -1 off the keys. */
    int keyAt (float px, float py) const;

    /** Whether the note sounded at the last tick. */
    bool isNoteSounding (int note) const;

    /** Reads the feedback and repaints only when something changed; the panel's refresh tick
        calls it every 33 ms. */
    void refresh();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    int currentChord() const;
    void releasePreview();

    const EngineFeedback& feedback;
    juce::MidiKeyboardState& keyboardState;
    const std::atomic<float>& chordValue;
    int seenChangeCount = -1;
    int previewNote = -1;
    int seenChord = -1;
    int lowKey = 36;
    int highKey = 95; // always lowKey + 59
    std::array<uint64_t, 2> seenSounding {};
    ChordFeedback shownChord; // the chord as read at the last tick: what paint draws

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordDisplay)
};
