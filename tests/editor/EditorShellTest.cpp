#include "kits/DataFolderTestKit.h"
#include "kits/MessagePump.h"
#include "kits/MouseEventKit.h"

#include "editor/widgets/ChordDisplay.h"
#include "editor/PlinkwellEditor.h"
#include "engine/PlinkwellProcessor.h"
#include "model/SettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>

namespace
{
const juce::Identifier uiScale ("uiScale");

/** Every test starts without a data folder, so the settings file is whatever the test writes. */
class EditorShell : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        switchOffAutomaticUpdateCheck();
    }

    static void storeScaleSetting (const juce::String& text)
    {
        saveSettings ({ { SettingsKey::uiScale, text } });
    }

    PlinkwellProcessor processor;
};

struct StartCase
{
    const char* what;
    std::optional<juce::String> setting;
    std::optional<juce::var> state;
    float expectedScale;
    int expectedWidth;
    int expectedHeight;
};

TEST_F (EditorShell, OpensAtTheStateScaleElseTheSettingElsePointEight)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();

    const StartCase cases[] {
        { "nothing stored", std::nullopt, std::nullopt, 0.8f, 1120, 720 },
        { "setting above the range", "2.5", std::nullopt, 1.6f, 2240, 1440 },
        { "setting below the range", "0.3", std::nullopt, 0.5f, 700, 450 },
        { "setting zero", "0", std::nullopt, 0.8f, 1120, 720 },
        { "setting negative", "-1", std::nullopt, 0.8f, 1120, 720 },
        { "setting not a number", "abc", std::nullopt, 0.8f, 1120, 720 },
        { "setting nan", "nan", std::nullopt, 0.8f, 1120, 720 },
        { "setting overflowing", "1e999", std::nullopt, 1.6f, 2240, 1440 },
        { "setting of 4 KB", juce::String::repeatedString ("9", 4096), std::nullopt, 1.6f, 2240, 1440 },
        { "setting of 4 KB text", juce::String::repeatedString ("x", 4096), std::nullopt, 0.8f, 1120, 720 },
        { "state wins over the setting", "0.8", juce::var (1.15), 1.15f, 1610, 1035 },
        { "state as restored text", "0.8", juce::var ("1.3"), 1.3f, 1820, 1170 },
        { "state NaN", "1.3", juce::var (nan), 0.8f, 1120, 720 },
        { "state infinite", "1.3", juce::var (infinity), 0.8f, 1120, 720 },
        { "state text that is no number", "1.3", juce::var ("abc"), 0.8f, 1120, 720 },
        { "state above the range", {}, juce::var (7.0), 1.6f, 2240, 1440 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        removeCompanyFolder();
        switchOffAutomaticUpdateCheck();

        if (c.setting)
            storeScaleSetting (*c.setting);

        PlinkwellProcessor fresh;

        if (c.state)
            fresh.valueTreeState.state.setProperty (uiScale, *c.state, nullptr);

        PlinkwellEditor editor (fresh);
        EXPECT_NEAR (editor.getScale(), c.expectedScale, 1.0e-6f);
        EXPECT_EQ (editor.getWidth(), c.expectedWidth);
        EXPECT_EQ (editor.getHeight(), c.expectedHeight);
        EXPECT_NEAR ((double) fresh.valueTreeState.state.getProperty (uiScale), c.expectedScale, 1.0e-6);
    }
}

TEST_F (EditorShell, WindowSizeChoicesGiveTheirSizes)
{
    const struct { int percent, width, height; } sizes[] {
        { 60, 840, 540 }, { 70, 980, 630 }, { 80, 1120, 720 }, { 90, 1260, 810 },
        { 100, 1400, 900 }, { 115, 1610, 1035 }, { 130, 1820, 1170 }, { 150, 2100, 1350 },
    };

    PlinkwellEditor editor (processor);

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.percent);
        ASSERT_TRUE (editor.getPanel().onScaleChange);
        editor.getPanel().onScaleChange ((float) size.percent / 100.0f);
        EXPECT_EQ (editor.getWidth(), size.width);
        EXPECT_EQ (editor.getHeight(), size.height);
        EXPECT_EQ (editor.getPanel().getBounds(), juce::Rectangle<int> (0, 0, 1400, 900));
        EXPECT_NEAR (editor.getPanel().getBoundsInParent().getWidth(), editor.getWidth(), 1);
    }
}

TEST_F (EditorShell, SetScaleClampsAndRefusesNonNumbers)
{
    PlinkwellEditor editor (processor);

    const struct { float requested, expected; } cases[] {
        { std::numeric_limits<float>::quiet_NaN(), 0.8f },
        { std::numeric_limits<float>::infinity(), 0.8f },
        { -std::numeric_limits<float>::infinity(), 0.8f },
        { 7.0f, 1.6f },
        { 0.1f, 0.5f },
        { 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        editor.setScale (c.requested);
        EXPECT_FLOAT_EQ (editor.getScale(), c.expected);
        EXPECT_FLOAT_EQ ((float) (double) processor.valueTreeState.state.getProperty (uiScale), c.expected);
    }
}

TEST_F (EditorShell, HostResizeSetsTheScaleFromTheWidthAndKeepsTheLimits)
{
    PlinkwellEditor editor (processor);
    editor.setSize (1000, 643);

    EXPECT_FLOAT_EQ (editor.getScale(), 1000.0f / 1400.0f);
    EXPECT_FLOAT_EQ ((float) (double) processor.valueTreeState.state.getProperty (uiScale), 1000.0f / 1400.0f);
    EXPECT_FLOAT_EQ (editor.getPanel().getTransform().mat00, 1000.0f / 1400.0f);

    // A host or the corner goes through the constrainer: aspect ratio and limits hold.
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1400.0 / 900.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 700);
    EXPECT_EQ (constrainer->getMinimumHeight(), 450);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2240);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1440);

    juce::Rectangle<int> tooWide (0, 0, 5000, 5000);
    constrainer->checkBounds (tooWide, editor.getBounds(), { 0, 0, 10000, 10000 }, false, false, true, true);
    EXPECT_LE (tooWide.getWidth(), 2240);
    EXPECT_NEAR ((double) tooWide.getWidth() / tooWide.getHeight(), 1400.0 / 900.0, 0.01);

    // The scale never leaves its range, whatever width the host forces.
    editor.setSize (100, 64);
    EXPECT_FLOAT_EQ (editor.getScale(), 0.5f);
}

