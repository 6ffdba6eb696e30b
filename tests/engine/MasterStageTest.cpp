#include "engine/effects/MasterStage.h"

#include "kits/EffectTestSignals.h"
#include "kits/ProcessorTestKit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double beatsPerSampleAt120 = 120.0 / 60.0 / rate;

/** The six buses of a slice, owned; every bus starts silent. */
struct BusSet
{
    explicit BusSet (int n) : storage (Buses::count, std::vector<float> ((size_t) n, 0.0f)) {}

    Buses buses()
    {
        return { storage[0].data(), storage[1].data(), storage[2].data(),
                 storage[3].data(), storage[4].data(), storage[5].data() };
    }

    void fillDry (float value)
    {
        std::fill (storage[0].begin(), storage[0].end(), value);
        std::fill (storage[1].begin(), storage[1].end(), value);
    }

    std::vector<std::vector<float>> storage;
};

/** The stage's gain (linear) at every sample of a constant input below the knee, where the output is
    input x gain; rendered in slices of `sliceLength` on a clock that runs on from `startBeat`. */
std::vector<float> gainCurve (MasterStage& stage, const MasterStage::Settings& settings, double startBeat,
                              double beatsPerSample, int numSamples, int sliceLength = 512)
{
    constexpr float input = 0.25f; // times any gain up to 1.26 (+2 dB) stays below the knee
    std::vector<float> gains;
    BusSet bus (sliceLength);
    bus.fillDry (input);
    std::vector<float> left ((size_t) sliceLength), right ((size_t) sliceLength);

    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (sliceLength, numSamples - done);
        stage.process (bus.buses(), left.data(), right.data(), n, settings, { startBeat + done * beatsPerSample, beatsPerSample });
        for (int i = 0; i < n; ++i)
            gains.push_back (left[(size_t) i] / input);
        done += n;
    }

    return gains;
}
} // namespace

TEST (MasterStage, SoftClipIsTransparentBelowTheKneeBoundedBelowOneAndOdd)
{
    const float transparent[] = { 0.0f, 1.0e-30f, 1.0e-6f, 0.1f, 0.5f, 0.84f, 0.85f };
    for (const auto x : transparent)
    {
        SCOPED_TRACE (x);
        EXPECT_EQ (MasterStage::softClip (x), x);
        EXPECT_EQ (MasterStage::softClip (-x), -x);
    }

    const struct
    {
        float input, atLeast, below;
    } bent[] = {
        { 0.86f, 0.8599f, 0.86f }, // slope 1 at the knee: no kink
        { 1.0f, 0.95f, 0.99f },
        { 2.0f, 0.9999f, 1.0f },   // just under full scale
        { 1.0e6f, 0.9999f, 1.0f + 1.0e-7f },
        { std::numeric_limits<float>::infinity(), 0.9999f, 1.0f + 1.0e-7f },
    };
    for (const auto& c : bent)
    {
        SCOPED_TRACE (c.input);
        EXPECT_GE (MasterStage::softClip (c.input), c.atLeast);
        EXPECT_LT (MasterStage::softClip (c.input), c.below);
        EXPECT_EQ (MasterStage::softClip (-c.input), -MasterStage::softClip (c.input)) << "odd";
    }

    auto previous = 0.0f;
    for (float x = 0.0f; x < 4.0f; x += 0.001f)
    {
        const auto y = MasterStage::softClip (x);
        ASSERT_GE (y, previous) << "never falls as the input rises, at " << x;
        ASSERT_LE (y, x) << "never louder than its input, at " << x;
        previous = y;
    }
}

TEST (MasterStage, WithoutPumpAtUnityVolumeTheSumOfTheBusesPassesUnchangedBelowTheKnee)
{
    constexpr int n = 1000;
    const auto dry = makeNoise (n, 0.3f, 1), echo = makeNoise (n, 0.2f, 2), space = makeNoise (n, 0.2f, 3);
    BusSet bus (n);
    bus.storage = { dry.left, dry.right, echo.left, echo.right, space.left, space.right };

    MasterStage stereoStage, monoStage;
    stereoStage.prepare (rate, 0.0f);
    monoStage.prepare (rate, 0.0f);
    const auto settings = MasterStage::makeSettings (0.0f, 1.0, 0.0f);

    std::vector<float> left (n), right (n), mono (n, 7.0f);
    stereoStage.process (bus.buses(), left.data(), right.data(), n, settings, { 0.0, beatsPerSampleAt120 });
    monoStage.process (bus.buses(), mono.data(), nullptr, n, settings, { 0.0, beatsPerSampleAt120 });

    for (int i = 0; i < n; ++i)
    {
        const auto s = (size_t) i;
        ASSERT_EQ (left[s], dry.left[s] + echo.left[s] + space.left[s]) << i;
        ASSERT_EQ (right[s], dry.right[s] + echo.right[s] + space.right[s]) << i;
        ASSERT_EQ (mono[s], (left[s] + right[s]) * 0.5f) << "mono is the mean of both sides, at " << i;
    }
}

