// Opens the built Plinkwell.vst3's editor as a host does: in a real window (run under Xvfb),
// resized through the plug-in view's size constraint, closed and opened again while audio runs.
// Like the other host test it never links the instrument.

#include <juce_audio_processors/juce_audio_processors.h>

#include "kits/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <cstdlib>
#include <thread>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, PLINKWELL_VST3_BUNDLE);

    if (found.size() != 1)
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*found.getFirst(), 48000.0, 512, error);
}

/** The "uiScale" that the plug-in's saved state carries, or NaN when it carries none. JUCE's
    host keeps the component's state as base64 inside its own binary XML. */
double savedScale (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return std::nan ("");

    juce::MemoryBlock component;
    component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    // The processor's block starts with a binary header, so search the bytes, not a string.
    const std::string bytes (static_cast<const char*> (component.getData()), component.getSize());
    const auto start = bytes.find ("uiScale=\"");

    if (start == std::string::npos)
        return std::nan ("");

    return std::atof (bytes.c_str() + start + 9);
}

/** Audio on its own thread, as a host's engine runs it, with a key going down and up. */
struct AudioThread
{
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p)
    {
        plugin.prepareToPlay (48000.0, 512);
        thread = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, 512);

            for (int block = 0; running.load(); ++block)
            {
                juce::MidiBuffer midi;
                if (block % 50 == 0) midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
                if (block % 50 == 25) midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
                buffer.clear();
                plugin.processBlock (buffer, midi);
                blocks.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    ~AudioThread()
    {
        running.store (false);
        thread.join();
        plugin.releaseResources();
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

void pump (int milliseconds)
{
    pumpMessages (milliseconds);
}

/** A host's window around the plug-in's view. */
struct HostWindow
{
    explicit HostWindow (juce::AudioPluginInstance& plugin) : editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (300);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST (Vst3HostEditor, OpensAtItsDefaultSizeAndKeepsItsAspectAndLimitsWhenTheHostResizes)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    HostWindow window (*plugin);
    ASSERT_NE (window.editor, nullptr);
    auto& editor = *window.editor;
    EXPECT_EQ (editor.getWidth(), 1120);
    EXPECT_EQ (editor.getHeight(), 720);

    const struct { int askedWidth, askedHeight, width, height; double scale; } resizes[] {
        { 1400, 900, 1400, 900, 1.0 },
        { 1000, 1000, 1000, 643, 1000.0 / 1400.0 },
        { 5000, 3000, 2240, 1440, 1.6 },
        { 300, 200, 700, 450, 0.5 },
    };

    for (const auto& r : resizes)
    {
        SCOPED_TRACE (juce::String (r.askedWidth) + " x " + juce::String (r.askedHeight));
        editor.setSize (r.askedWidth, r.askedHeight);
        pump (200);
        EXPECT_NEAR (editor.getWidth(), r.width, 1);
        EXPECT_NEAR (editor.getHeight(), r.height, 1);
        EXPECT_NEAR (savedScale (*plugin), r.scale, 0.002);
    }
}

TEST (Vst3HostEditor, ClosesAndOpensTwentyTimesWhileAudioRuns)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    {
        AudioThread audio (*plugin);

        for (int round = 0; round < 20; ++round)
        {
            SCOPED_TRACE (round);
            HostWindow window (*plugin);
            ASSERT_NE (window.editor, nullptr);
            EXPECT_GT (window.editor->getWidth(), 0);
            pump (30);
        }

        EXPECT_GT (audio.blocks.load(), 20);
    }

    // The instance still plays after all that. A second, since the opening sound's sequencer
    // may place its first gate a few steps after the key.
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    float peak = 0.0f;

    for (int block = 0; block < 94; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
        buffer.clear();
        plugin->processBlock (buffer, midi);
        peak = juce::jmax (peak, buffer.getMagnitude (0, 0, 512));
    }

    EXPECT_GT (peak, 0.01f);
}
} // namespace
