#include "kits/MouseEventKit.h"
#include "kits/ProcessorTestKit.h"
#include "kits/RepaintCounter.h"

#include "editor/widgets/ChordDisplay.h"
#include "model/ChordTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace
{
// The display's size on the main panel; its keys then lie in (6, 120.36, 370, 80.64).
constexpr int displayWidth = 382;
constexpr int displayHeight = 206;
constexpr float keysTop = 206.0f - 0.44f * 206.0f + 5.0f;
constexpr float keysHeight = 0.44f * 206.0f - 10.0f;
constexpr float whiteWidth = 370.0f / 35.0f; // 60 keys from a C hold 35 white keys
constexpr float upperY = keysTop + 0.3f * keysHeight;  // where black keys are
constexpr float lowerY = keysTop + 0.7f * keysHeight; // only white keys here, above the C labels

float keysX (float whiteKeys) { return 6.0f + whiteKeys * whiteWidth; }

/** Notes on the processor's on-screen keyboard, and what reached it. */
struct KeyboardRecorder : juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        ++noteOns;
        lastChannel = channel;
        lastNote = note;
        lastVelocity = velocity;
    }

    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override { ++noteOffs; }
    void reset()
    {
        noteOns = noteOffs = lastChannel = 0;
        lastNote = -1;
        lastVelocity = 0.0f;
    }

    int noteOns = 0;
    int noteOffs = 0;
    int lastChannel = 0;
    int lastNote = -1;
    float lastVelocity = 0.0f;
};

std::set<int> heldNotes (const juce::MidiKeyboardState& state)
{
    std::set<int> held;
    for (int n = 0; n < 128; ++n)
        if (state.isNoteOnForChannels (0xffff, n))
            held.insert (n);
    return held;
}

struct ChordDisplayTest : ::testing::Test
{
    void SetUp() override
    {
        processor.setParameterValue (ParameterIndex::chord, 1.0f); // "m9", a MINOR chord
        processor.keyboardState.addListener (&keyboard);
        display = makeDisplay();
    }

    void TearDown() override
    {
        display.reset();
        processor.keyboardState.removeListener (&keyboard);
    }

    std::unique_ptr<ChordDisplay> makeDisplay()
    {
        auto d = std::make_unique<ChordDisplay> (processor.editorLink());
        d->setSize (displayWidth, displayHeight);
        return d;
    }

    /** Publishes a chord as the audio thread does: the notes and a new change count at once. */
    void publishChord (const std::vector<int>& notes, int count = -1)
    {
        processor.feedback.currentChord.update ([&] (ChordFeedback& chord)
        {
            for (size_t i = 0; i < chord.notes.size(); ++i)
                chord.notes[i] = i < notes.size() ? notes[i] : -1;
            chord.noteCount = count < 0 ? (int) notes.size() : count;
            ++chord.changeCount;
        });
    }

    /** Changes the published root alone, then lets the display take it in. */
    void showRoot (int root)
    {
        processor.feedback.currentChord.update ([root] (ChordFeedback& chord) { chord.root = root; });
        publishChord ({});
        display->refresh();
    }

    void setSounding (const std::vector<int>& notes)
    {
        SoundingNotes sounding;
        for (auto n : notes)
            sounding.words[(size_t) (n / 64)] |= uint64_t { 1 } << (n % 64);
        processor.feedback.soundingNotes.publish (sounding);
    }

    int lowestKey() const { return display->keyAt (keysX (0.5f), lowerY); }
    int highestKey() const { return display->keyAt (keysX (34.5f), lowerY); }

    void press (float x, float y) { display->mouseDown (mousekit::at (*display, x, y)); }
    void release() { display->mouseUp (mousekit::at (*display, 0.0f, 0.0f)); }

    PlinkwellProcessor processor;
    KeyboardRecorder keyboard;
    std::unique_ptr<ChordDisplay> display;
};

bool looksLike (juce::Colour pixel, juce::Colour accent)
{
    return std::abs (pixel.getHue() - accent.getHue()) < 0.04f && pixel.getSaturation() > 0.3f;
}
} // namespace