TEST (MasterStage, PumpDipsByItsDepthAtEachPeriodOnTheBeatAndRecoversWithinSixtyPercent)
{
    const struct
    {
        float pumpPercent;
        double periodBeats;
        double startBeat; // the host's beat at the first sample
        double bpm;
    } cases[] = {
        { 100.0f, 1.0, 0.0, 120.0 }, { 50.0f, 0.5, 0.3, 120.0 }, { 100.0f, 2.0, 7.25, 100.0 },
        { 30.0f, 1.0, -0.7, 140.0 }, { 100.0f, 0.5, 1.0e5 + 0.1, 90.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.pumpPercent << " % every " << c.periodBeats << " beats from beat "
                                         << c.startBeat << " at " << c.bpm << " BPM");
        const auto beatsPerSample = c.bpm / 60.0 / rate;
        const auto periodSamples = c.periodBeats / beatsPerSample;
        const auto depth = c.pumpPercent * 0.01f * MasterStage::maxPumpDepth;

        MasterStage stage;
        stage.prepare (rate, 0.0f);
        const auto settings = MasterStage::makeSettings (c.pumpPercent, c.periodBeats, 0.0f);
        const auto gains = gainCurve (stage, settings, c.startBeat, beatsPerSample, (int) (5.0 * periodSamples));

        // The period starts lie on the beat grid, wherever the clock began.
        const auto firstStart = (std::ceil (c.startBeat / c.periodBeats) * c.periodBeats - c.startBeat) / beatsPerSample;
        const auto glide = 0.01 * rate; // five of the pump's 2 ms time constants

        for (int p = 0; p < 4; ++p)
        {
            SCOPED_TRACE (testing::Message() << "period " << p);
            const auto start = (int) std::ceil (firstStart + p * periodSamples);
            const auto end = (int) std::ceil (firstStart + (p + 1) * periodSamples);
            ASSERT_LE (end, (int) gains.size());

            // The 2 ms glide rounds the dip's corner: it reaches 90 % of the depth, never more.
            const auto lowest = *std::min_element (gains.begin() + start, gains.begin() + end);
            EXPECT_GE (lowest, 1.0f - depth - 1.0e-6f);
            EXPECT_LT (lowest, 1.0f - 0.9f * depth) << "the dip is as deep as the pump amount says";
            EXPECT_LT (gains[(size_t) (start + (int) (0.003 * rate))], 1.0f - depth / 2.0f) << "falling 3 ms into the period";
            EXPECT_LT (gains[(size_t) (start + (int) (0.3 * periodSamples))], 1.0f - depth / 8.0f) << "still recovering at 30 %";

            for (auto i = start + (int) (0.6 * periodSamples + glide); i < end; ++i)
                ASSERT_NEAR (gains[(size_t) i], 1.0f, 1.0e-4f) << "back at full gain from 60 % on, at " << i - start;
        }
    }
}

TEST (MasterStage, VolumeGlidesToItsTargetInTwentyMilliseconds)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        MasterStage stage;
        stage.prepare (sampleRate, 0.0f);
        EXPECT_EQ (stage.getVolumeGain(), 1.0f) << "prepared at its target";

        const auto target = std::pow (10.0f, -12.0f / 20.0f);
        const auto gains = gainCurve (stage, MasterStage::makeSettings (0.0f, 1.0, -12.0f), 0.0, 2.0 / sampleRate,
                                      (int) (0.2 * sampleRate));

        const auto covered = (1.0f - gains[(size_t) (0.02 * sampleRate) - 1]) / (1.0f - target);
        EXPECT_NEAR (covered, 1.0f - std::exp (-1.0f), 0.005f) << "one time constant: 63 % of the way";
        EXPECT_NEAR (gains.back(), target, 1.0e-4f) << "settled after ten";
        EXPECT_NEAR (stage.getVolumeGain(), gains.back(), 1.0e-6f);
    }

    MasterStage quiet;
    quiet.prepare (rate, -6.0f);
    EXPECT_EQ (quiet.getVolumeGain(), std::pow (10.0f, -6.0f / 20.0f)) << "a prepared stage starts at the volume it is given";
}

