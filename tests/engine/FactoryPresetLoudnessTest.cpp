#include "engine/PlinkwellProcessor.h"
#include "model/PresetLibrary.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// The played key: C3 at velocity 100, held for eight seconds, with the preset's own sequencer
// setting and pattern. Shorter holds miss the long note lanes and move some presets by more than
// a LU, so the whole hold is kept.
constexpr int heldKey = 60;
constexpr juce::uint8 keyVelocity = 100;
constexpr double holdSeconds = 8.0;

/** One way of playing a preset. */
struct Performance
{
    double sampleRate;
    int blockSize;
    bool throughState;  // restored from the state of the instance the preset was chosen in
    double leadSeconds; // the instrument runs silent this long after prepareToPlay before the key,
                        // which then falls anywhere in its block

    juce::String describe() const
    {
        return juce::String (sampleRate / 1000.0, 1) + " kHz, blocks of " + juce::String (blockSize) + ", "
               + (throughState ? "through the state, " : "") + "key at " + juce::String (leadSeconds, 2) + " s";
    }
};

// How a user meets a preset while browsing: one processor, the preset applied, the key on the
// first sample, no host transport.
constexpr Performance browsed { 48000.0, 512, false, 0.0 };

// A host's rates and block sizes from 64 to 2048 samples, 441 being odd and no multiple of the
// voices' 16-sample control block.
constexpr std::array<double, 3> hostRates { 44100.0, 48000.0, 96000.0 };
constexpr std::array<int, 4> hostBlockSizes { 64, 441, 512, 2048 };
constexpr int hostCombinations = (int) (hostRates.size() * hostBlockSizes.size());

// Each preset is also played as a host plays it: restored through the plug-in's state into a fresh
// instance that has been running for a while when the key comes, so that the key meets the echo's,
// the chorus's and the space's free-running modulation at another phase each time. A preset takes
// three of the twelve rate and block-size pairs in turn, so that each pair plays about thirty
// presets, with lead-ins from 1.5 to 5 s.
constexpr int hostPerformancesPerPreset = 3;

Performance hostPerformance (int presetIndex, int k)
{
    const auto pair = (hostPerformancesPerPreset * presetIndex + k) % hostCombinations;
    const auto leadSeconds = 1.5 + 0.29 * ((7 * presetIndex + 5 * k) % 13);
    return { hostRates[(size_t) pair / hostBlockSizes.size()], hostBlockSizes[(size_t) pair % hostBlockSizes.size()],
             true, leadSeconds };
}

struct Measured
{
    double loudnessLufs = 0.0;  // integrated, BS.1770 gating
    double truePeakDb = 0.0;    // dBTP, 4x oversampled (2x at 96 kHz), the louder channel
    double monoChangeDb = 0.0;  // loudness of (L+R)/2 on both channels minus the stereo loudness
};

struct MeterDeleter
{
    void operator() (ebur128_state* state) const { ebur128_destroy (&state); }
};
using Meter = std::unique_ptr<ebur128_state, MeterDeleter>;

/** The instrument the performance plays: the preset applied, or restored from that instance's state. */
std::unique_ptr<PlinkwellProcessor> instrumentFor (const PresetInfo& preset, bool throughState)
{
    auto chosenIn = std::make_unique<PlinkwellProcessor>();
    chosenIn->applyPreset (preset);

    if (! throughState)
        return chosenIn;

    juce::MemoryBlock state;
    chosenIn->getStateInformation (state);
    auto restored = std::make_unique<PlinkwellProcessor>();
    restored->setStateInformation (state.getData(), (int) state.getSize());
    return restored;
}