TEST_F (ChordDisplayTest, ReadoutIsTheUpperHalfAndKeysTheLower44Percent)
{
    EXPECT_EQ (display->textArea(), juce::Rectangle<float> (2.0f, 2.0f, 378.0f, 103.0f));

    const auto keys = display->keyboardArea();
    EXPECT_FLOAT_EQ (keys.getX(), 6.0f);
    EXPECT_FLOAT_EQ (keys.getY(), keysTop);
    EXPECT_FLOAT_EQ (keys.getWidth(), 370.0f);
    EXPECT_FLOAT_EQ (keys.getHeight(), keysHeight);

    display->setSize (8, 10);
    EXPECT_EQ (display->textArea(), juce::Rectangle<float> (2.0f, 2.0f, 4.0f, 5.0f));
    EXPECT_FLOAT_EQ (display->keyboardArea().getWidth(), 0.0f) << "too narrow: clamped, not negative";
    EXPECT_FLOAT_EQ (display->keyboardArea().getHeight(), 0.0f);
    EXPECT_EQ (display->keyAt (6.0f, 9.0f), -1);
}

TEST_F (ChordDisplayTest, KeyAtFindsBlackKeysInTheUpperPartAndWhiteKeysBelow)
{
    struct Case
    {
        const char* what;
        float x, y;
        int note;
    };

    const Case cases[] = {
        { "upper part of C#1", keysX (0.8f), upperY, 37 },
        { "same x, lower part: C1", keysX (0.8f), lowerY, 36 },
        { "upper part of D1 between C#1 and Eb1", keysX (1.5f), upperY, 38 },
        { "upper part at E1, where no black key follows", keysX (2.9f), upperY, 40 },
        { "left edge of F1", keysX (3.0f), upperY, 41 },
        { "black key's lower edge in its last row", keysX (1.1f), keysTop + 0.59f * keysHeight, 37 },
        { "just below the black key", keysX (1.1f), keysTop + 0.61f * keysHeight, 38 },
        { "Bb4", keysX (34.1f), upperY, 94 },
        { "B4 at the right end", keysX (34.9f), upperY, 95 },
        { "first column", 6.0f, lowerY, 36 },
        { "left of the keys", 5.9f, lowerY, -1 },
        { "right of the keys", 376.0f, lowerY, -1 },
        { "above the keys", keysX (5.5f), keysTop - 0.1f, -1 },
        { "top row of the keys", keysX (5.5f), keysTop + 0.01f, 45 },
        { "below the keys", keysX (5.5f), keysTop + keysHeight + 0.01f, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (display->keyAt (c.x, c.y), c.note);
    }
}

TEST_F (ChordDisplayTest, KeyboardFollowsTheOctaveOfTheLowestChordNote)
{
    struct Case
    {
        const char* what;
        std::vector<int> notes;
        int count;
        int lowKey;
    };

    const Case cases[] = {
        { "lowest 33, in slot 1", { 45, 33, 40 }, -1, 24 },
        { "lowest 5", { 5, 12 }, -1, 12 },
        { "lowest 70", { 70, 74 }, -1, 36 },
        { "lowest 35", { 35, 50 }, -1, 24 },
        { "lowest 36", { 36, 40 }, -1, 36 },
        { "lowest 0", { 0 }, -1, 12 },
        { "no chord yet", {}, 0, 36 },
        { "only empty slots", { -1, -1 }, 2, 36 },
        { "a count beyond the 8 slots reads 8", { 60, 62, 64, 65, 67, 69, 71, 20 }, 12, 12 },
        { "slots beyond the count are ignored", { 60, 30 }, 1, 36 },
    };

    EXPECT_EQ (lowestKey(), 36) << "before the first tick";
    EXPECT_EQ (highestKey(), 95);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        publishChord ({ 12, 13 }); // a window of 12..71 first, so that every case must move it
        display->refresh();
        ASSERT_EQ (lowestKey(), 12);

        publishChord (c.notes, c.count);
        display->refresh();
        EXPECT_EQ (lowestKey(), c.lowKey);
        EXPECT_EQ (highestKey(), c.lowKey + 59);
    }
}