TEST (MasterStage, SkippingSilenceLeavesTheGainsExactlyAsRenderingIt)
{
    // Slices of silence, skipped by one stage and rendered by the other, under settings that change
    // from slice to slice: pump on and off, the three pump periods and a period that is not a power of
    // two, volume moves, odd lengths, slices that cross period starts and clocks that restart.
    const float pumps[] = { 0.0f, 0.0f, 35.0f, 100.0f };
    const double periods[] = { 1.0, 0.5, 2.0, 0.75 };
    const float volumes[] = { 0.0f, -9.0f, 12.0f, -36.0f };
    const double tempos[] = { 120.0, 87.0, 999.0, 20.0 };

    for (const auto sampleRate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        std::mt19937 random (20240611);
        MasterStage rendering, skipping;
        rendering.prepare (sampleRate, -3.0f);
        skipping.prepare (sampleRate, -3.0f);

        BusSet silence (4096);
        std::vector<float> left (4096), right (4096);
        auto settings = MasterStage::makeSettings (0.0f, 1.0, -3.0f);
        auto beat = 0.0;
        auto beatsPerSample = 2.0 / sampleRate;

        for (int slice = 0; slice < 3000; ++slice)
        {
            SCOPED_TRACE (slice);
            if (random() % 8 == 0)
                settings = MasterStage::makeSettings (pumps[random() % 4], periods[random() % 4], volumes[random() % 4]);
            if (random() % 50 == 0)
                beatsPerSample = tempos[random() % 4] / 60.0 / sampleRate;
            if (random() % 200 == 0)
                beat = -(double) (random() % 500) * beatsPerSample; // a free-running clock restarted mid-slice

            const auto n = random() % 4 == 0 ? (int) (random() % 4096) + 1 : (int) (random() % 300) + 1;
            rendering.process (silence.buses(), left.data(), right.data(), n, settings, { beat, beatsPerSample });
            skipping.skipSilence (n, settings, { beat, beatsPerSample });
            beat += n * beatsPerSample;

            ASSERT_EQ (skipping.getPumpGain(), rendering.getPumpGain());
            ASSERT_EQ (skipping.getVolumeGain(), rendering.getVolumeGain());
        }
    }
}

TEST (MasterStage, MeterReadsTheSameWhateverTheSliceLengths)
{
    // A burst of noise, a quieter sine and silence, which a host's processor skips: the meter after
    // each part agrees whatever lengths the slices had.
    constexpr int partLength = 28672; // a multiple of every slice length below
    const auto noise = makeNoise (partLength, 0.9f, 7);
    const auto sine = makeSine (partLength, 441.0, rate, 0.3f);
    const auto settings = MasterStage::makeSettings (50.0f, 0.5, 3.0f);
    const int sliceLengths[] = { 1, 7, 64, 512, 4096 };

    std::vector<std::array<float, 3>> readings;

    for (const auto sliceLength : sliceLengths)
    {
        MasterStage stage;
        stage.prepare (rate, 0.0f);
        BusSet bus (sliceLength);
        std::vector<float> left ((size_t) sliceLength), right ((size_t) sliceLength);
        std::array<float, 3> meter {};
        int position = 0;

        for (int part = 0; part < 3; ++part)
        {
            for (int start = 0; start < partLength; start += sliceLength, position += sliceLength)
            {
                const MasterStage::Clock clock { position * beatsPerSampleAt120, beatsPerSampleAt120 };

                if (part == 2)
                {
                    stage.skipSilence (sliceLength, settings, clock);
                    continue;
                }

                const auto& signal = part == 0 ? noise : sine;
                std::copy_n (signal.left.begin() + start, sliceLength, bus.storage[0].begin());
                std::copy_n (signal.right.begin() + start, sliceLength, bus.storage[1].begin());
                stage.process (bus.buses(), left.data(), right.data(), sliceLength, settings, clock);
            }

            meter[(size_t) part] = stage.getMeterLevel();
        }

        readings.push_back (meter);
    }

    EXPECT_GT (readings[0][0], 0.5f);
    EXPECT_GT (readings[0][1], 0.2f);
    EXPECT_GT (readings[0][2], 0.0f) << "still falling after 0.6 s of silence";

    for (size_t i = 1; i < readings.size(); ++i)
    {
        SCOPED_TRACE (testing::Message() << "slices of " << sliceLengths[i]);
        for (size_t part = 0; part < 3; ++part)
            EXPECT_NEAR (readings[i][part], readings[0][part], readings[0][part] * 1.0e-5f) << "part " << part;
    }
}