Measured play (const PresetInfo& preset, const Performance& performance)
{
    const auto rate = performance.sampleRate;
    const auto blockSize = performance.blockSize;
    auto processor = instrumentFor (preset, performance.throughState);
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);

    Meter stereo (ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
    Meter mono (ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I));

    const auto keyAt = (int) std::lround (performance.leadSeconds * rate);
    const auto end = keyAt + (int) std::lround (holdSeconds * rate);

    juce::AudioBuffer<float> audio (2, blockSize);
    std::vector<float> stereoFrames (2 * (size_t) blockSize), monoFrames (2 * (size_t) blockSize);

    for (int position = 0; position < end; position += blockSize)
    {
        const int n = std::min (blockSize, end - position);
        audio.setSize (2, n, false, false, true);
        audio.clear();

        juce::MidiBuffer midi;
        if (keyAt >= position && keyAt < position + n)
            midi.addEvent (juce::MidiMessage::noteOn (1, heldKey, keyVelocity), keyAt - position);

        processor->processBlock (audio, midi);

        // Measured from the key on.
        const int from = std::max (0, keyAt - position);
        if (from >= n)
            continue;

        const auto* left = audio.getReadPointer (0);
        const auto* right = audio.getReadPointer (1);
        for (int i = from; i < n; ++i)
        {
            const auto k = 2 * (size_t) (i - from);
            stereoFrames[k] = left[i];
            stereoFrames[k + 1] = right[i];
            monoFrames[k] = monoFrames[k + 1] = 0.5f * (left[i] + right[i]);
        }

        ebur128_add_frames_float (stereo.get(), stereoFrames.data(), (size_t) (n - from));
        ebur128_add_frames_float (mono.get(), monoFrames.data(), (size_t) (n - from));
    }

    Measured result;
    double monoLoudness = 0.0, peakLeft = 0.0, peakRight = 0.0;
    ebur128_loudness_global (stereo.get(), &result.loudnessLufs);
    ebur128_loudness_global (mono.get(), &monoLoudness);
    ebur128_true_peak (stereo.get(), 0, &peakLeft);
    ebur128_true_peak (stereo.get(), 1, &peakRight);
    result.truePeakDb = 20.0 * std::log10 (std::max ({ peakLeft, peakRight, 1.0e-10 }));
    result.monoChangeDb = monoLoudness - result.loudnessLufs;
    return result;
}

/** One preset's performances: browsed first, then the host's. */
std::vector<Performance> performancesOf (int presetIndex)
{
    std::vector<Performance> performances { browsed };
    for (int k = 0; k < hostPerformancesPerPreset; ++k)
        performances.push_back (hostPerformance (presetIndex, k));
    return performances;
}

/** Every performance of every factory preset, one processor per thread at a time (each is
    self-contained); results[preset][performance] in the order of performancesOf. */
std::vector<std::vector<Measured>> measureAll (const std::vector<PresetInfo>& presets)
{
    const auto perPreset = performancesOf (0).size();
    const auto jobs = presets.size() * perPreset;
    std::vector<std::vector<Measured>> results (presets.size(), std::vector<Measured> (perPreset));
    std::atomic<size_t> next { 0 };
    const auto threadCount = (size_t) std::clamp ((int) std::thread::hardware_concurrency(), 1, 8);

    std::vector<std::thread> threads;
    for (size_t t = 0; t < std::min (threadCount, jobs); ++t)
        threads.emplace_back ([&] {
            for (auto job = next++; job < jobs; job = next++)
            {
                const auto preset = job / perPreset, performance = job % perPreset;
                results[preset][performance] = play (presets[preset], performancesOf ((int) preset)[performance]);
            }
        });

    for (auto& thread : threads)
        thread.join();

    return results;
}
} // namespace

TEST (FactoryPresetLoudness, EveryPresetSitsNearGoldenRippleWithHeadroomInEveryHostAndHoldsInMono)
{
    const auto& presets = factoryPresets();
    const auto golden = std::find_if (presets.begin(), presets.end(), [] (const auto& p) { return p.name == "Golden Ripple"; });
    ASSERT_NE (golden, presets.end());

    const auto results = measureAll (presets);
    const auto reference = results[(size_t) (golden - presets.begin())].front().loudnessLufs;
    ASSERT_GT (reference, -70.0) << "Golden Ripple, the reference, is silent";

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& preset = presets[i];
        const auto performances = performancesOf ((int) i);
        const auto& asBrowsed = results[i].front();
        SCOPED_TRACE (preset.name + ", volume " + juce::String (preset.values[(size_t) ParameterIndex::volume], 1) + " dB");

        EXPECT_NEAR (asBrowsed.loudnessLufs, reference, 3.0) << "LUFS as browsed; Golden Ripple plays at " << reference;
        EXPECT_GE (asBrowsed.monoChangeDb, -3.0) << "summed to mono, in dB";

        for (size_t p = 0; p < performances.size(); ++p)
            EXPECT_LE (results[i][p].truePeakDb, -1.0) << "dBTP, " << performances[p].describe();
    }
}