TEST_F (ChordDisplayTest, TickActsOnlyWhenCountSoundingOrChordChanged)
{
    struct Case
    {
        const char* what;
        void (*change) (PlinkwellProcessor&);
        int lowKey;
    };

    const Case cases[] = {
        { "nothing changed", [] (PlinkwellProcessor&) {}, 36 },
        { "change count", [] (PlinkwellProcessor& p) { p.feedback.currentChord.update ([] (ChordFeedback& c) { ++c.changeCount; }); }, 12 },
        { "sounding mask, upper word", [] (PlinkwellProcessor& p) { p.feedback.soundingNotes.publish ({ { 0, 1 } }); }, 12 },
        { "sounding mask, lower word", [] (PlinkwellProcessor& p) { p.feedback.soundingNotes.publish ({ { 1, 0 } }); }, 12 },
        { "chord parameter", [] (PlinkwellProcessor& p) { p.setParameterValue (ParameterIndex::chord, 7.0f); }, 12 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.setParameterValue (ParameterIndex::chord, 1.0f);
        setSounding ({});
        publishChord ({ 45, 48 });
        display = makeDisplay();
        display->refresh();
        ASSERT_EQ (lowestKey(), 36);

        // Notes rewritten without a new count: a tick must not look at them unless something it
        // compares has moved.
        processor.feedback.currentChord.update ([] (ChordFeedback& chord)
        {
            for (size_t i = 0; i < chord.notes.size(); ++i)
                chord.notes[i] = i == 0 ? 5 : -1;
        });

        c.change (processor);
        display->refresh();
        EXPECT_EQ (lowestKey(), c.lowKey);
    }
}

TEST_F (ChordDisplayTest, RepaintsOnlyWhenWhatItShowsChanges)
{
    auto* counter = new RepaintCounter();
    display->setCachedComponentImage (counter); // the display owns it from here
    display->setVisible (true);                 // JUCE drops repaints of hidden components
    publishChord ({ 45, 48, 52 });
    setSounding ({ 45, 48, 52 });
    display->refresh();
    counter->repaints = 0;

    display->refresh();
    EXPECT_EQ (counter->repaints, 0) << "nothing changed";

    // The sequencer's next step triggers the very same chord: the count moves, the picture not.
    publishChord ({ 45, 48, 52 });
    display->refresh();
    EXPECT_EQ (counter->repaints, 0) << "the same chord again";

    publishChord ({ 45, 48, 53 });
    display->refresh();
    EXPECT_EQ (counter->repaints, 1) << "another chord";

    setSounding ({});
    display->refresh();
    EXPECT_EQ (counter->repaints, 2) << "the keys were released";

    processor.feedback.currentChord.update ([] (ChordFeedback& chord) { chord.root = 50; });
    publishChord ({ 45, 48, 53 });
    display->refresh();
    EXPECT_EQ (counter->repaints, 3) << "another root";
}

TEST_F (ChordDisplayTest, SoundingNotesAreThoseOfTheLastTick)
{
    setSounding ({ 0, 48, 63, 64, 127 });
    EXPECT_FALSE (display->isNoteSounding (48)) << "not before a tick";

    display->refresh();
    for (int n = 0; n < 128; ++n)
    {
        SCOPED_TRACE (n);
        EXPECT_EQ (display->isNoteSounding (n), n == 0 || n == 48 || n == 63 || n == 64 || n == 127);
    }
    EXPECT_FALSE (display->isNoteSounding (-1));
    EXPECT_FALSE (display->isNoteSounding (128));

    setSounding ({});
    EXPECT_TRUE (display->isNoteSounding (48)) << "until the next tick";
    display->refresh();
    EXPECT_FALSE (display->isNoteSounding (48));
}

TEST_F (ChordDisplayTest, PressPreviewsTheKeyOrTheChordRootUntilRelease)
{
    showRoot (62);

    struct Case
    {
        const char* what;
        float x, y;
        int note;
    };

    const Case cases[] = {
        { "black key's upper part", keysX (0.8f), upperY, 37 },
        { "white key under a black key", keysX (0.8f), lowerY, 36 },
        { "highest key", keysX (34.9f), lowerY, 95 },
        { "text area", 190.0f, 50.0f, 62 },
        { "text area's top-left corner", 2.0f, 2.0f, 62 },
        { "text area's last pixel", 379.9f, 104.9f, 62 },
        { "left of the text area", 1.9f, 50.0f, -1 },
        { "between readout and keys", 190.0f, 110.0f, -1 },
        { "keyboard frame left of the keys", 3.0f, 160.0f, -1 },
        { "below the keys", 190.0f, 204.0f, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        keyboard.reset();
        press (c.x, c.y);

        if (c.note < 0)
        {
            EXPECT_TRUE (heldNotes (processor.keyboardState).empty());
            EXPECT_EQ (keyboard.noteOns, 0);
        }
        else
        {
            EXPECT_EQ (heldNotes (processor.keyboardState), std::set<int> { c.note });
            EXPECT_EQ (keyboard.noteOns, 1);
            EXPECT_EQ (keyboard.lastChannel, 1);
            EXPECT_FLOAT_EQ (keyboard.lastVelocity, 0.85f);
        }

        release();
        EXPECT_TRUE (heldNotes (processor.keyboardState).empty());
        EXPECT_EQ (keyboard.noteOffs, c.note < 0 ? 0 : 1);

        release();
        EXPECT_EQ (keyboard.noteOffs, c.note < 0 ? 0 : 1) << "a second release sends nothing";
    }
}

TEST_F (ChordDisplayTest, SecondPressReleasesTheFirstPreview)
{
    showRoot (62);
    press (keysX (0.8f), upperY);
    press (190.0f, 50.0f);
    EXPECT_EQ (heldNotes (processor.keyboardState), std::set<int> { 62 });

    release();
    EXPECT_TRUE (heldNotes (processor.keyboardState).empty());
}

TEST_F (ChordDisplayTest, ClosingTheDisplayReleasesAHeldPreview)
{
    press (keysX (7.5f), lowerY); // C2
    ASSERT_TRUE (processor.keyboardState.isNoteOn (1, 48));

    display.reset();
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, 48));
    EXPECT_EQ (keyboard.noteOffs, 1);

    display = makeDisplay();
    display.reset();
    EXPECT_EQ (keyboard.noteOffs, 1) << "nothing held, nothing sent";
}