TEST_F (EditorShell, ClosingStoresTheScaleForTheNextNewEditor)
{
    {
        PlinkwellEditor editor (processor);
        editor.setScale (1.3f);
    }

    EXPECT_EQ (getSetting (SettingsKey::uiScale, {}), "1.300");

    PlinkwellProcessor fresh;
    PlinkwellEditor next (fresh);
    EXPECT_EQ (next.getWidth(), 1820);
    EXPECT_EQ (next.getHeight(), 1170);

    // The state saved by the first processor carries its own scale to a restored instance.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    PlinkwellProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR ((double) restored.valueTreeState.state.getProperty (uiScale), 1.3, 1.0e-6);
}

TEST_F (EditorShell, CreateEditorGivesTheInstrumentsOwnEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (dynamic_cast<PlinkwellEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getNumChildComponents(), 1 + 1); // the panel and JUCE's corner resizer
}

TEST_F (EditorShell, CornerResizerIsDrawnInThePanelsLookAtEveryScale)
{
    PlinkwellEditor editor (processor);

    // JUCE makes a new resizer whenever the size limits are set, so every scale gets its own.
    for (const auto scale : { 0.8f, 1.3f, 0.5f })
    {
        SCOPED_TRACE (scale);
        editor.setScale (scale);
        ASSERT_NE (editor.resizableCorner, nullptr);

        // The look's grip: dark grooves, each under a faint light edge. JUCE's own draws bright lines.
        const auto grip = mousekit::paint (*editor.resizableCorner);
        int darkGroove = 0;
        int brightestLight = 0;

        for (int y = 0; y < grip.getHeight(); ++y)
        {
            for (int x = 0; x < grip.getWidth(); ++x)
            {
                const auto pixel = grip.getPixelAt (x, y);

                if (pixel.getBrightness() > 0.5f)
                    brightestLight = std::max (brightestLight, (int) pixel.getAlpha());
                else if (pixel.getAlpha() >= 0xa0)
                    ++darkGroove;
            }
        }

        EXPECT_GT (darkGroove, 10);
        EXPECT_LE (brightestLight, 0x30);
    }
}

TEST_F (EditorShell, ClosingTheEditorDuringAPreviewLeavesNoNoteStuck)
{
    constexpr int block = 512;
    processor.setRateAndBufferSizeDetails (48000.0, block);
    processor.prepareToPlay (48000.0, block);
    juce::AudioBuffer<float> buffer (2, block);
    const auto render = [&] (int blocks) {
        for (int i = 0; i < blocks; ++i)
        {
            juce::MidiBuffer midi;
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    };
    const auto sounding = [&] { return processor.feedback.soundingNotes.read().any(); };

    {
        PlinkwellEditor editor (processor);
        ChordDisplay* display = nullptr;

        for (auto* child : editor.getPanel().getChildren())
            if (auto* found = dynamic_cast<ChordDisplay*> (child))
                display = found;

        ASSERT_NE (display, nullptr);
        const auto keys = display->keyboardArea();
        display->mouseDown (mousekit::at (*display, keys.getX() + 3.0f, keys.getBottom() - 3.0f));
        ASSERT_TRUE (processor.keyboardState.isNoteOnForChannels (0xffff, 36));
        render (20);
        ASSERT_TRUE (sounding());
    }

    // The editor went while the mouse still held the key: its note-off still reaches the engine.
    EXPECT_FALSE (processor.keyboardState.isNoteOnForChannels (0xffff, 36));
    render (4 * 94);
    EXPECT_FALSE (sounding());
}

TEST_F (EditorShell, EditorsComeAndGoWhileTheAudioThreadPlays)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    PlinkwellProcessor second;

    for (auto* p : { &processor, &second })
    {
        p->setRateAndBufferSizeDetails (rate, block);
        p->prepareToPlay (rate, block);
    }

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, block);
        int blockIndex = 0;

        while (running.load())
        {
            for (auto* p : { &processor, &second })
            {
                juce::MidiBuffer midi;
                if (blockIndex % 40 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
                if (blockIndex % 40 == 20)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
                buffer.clear();
                p->processBlock (buffer, midi);
            }

            ++blockIndex;
        }
    });

    for (int round = 0; round < 10; ++round)
    {
        PlinkwellEditor first (processor);
        PlinkwellEditor other (second);
        first.setScale (0.6f + 0.1f * (float) (round % 5));
        juce::Image image (juce::Image::ARGB, other.getWidth(), other.getHeight(), true);
        juce::Graphics g (image);
        other.paintEntireComponent (g, true);
        pumpMessages (20);

        // The header's title plate is drawn over the dark background: the picture is there.
        EXPECT_GT (image.getPixelAt (image.getWidth() / 8, image.getHeight() / 30).getBrightness(), 0.0f);
    }

    running.store (false);
    audio.join();
}
} // namespace