TEST (MasterStage, MeterFallsByNineTenthsPer512SamplesAt48kHzAndAsFastInTimeAtOtherRates)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const bool skipped : { false, true })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << (skipped ? " Hz, silence skipped" : " Hz, silence rendered"));
            MasterStage stage;
            stage.prepare (sampleRate, 0.0f);
            const auto settings = MasterStage::makeSettings (0.0f, 1.0, 0.0f);
            const MasterStage::Clock clock { 0.0, 2.0 / sampleRate };

            BusSet bus (1);
            bus.fillDry (0.5f);
            float left = 0.0f, right = 0.0f;
            stage.process (bus.buses(), &left, &right, 1, settings, clock);
            ASSERT_EQ (stage.getMeterLevel(), 0.5f) << "the meter takes a peak at once";

            BusSet silence (256);
            std::vector<float> out (256);
            auto elapsed = 0;

            for (const auto seconds : { 512.0 / 48000.0, 0.1, 0.5 })
            {
                for (const auto target = (int) std::lround (seconds * sampleRate); elapsed < target;)
                {
                    const auto n = std::min (256, target - elapsed);
                    if (skipped)
                        stage.skipSilence (n, settings, clock);
                    else
                        stage.process (silence.buses(), out.data(), nullptr, n, settings, clock);
                    elapsed += n;
                }

                const auto fallDb = 20.0 * std::log10 (stage.getMeterLevel() / 0.5);
                const auto expectedDb = 20.0 * std::log10 (0.9) * seconds * 48000.0 / 512.0;
                EXPECT_NEAR (fallDb, expectedDb, 0.02) << "after " << seconds << " s (dB)";
            }
        }
    }
}

//==============================================================================
TEST (ProcessorMeter, ReadsTheOutputsFallingPeakWhateverTheHostsBlockSize)
{
    // The voices' own rendering depends a little on how blocks cut their 64-sample pieces, so each
    // block size is held against its own output: the meter after every block is the running peak of
    // every sample so far, fallen by 0.9 per 512 samples at 48 kHz since. The old meter fell by 0.9
    // per block whatever its length.
    constexpr double sampleRate = 48000.0;
    constexpr int length = 86016; // 1.8 s: the key is released at a third of it
    const auto decayPerSample = std::pow (0.9, 1.0 / 512.0);

    for (const auto blockSize : { 1, 7, 64, 512, 4096 })
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << blockSize);
        ProcessorRig rig (sampleRate, blockSize);
        rig.set (ParameterIndex::human, 0.0f);
        rig.processor.prepareToPlay (sampleRate, blockSize);

        auto expected = 0.0;
        auto worst = 0.0;
        auto loudest = 0.0f;

        for (int position = 0; position < length; position += blockSize)
        {
            std::vector<std::pair<int, juce::MidiMessage>> input;
            if (position == 0)
                input.push_back ({ 0, ProcessorRig::on (57) });
            if (position == length / 3 / blockSize * blockSize)
                input.push_back ({ 0, ProcessorRig::off (57) });
            rig.render (input);

            for (int i = 0; i < blockSize; ++i)
                expected = std::max ({ expected * decayPerSample, (double) std::abs (rig.audio.getSample (0, i)),
                                       (double) std::abs (rig.audio.getSample (1, i)) });

            const auto meter = (double) rig.processor.feedback.peakLevel.load();
            worst = std::max (worst, std::abs (meter - expected) / std::max (expected, 1.0e-9));
            loudest = std::max (loudest, rig.processor.feedback.peakLevel.load());
        }

        EXPECT_GT (loudest, 0.05f) << "a chord sounded";
        EXPECT_LT (worst, 1.0e-3) << "the largest difference from the output's falling peak (relative)";
    }
}

TEST (ProcessorMeter, FallsAtItsDesignedRateOnceTheSoundHasStopped)
{
    for (const auto sampleRate : { 44100.0, 96000.0 })
    {
        for (const auto blockSize : { 64, 4096 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, blocks of " << blockSize);
            ProcessorRig rig (sampleRate, blockSize);
            rig.set (ParameterIndex::echoSend, 0.0f);
            rig.set (ParameterIndex::spaceSend, 0.0f);
            rig.set (ParameterIndex::release, 20.0f);
            rig.processor.prepareToPlay (sampleRate, blockSize);

            rig.render ({ { 0, ProcessorRig::on (57) } });
            rig.renderFor (0.2);
            rig.render ({ { 0, ProcessorRig::off (57) } });

            // The voices end within a second of their 20 ms release; from then on the output is 0.
            int blocks = 0;
            while (rig.blockPeak() > 0.0f && blocks++ < (int) (sampleRate / blockSize))
                rig.render();
            ASSERT_EQ (rig.blockPeak(), 0.0f) << "the sound has stopped";

            const auto before = rig.processor.feedback.peakLevel.load();
            ASSERT_GT (before, 0.0f) << "the meter is still falling";
            const int silentBlocks = (int) std::ceil (0.05 * sampleRate / blockSize);
            for (int b = 0; b < silentBlocks; ++b)
            {
                rig.render();
                ASSERT_EQ (rig.blockPeak(), 0.0f);
            }

            const auto seconds = silentBlocks * blockSize / sampleRate;
            const auto fallDb = 20.0 * std::log10 (rig.processor.feedback.peakLevel.load() / before);
            EXPECT_NEAR (fallDb, 20.0 * std::log10 (0.9) * seconds * 48000.0 / 512.0, 0.02) << "over " << seconds << " s (dB)";
        }
    }
}