TEST (ChordDisplayPlaying, PreviewPlaysThroughTheProcessorAndMovesTheKeyboard)
{
    ProcessorRig rig;
    rig.set (ParameterIndex::lowRoot, 1.0f); // adds the root an octave below the chord
    ChordDisplay display (rig.processor.editorLink());
    display.setSize (displayWidth, displayHeight);

    display.mouseDown (mousekit::at (display, keysX (5.5f), lowerY)); // A1, note 45
    const auto out = rig.render();

    // "m9" on 45 with the low root: 33 below 45, 48, 52, 55, 59.
    const std::vector<int> chord { 33, 45, 48, 52, 55, 59 };
    EXPECT_EQ (ProcessorRig::notesOf (out, true), chord);
    EXPECT_EQ (rig.processor.feedback.currentChord.read().root, 45);

    display.refresh();
    EXPECT_EQ (display.keyAt (keysX (0.5f), lowerY), 24) << "the lowest note 33 moves the window to 24..83";
    for (int n = 0; n < 128; ++n)
    {
        SCOPED_TRACE (n);
        EXPECT_EQ (display.isNoteSounding (n), std::find (chord.begin(), chord.end(), n) != chord.end());
    }

    display.mouseUp (mousekit::at (display, 0.0f, 0.0f));
    EXPECT_FALSE (rig.processor.keyboardState.isNoteOn (1, 45));
}

