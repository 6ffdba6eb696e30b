// Prints one digest per factory preset of everything the instrument puts out while a key is played
// through it: the audio's bits, the MIDI it sends and the meter. Two builds that print the same
// lines render every preset bit for bit alike, which is how a change meant to keep the sound is
// checked:
//
//     HOME=$(mktemp -d) plinkwell_render_digest > before.txt   (on the old build)
//     HOME=$(mktemp -d) plinkwell_render_digest | diff before.txt -
//
// Each preset is played at two block sizes (512, and 37 so that slices end mid-piece), with a held
// chord, a second key, the mod wheel, a pitch bend and the sustain pedal, then its tail.
//
//     plinkwell_render_digest --wav FOLDER "Preset Name" ...
//
// writes that performance of the named presets as 24-bit WAV files instead, to listen to them and
// to look at their frequencies over time.
#include "engine/PlinkwellProcessor.h"
#include "model/PresetLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int totalSamples = 5 * 48000;

struct Digest
{
    uint64_t hash = 1469598103934665603ull; // FNV-1a

    void add (const void* data, size_t bytes) noexcept
    {
        const auto* p = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < bytes; ++i)
            hash = (hash ^ p[i]) * 1099511628211ull;
    }
};

struct ScheduledEvent
{
    int sample;
    juce::MidiMessage message;
};

std::vector<ScheduledEvent> performance()
{
    return {
        { 0, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) },
        { 30000, juce::MidiMessage::controllerEvent (1, 1, 90) },
        { 45000, juce::MidiMessage::pitchWheel (1, 12000) },
        { 60000, juce::MidiMessage::controllerEvent (1, 64, 127) },
        { 70000, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 70) },
        { 90000, juce::MidiMessage::noteOff (1, 57) },
        { 100000, juce::MidiMessage::noteOff (1, 64) },
        { 110000, juce::MidiMessage::controllerEvent (1, 64, 0) },
        { 120000, juce::MidiMessage::pitchWheel (1, 8192) },
    };
}

/** Plays the performance through the preset; `block` sees every rendered block and its MIDI. */
template <typename BlockFunction>
void perform (const PresetInfo& preset, int blockSize, BlockFunction&& block)
{
    PlinkwellProcessor processor;
    processor.applyPreset (preset);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto events = performance();
    juce::AudioBuffer<float> audio (2, blockSize);

    for (int position = 0; position < totalSamples; position += blockSize)
    {
        const int n = std::min (blockSize, totalSamples - position);
        audio.setSize (2, n, false, false, true);
        audio.clear();

        juce::MidiBuffer midi;
        for (const auto& e : events)
            if (e.sample >= position && e.sample < position + n)
                midi.addEvent (e.message, e.sample - position);

        processor.processBlock (audio, midi);
        block (processor, audio, midi);
    }
}

std::string digestOf (const PresetInfo& preset, int blockSize)
{
    Digest audioDigest, midiDigest, meterDigest;

    perform (preset, blockSize, [&] (const PlinkwellProcessor& processor, const juce::AudioBuffer<float>& audio,
                                     const juce::MidiBuffer& midi) {
        for (int ch = 0; ch < 2; ++ch)
            audioDigest.add (audio.getReadPointer (ch), sizeof (float) * (size_t) audio.getNumSamples());

        for (const auto metadata : midi)
        {
            midiDigest.add (&metadata.samplePosition, sizeof (int));
            midiDigest.add (metadata.data, (size_t) metadata.numBytes);
        }

        const auto peak = processor.feedback.peakLevel.load();
        meterDigest.add (&peak, sizeof (peak));
    });

    // The meter's decay follows a rule of its own, printed apart so that a change to it shows as such.
    char line[160];
    std::snprintf (line, sizeof (line), "audio %016llx midi %016llx meter %016llx",
                   (unsigned long long) audioDigest.hash, (unsigned long long) midiDigest.hash,
                   (unsigned long long) meterDigest.hash);
    return line;
}
} // namespace

bool writeWav (const PresetInfo& preset, const juce::File& folder)
{
    juce::AudioBuffer<float> whole (2, totalSamples);
    int written = 0;

    perform (preset, 512, [&] (const PlinkwellProcessor&, const juce::AudioBuffer<float>& audio, const juce::MidiBuffer&) {
        for (int ch = 0; ch < 2; ++ch)
            whole.copyFrom (ch, written, audio, ch, 0, audio.getNumSamples());
        written += audio.getNumSamples();
    });

    const auto file = folder.getChildFile (juce::File::createLegalFileName (preset.name) + ".wav");
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream != nullptr ? wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0) : nullptr);

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (whole, 0, totalSamples);
}

int writeWavs (int argc, char** argv)
{
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    folder.createDirectory();
    int failures = 0;

    for (int i = 3; i < argc; ++i)
    {
        const auto& presets = factoryPresets();
        const auto found = std::find_if (presets.begin(), presets.end(),
                                         [name = juce::String (argv[i])] (const PresetInfo& p) { return p.name == name; });

        if (found == presets.end() || ! writeWav (*found, folder))
        {
            std::fprintf (stderr, "could not render \"%s\"\n", argv[i]);
            ++failures;
        }
    }

    return failures == 0 ? 0 : 1;
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc >= 3 && std::strcmp (argv[1], "--wav") == 0)
        return writeWavs (argc, argv);

    const auto& presets = factoryPresets();
    std::vector<std::string> lines (presets.size());
    std::atomic<size_t> next { 0 };

    auto work = [&] {
        for (auto i = next++; i < presets.size(); i = next++)
            lines[i] = presets[i].name.toStdString() + " | 512: " + digestOf (presets[i], 512)
                       + " | 37: " + digestOf (presets[i], 37);
    };

    std::vector<std::thread> threads;
    const auto count = std::max (1u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < count; ++t)
        threads.emplace_back (work);
    for (auto& t : threads)
        t.join();

    for (const auto& line : lines)
        std::printf ("%s\n", line.c_str());
    return 0;
}
