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
#include "engine/PlinkwellProcessor.h"
#include "model/PresetLibrary.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

std::string digestOf (const PresetInfo& preset, int blockSize)
{
    PlinkwellProcessor processor;
    processor.applyPreset (preset);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto events = performance();
    juce::AudioBuffer<float> audio (2, blockSize);
    Digest audioDigest, midiDigest, meterDigest;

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

        for (int ch = 0; ch < 2; ++ch)
            audioDigest.add (audio.getReadPointer (ch), sizeof (float) * (size_t) n);

        for (const auto metadata : midi)
        {
            midiDigest.add (&metadata.samplePosition, sizeof (int));
            midiDigest.add (metadata.data, (size_t) metadata.numBytes);
        }

        const auto peak = processor.peakLevel.load();
        meterDigest.add (&peak, sizeof (peak));
    }

    // The meter's decay follows a rule of its own, printed apart so that a change to it shows as such.
    char line[160];
    std::snprintf (line, sizeof (line), "audio %016llx midi %016llx meter %016llx",
                   (unsigned long long) audioDigest.hash, (unsigned long long) midiDigest.hash,
                   (unsigned long long) meterDigest.hash);
    return line;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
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