TEST_F (ChordDisplayTest, SoundingKeysAreLitAndChordKeysTinted)
{
    const auto accent = familyColour (ChordFamily::Minor);
    publishChord ({ 45, 48, 51 });
    setSounding ({ 48, 46 });
    display->refresh();

    const auto image = mousekit::paint (*display);
    auto whiteKeyAt = [&] (float q) { return image.getPixelAt ((int) keysX (q + 0.5f), (int) lowerY); };
    auto blackKeyAt = [&] (float p) { return image.getPixelAt ((int) keysX (p), (int) upperY); };

    const auto sounding = whiteKeyAt (7); // C2, 48
    const auto inChord = whiteKeyAt (5);  // A1, 45
    const auto plain = whiteKeyAt (8);    // D2, 50
    EXPECT_TRUE (looksLike (sounding, accent));
    EXPECT_NEAR (inChord.getHue(), accent.getHue(), 0.04f);
    EXPECT_GT (sounding.getSaturation(), inChord.getSaturation() + 0.1f) << "lit is stronger than tinted";
    EXPECT_GT (inChord.getSaturation(), 0.15f);
    EXPECT_LT (plain.getSaturation(), 0.05f);
    EXPECT_GT (plain.getBrightness(), 0.7f);

    const auto soundingBlack = blackKeyAt (6); // Bb1, 46: sounds, not in the chord
    const auto chordBlack = blackKeyAt (9);    // Eb2, 51
    const auto plainBlack = blackKeyAt (8);    // C#2, 49
    EXPECT_TRUE (looksLike (soundingBlack, accent));
    EXPECT_GT (soundingBlack.getBrightness(), 0.5f);
    EXPECT_NEAR (chordBlack.getHue(), accent.getHue(), 0.04f);
    EXPECT_GT (chordBlack.getBrightness(), plainBlack.getBrightness() + 0.1f);
    EXPECT_LT (plainBlack.getBrightness(), 0.25f);

    // The next tick after the chord ends puts every key back.
    setSounding ({});
    publishChord ({});
    display->refresh();
    const auto after = mousekit::paint (*display);
    EXPECT_LT (after.getPixelAt ((int) keysX (7.5f), (int) lowerY).getSaturation(), 0.05f);
    EXPECT_LT (after.getPixelAt ((int) keysX (6.0f), (int) upperY).getBrightness(), 0.25f);
}

TEST_F (ChordDisplayTest, OctaveLabelsShowWholeOnTheirKeysInEveryWindow)
{
    // Painted four times larger, so that the gaps between a label's glyphs can be counted.
    constexpr float zoom = 4.0f;
    // Labels sit at the foot of the white keys, in the 10 units above the key's last 3.
    const auto labelTop = keysTop + keysHeight - 13.0f;
    const auto labelBottom = keysTop + keysHeight - 3.0f;

    const struct
    {
        int lowestNote;
        std::vector<juce::String> labels; // the C of every octave, from the window's first key
    } windows[] = {
        { 5, { "C-1", "C0", "C1", "C2", "C3" } },
        { 33, { "C0", "C1", "C2", "C3", "C4" } },
        { 60, { "C1", "C2", "C3", "C4", "C5" } },
    };

    for (const auto& window : windows)
    {
        SCOPED_TRACE (window.lowestNote);
        publishChord ({ window.lowestNote });
        display->refresh();

        juce::Image image (juce::Image::ARGB, (int) zoom * displayWidth, (int) zoom * displayHeight, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (zoom));
            display->paintEntireComponent (g, false);
        }

        for (size_t octave = 0; octave < window.labels.size(); ++octave)
        {
            const auto& label = window.labels[octave];
            SCOPED_TRACE (label);
            const auto left = keysX (7.0f * (float) octave) + 0.5f;
            const auto right = left + whiteWidth - 1.0f;

            // Runs of columns that carry the label's dark ink: one per glyph.
            int runs = 0, inkLeft = -1, inkRight = -1;
            bool inRun = false;

            for (auto x = (int) std::ceil (left * zoom); x < (int) (right * zoom); ++x)
            {
                bool ink = false;

                for (auto y = (int) (labelTop * zoom); y < (int) (labelBottom * zoom) && ! ink; ++y)
                    ink = image.getPixelAt (x, y).getBrightness() < 0.6f;

                if (ink && ! inRun)
                    ++runs;
                if (ink)
                    inkRight = x, inkLeft = inkLeft < 0 ? x : inkLeft;

                inRun = ink;
            }

            EXPECT_EQ (runs, label.length()) << "every glyph of the label is drawn";
            EXPECT_GT (inkLeft, (int) std::ceil (left * zoom)) << "the label stays on its key";
            EXPECT_LT (inkRight, (int) (right * zoom) - 1);
        }
    }
}
