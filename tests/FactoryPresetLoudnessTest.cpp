/*
 * Plays each factory preset offline through its own processor and checks its loudness against one
 * reference preset, along with its true peak and its loss in mono. measureAll shares the presets
 * among worker threads, playAsBrowsed renders one and feeds the same audio to a stereo and a mono
 * meter, and the test compares the figures once the threads have finished. Results keep the order
 * of the presets, so one index serves both lists.
 */
#include "engine/PlinkwellProcessor.h"
#include "model/PresetLibrary.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// How a user meets a preset while browsing: one key (C3) at velocity 100 held for eight
// seconds, the preset's own sequencer setting and pattern, no host transport. Shorter holds
// miss the long note lanes and move some presets by more than a LU, so the whole hold is kept.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int heldKey = 60;
constexpr juce::uint8 keyVelocity = 100;
// Repeats the value of sampleRate, so the two must change together. The hold is 384000 samples, or
// 750 blocks of 512.
constexpr int holdSamples = 8 * 48000;

struct Measured
{
    double loudnessLufs = 0.0;  // integrated, BS.1770 gating
    double truePeakDb = 0.0;    // dBTP, 4x oversampled, the louder channel
    double monoChangeDb = 0.0;  // loudness of (L+R)/2 on both channels minus the stereo loudness
};

struct MeterDeleter
{
    // ebur128_destroy takes the address of the pointer and clears it; here that is only the local
    // copy.
    void operator() (ebur128_state* state) const { ebur128_destroy (&state); }
};
using Meter = std::unique_ptr<ebur128_state, MeterDeleter>;

Measured playAsBrowsed (const PresetInfo& preset)
{
    PlinkwellProcessor processor;
    processor.applyPreset (preset);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    Meter stereo (ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
    // Also two channels, because BS.1770 adds up the channels' energies: with left equal to right
    // both meters then agree and the change is 0 dB, while unrelated channels of equal level lose
    // about 3 dB.
    Meter mono (ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_I));

    juce::AudioBuffer<float> audio (2, blockSize);
    std::vector<float> stereoFrames (2 * (size_t) blockSize), monoFrames (2 * (size_t) blockSize);

    for (int position = 0; position < holdSamples; position += blockSize)
    {
        const int n = std::min (blockSize, holdSamples - position);
        audio.setSize (2, n, false, false, true);
        audio.clear();

        juce::MidiBuffer midi;
        // The key goes down in the first block and is never released, so no release tail is
        // measured.
        if (position == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, heldKey, keyVelocity), 0);
        processor.processBlock (audio, midi);

        const auto* left = audio.getReadPointer (0);
        const auto* right = audio.getReadPointer (1);
        for (int i = 0; i < n; ++i)
        {
            const auto k = 2 * (size_t) i;
            stereoFrames[k] = left[i];
            stereoFrames[k + 1] = right[i];
            monoFrames[k] = monoFrames[k + 1] = 0.5f * (left[i] + right[i]);
        }

        // The count is in frames, not floats: n frames are 2 * n interleaved values.
        ebur128_add_frames_float (stereo.get(), stereoFrames.data(), (size_t) n);
        ebur128_add_frames_float (mono.get(), monoFrames.data(), (size_t) n);
    }

    Measured result;
    double monoLoudness = 0.0, peakLeft = 0.0, peakRight = 0.0;
    ebur128_loudness_global (stereo.get(), &result.loudnessLufs);
    ebur128_loudness_global (mono.get(), &monoLoudness);
    ebur128_true_peak (stereo.get(), 0, &peakLeft);
    ebur128_true_peak (stereo.get(), 1, &peakRight);
    // The floor keeps log10 away from zero, so a silent preset reads -200 dB.
    result.truePeakDb = 20.0 * std::log10 (std::max ({ peakLeft, peakRight, 1.0e-10 }));
    result.monoChangeDb = monoLoudness - result.loudnessLufs;
    return result;
}

/** Every factory preset measured, one processor per thread (each is self-contained). */
std::vector<Measured> measureAll (const std::vector<PresetInfo>& presets)
{
    // Sized before the threads start, so each writes to its own element and needs no lock.
    std::vector<Measured> results (presets.size());
    std::atomic<size_t> next { 0 };
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    const auto threadCount = (size_t) std::clamp ((int) std::thread::hardware_concurrency(), 1, 8);

    std::vector<std::thread> threads;
    for (size_t t = 0; t < std::min (threadCount, presets.size()); ++t)
        threads.emplace_back ([&] {
            // The atomic increment gives each index to exactly one thread, and a slow preset does
            // not hold up the others.
            for (auto i = next++; i < presets.size(); i = next++)
                results[i] = playAsBrowsed (presets[i]);
        });

    for (auto& thread : threads)
        thread.join();

    return results;
}
} // namespace

TEST (FactoryPresetLoudness, EveryPresetAsBrowsedSitsNearGoldenRippleWithHeadroomAndHoldsInMono)
{
    const auto& presets = factoryPresets();
    const auto golden = std::find_if (presets.begin(), presets.end(), [] (const auto& p) { return p.name == "Golden Ripple"; });
    ASSERT_NE (golden, presets.end());

    const auto results = measureAll (presets);
    // The iterator's distance from the start is the preset's index in results.
    const auto reference = results[(size_t) (golden - presets.begin())].loudnessLufs;
    // -70 LUFS is the absolute gate of BS.1770; a silent reference would make the comparisons
    // below meaningless.
    ASSERT_GT (reference, -70.0) << "Golden Ripple, the reference, is silent";

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& preset = presets[i];
        const auto& measured = results[i];
        SCOPED_TRACE (preset.name + ": " + juce::String (measured.loudnessLufs, 2) + " LUFS, " + juce::String (measured.truePeakDb, 2)
                      + " dBTP, volume " + juce::String (preset.values[(size_t) ParameterIndex::volume], 1) + " dB");

        EXPECT_NEAR (measured.loudnessLufs, reference, 3.0) << "Golden Ripple plays at " << reference << " LUFS";
        EXPECT_LE (measured.truePeakDb, -1.0);
        EXPECT_GE (measured.monoChangeDb, -3.0) << "summed to mono, in dB";
    }
}
