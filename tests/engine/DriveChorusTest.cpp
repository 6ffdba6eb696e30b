#include "engine/effects/Chorus.h"
#include "engine/effects/Drive.h"
#include "engine/dsp/RingBuffer.h"

#include "kits/EffectTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double testRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };

RingBuffer rampBuffer (int length, int count)
{
    RingBuffer buffer;
    buffer.prepare (length);
    for (int i = 1; i <= count; ++i)
        buffer.write ((float) i);
    return buffer;
}

/** Feeds `input` block by block and returns when the effect first hands a block back untouched (seconds). */
double secondsUntilUntouched (const StereoSignal& input, double rate, int blockSize,
                              const std::function<void (float*, float*, int)>& process)
{
    for (int start = 0; start + blockSize <= input.size(); start += blockSize)
    {
        StereoSignal block (blockSize);
        std::copy_n (input.left.begin() + start, blockSize, block.left.begin());
        std::copy_n (input.right.begin() + start, blockSize, block.right.begin());
        process (block.left.data(), block.right.data(), blockSize);
        if (std::equal (block.left.begin(), block.left.end(), input.left.begin() + start)
            && std::equal (block.right.begin(), block.right.end(), input.right.begin() + start))
            return start / rate;
    }
    return -1.0;
}
} // namespace

//==============================================================================
TEST (RingBuffer, PrepareRoundsUpToAPowerOfTwoWithEightSpare)
{
    const struct { int requested, length; } cases[] = {
        { 0, 16 }, { 8, 16 }, { 9, 32 }, { 24, 32 }, { 25, 64 }, { 1016, 1024 }, { 1017, 2048 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        RingBuffer buffer;
        buffer.prepare (c.requested);
        EXPECT_EQ (buffer.size(), c.length);
        EXPECT_EQ (buffer.mask, c.length - 1);
        EXPECT_EQ (buffer.writeIndex, 0);
    }
}

TEST (RingBuffer, LinearReadsCountFromTheNewestSampleAndClampTheirDelay)
{
    // 40 samples 1..40 into a 32-sample line: the newest is 40, the longest legal delay is 25.
    const auto buffer = rampBuffer (20, 40);
    ASSERT_EQ (buffer.size(), 32);

    const struct { float delay, expected; } cases[] = {
        { 0.0f, 40.0f }, { 1.0f, 39.0f }, { 0.5f, 39.5f }, { 2.25f, 37.75f }, { 25.0f, 15.0f },
        { 25.5f, 15.0f }, { 1000.0f, 15.0f }, { -3.0f, 40.0f },
        { std::numeric_limits<float>::quiet_NaN(), 40.0f },
        { std::numeric_limits<float>::infinity(), 15.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delay);
        EXPECT_FLOAT_EQ (buffer.readInterpolated (c.delay), c.expected);
    }
}

TEST (RingBuffer, CubicReadsPassThroughTheSamplesAndFollowACurve)
{
    RingBuffer buffer;
    buffer.prepare (56);
    for (int i = 1; i <= 40; ++i)
        buffer.write ((float) (i * i));

    // Catmull-Rom reproduces a parabola exactly; the sample at delay d is (40 - d)^2.
    const float delays[] = { 1.0f, 2.0f, 2.5f, 7.25f, 20.9f };
    for (const float d : delays)
    {
        SCOPED_TRACE (d);
        const float expected = (40.0f - d) * (40.0f - d);
        EXPECT_NEAR (buffer.readCubic (d), expected, expected * 1.0e-5f);
    }
}

TEST (RingBuffer, ClearZeroesAndRewinds)
{
    auto buffer = rampBuffer (20, 40);
    buffer.clear();
    EXPECT_EQ (buffer.writeIndex, 0);
    for (const float d : { 0.0f, 3.0f, 25.0f })
        EXPECT_EQ (buffer.readInterpolated (d), 0.0f);
}

//==============================================================================
TEST (Drive, AtZeroLeavesTheBlockUntouched)
{
    Drive drive;
    drive.prepare (48000.0);
    const auto input = makeNoise (512, 0.8f);
    auto output = input;
    drive.process (output.left.data(), output.right.data(), output.size(), 0.0f);
    EXPECT_EQ (output.left, input.left);
    EXPECT_EQ (output.right, input.right);
}

TEST (Drive, QuietSignalGainFollowsTheAmount)
{
    // Small-signal gain of the blend, the saturator's slope at its bias and the level compensation.
    const struct { float amount; double gainDb; } cases[] = { { 0.25f, -1.12 }, { 0.5f, -2.03 }, { 1.0f, 4.80 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amount);
        Drive drive;
        drive.prepare (48000.0);
        auto signal = makeSine (48000, 1000.0, 48000.0, 0.001f);
        const auto dry = signal;
        processInBlocks (signal, 512, [&] (float* l, float* r, int n) { drive.process (l, r, n, c.amount); });
        // Skip the 20 ms glide of the amount and the DC blocker's settling.
        EXPECT_NEAR (decibels (rms (signal.left, 24000, 48000) / rms (dry.left, 24000, 48000)), c.gainDb, 0.05);
    }
}

TEST (Drive, SaturatesLoudInputAndBlocksItsDcOffset)
{
    Drive drive;
    drive.prepare (48000.0);
    auto signal = makeSine (96000, 100.0, 48000.0, 4.0f);
    processInBlocks (signal, 512, [&] (float* l, float* r, int n) { drive.process (l, r, n, 1.0f); });

    // Full drive clips at sat(3) = 1: the wet swings from (-1 - sat(0.12)) / 2.2 to (1 - sat(0.12)) / 2.2,
    // centred by the DC blocker and scaled by the compensation 1 / 1.55: a peak of about 0.33.
    EXPECT_LT (peakMagnitude (signal.left, 48000), 0.36f);
    EXPECT_GT (peakMagnitude (signal.left, 48000), 0.30f);

    // The bias makes the clipping asymmetric (about -0.035 of DC); the 8 Hz blocker removes it.
    double mean = 0.0;
    for (int i = 48000; i < 96000; ++i)
        mean += signal.left[(std::size_t) i];
    EXPECT_NEAR (mean / 48000.0, 0.0, 0.002);
}

TEST (Drive, TurnedOffFadesOverItsTwentyMillisecondGlideThenBypasses)
{
    Drive drive;
    drive.prepare (48000.0);
    auto warm = makeSine (24000, 220.0, 48000.0, 0.5f);
    processInBlocks (warm, 32, [&] (float* l, float* r, int n) { drive.process (l, r, n, 1.0f); });

    // The amount falls below 0.0001 after ln(10^4) x 20 ms = 184 ms; blocks of 32 samples.
    const auto input = makeSine (24000, 220.0, 48000.0, 0.5f);
    const double t = secondsUntilUntouched (input, 48000.0, 32, [&] (float* l, float* r, int n) { drive.process (l, r, n, 0.0f); });
    EXPECT_NEAR (t, 0.184, 0.006);
}

TEST (Drive, AmountIsHeldBetweenOffAndFull)
{
    // Out-of-range amounts act as off (NaN, negative: the block passes untouched) or full drive.
    const struct { float amount; bool untouched; } cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), true }, { -5.0f, true },
        { 1.0e9f, false }, { std::numeric_limits<float>::infinity(), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amount);
        Drive drive;
        drive.prepare (48000.0);
        const auto input = makeSine (9600, 220.0, 48000.0, 0.5f);
        auto output = input;
        processInBlocks (output, 512, [&] (float* l, float* r, int n) { drive.process (l, r, n, c.amount); });
        EXPECT_TRUE (allFinite (output));
        if (c.untouched)
        {
            EXPECT_EQ (output.left, input.left);
        }
        else
        {
            EXPECT_LT (peakMagnitude (output.left, 4800), 0.36f); // full drive's ceiling, as above
        }
    }
}

TEST (Drive, NonFiniteInputNeitherEscapesNorLingers)
{
    // One drive hears a burst of NaN, infinities and huge values, the other silence; half a second
    // later (the 8 Hz DC blocker has forgotten the burst) both sound the same.
    Drive drive, reference;
    drive.prepare (48000.0);
    reference.prepare (48000.0);
    auto hostile = makeHostileSignal (4096);
    StereoSignal quiet (4096);
    processInBlocks (hostile, 512, [&] (float* l, float* r, int n) { drive.process (l, r, n, 0.6f); });
    processInBlocks (quiet, 512, [&] (float* l, float* r, int n) { reference.process (l, r, n, 0.6f); });
    EXPECT_TRUE (allFinite (hostile));

    auto after = makeSine (48000, 440.0, 48000.0, 0.5f);
    auto expected = after;
    processInBlocks (after, 512, [&] (float* l, float* r, int n) { drive.process (l, r, n, 0.6f); });
    processInBlocks (expected, 512, [&] (float* l, float* r, int n) { reference.process (l, r, n, 0.6f); });
    for (int i = 24000; i < 48000; ++i)
        ASSERT_NEAR (after.left[(std::size_t) i], expected.left[(std::size_t) i], 1.0e-4f) << i;
}

//==============================================================================
TEST (Chorus, ImpulseArrivesAtTheModesDelaysAtEveryRate)
{
    // The triangle starts at -depth and rises at 4 x rate x depth per second, left and right in
    // opposite phase, so the impulse is met where the moving delay equals the elapsed time.
    const struct { int mode; double baseMs, depthMs, rateHz; } modes[] = {
        { 1, 3.5, 1.6, 0.513 }, { 2, 3.5, 1.9, 0.863 }, { 3, 3.3, 0.28, 9.0 },
    };
    for (const double rate : testRates)
        for (const auto& m : modes)
        {
            SCOPED_TRACE (testing::Message() << "rate " << rate << " mode " << m.mode);
            const double slope = 4.0 * m.rateHz * m.depthMs / 1000.0;
            const double expectedLeftMs = (m.baseMs - m.depthMs) / (1.0 - slope);
            const double expectedRightMs = (m.baseMs + m.depthMs) / (1.0 + slope);

            Chorus chorus;
            chorus.prepare (rate);
            auto signal = makeImpulse ((int) (0.01 * rate), 0.1f);
            const auto dry = signal;
            processInBlocks (signal, 64, [&] (float* l, float* r, int n) { chorus.process (l, r, n, m.mode); });

            // Wet = output x (1 + 0.45 mix) - dry, with the mix at 1 from the first sample.
            std::vector<float> wetL ((std::size_t) signal.size()), wetR ((std::size_t) signal.size());
            for (int i = 0; i < signal.size(); ++i)
            {
                wetL[(std::size_t) i] = signal.left[(std::size_t) i] * 1.45f - dry.left[(std::size_t) i];
                wetR[(std::size_t) i] = signal.right[(std::size_t) i] * 1.45f - dry.right[(std::size_t) i];
            }
            const double leftMs = peakIndex (wetL, 1, signal.size()) * 1000.0 / rate;
            const double rightMs = peakIndex (wetR, 1, signal.size()) * 1000.0 / rate;

            // One sample of peak picking plus the 7.5 kHz damping's smear (under 0.02 ms).
            const double tolerance = 1000.0 / rate + 0.02;
            EXPECT_NEAR (leftMs, expectedLeftMs, tolerance);
            EXPECT_NEAR (rightMs, expectedRightMs, tolerance);
        }
}

TEST (Chorus, OffFromTheStartPassesTheDrySignal)
{
    Chorus chorus;
    chorus.prepare (48000.0);
    const auto input = makeNoise (2048, 0.7f);
    for (const int mode : { 0, -1, 4 })
    {
        SCOPED_TRACE (mode);
        auto output = input;
        processInBlocks (output, 512, [&] (float* l, float* r, int n) { chorus.process (l, r, n, mode); });
        EXPECT_EQ (output.left, input.left);
        EXPECT_EQ (output.right, input.right);
    }
}

TEST (Chorus, SwitchedOffFadesOverThirtyMillisecondsThenBypasses)
{
    Chorus chorus;
    chorus.prepare (48000.0);
    auto warm = makeNoise (24000, 0.5f);
    processInBlocks (warm, 32, [&] (float* l, float* r, int n) { chorus.process (l, r, n, 2); });

    // The mix falls below 0.0001 after ln(10^4) x 30 ms = 276 ms; blocks of 32 samples.
    const auto input = makeNoise (24000, 0.5f, 777u);
    const double t = secondsUntilUntouched (input, 48000.0, 32, [&] (float* l, float* r, int n) { chorus.process (l, r, n, 0); });
    EXPECT_NEAR (t, 0.276, 0.006);
}

TEST (Chorus, KeepsFeedingItsLinesWhileOff)
{
    // Off with a signal, then on with silence: the first milliseconds replay what the lines took in.
    const auto runOffThenOn = [] (float offLevel)
    {
        Chorus chorus;
        chorus.prepare (48000.0);
        auto off = makeSine (4800, 300.0, 48000.0, offLevel);
        processInBlocks (off, 256, [&] (float* l, float* r, int n) { chorus.process (l, r, n, 0); });
        StereoSignal on (480);
        processInBlocks (on, 256, [&] (float* l, float* r, int n) { chorus.process (l, r, n, 1); });
        return peakMagnitude (on.left);
    };
    EXPECT_GT (runOffThenOn (0.5f), 0.001f);
    EXPECT_EQ (runOffThenOn (0.0f), 0.0f);
}

TEST (DriveChorus, ResultsDoNotDependOnTheBlockSize)
{
    const auto input = makeNoise (6000, 0.6f);
    const auto run = [&] (int blockSize)
    {
        Drive drive;
        Chorus chorus;
        drive.prepare (44100.0);
        chorus.prepare (44100.0);
        auto s = input;
        processInBlocks (s, blockSize, [&] (float* l, float* r, int n)
        {
            drive.process (l, r, n, 0.7f);
            chorus.process (l, r, n, 3);
        });
        return s;
    };
    const auto reference = run (512);
    for (const int blockSize : { 1, 7, 64, 333 })
    {
        SCOPED_TRACE (blockSize);
        const auto s = run (blockSize);
        EXPECT_EQ (s.left, reference.left);
        EXPECT_EQ (s.right, reference.right);
    }
}

TEST (Chorus, NonFiniteInputNeitherEscapesNorLingers)
{
    // One chorus hears a burst of NaN, infinities and huge values, the other silence; once the burst
    // has left the 30 ms lines both sound the same. Off, the chorus hands its input back untouched
    // on purpose, so only the running modes must give finite output during the burst.
    for (const int mode : { 0, 1, 3 })
    {
        SCOPED_TRACE (mode);
        Chorus chorus, reference;
        chorus.prepare (48000.0);
        reference.prepare (48000.0);
        auto hostile = makeHostileSignal (4096);
        StereoSignal quiet (4096);
        processInBlocks (hostile, 512, [&] (float* l, float* r, int n) { chorus.process (l, r, n, mode); });
        processInBlocks (quiet, 512, [&] (float* l, float* r, int n) { reference.process (l, r, n, mode); });
        if (mode != 0)
        {
            EXPECT_TRUE (allFinite (hostile));
        }

        auto after = makeSine (9600, 440.0, 48000.0, 0.5f);
        auto expected = after;
        processInBlocks (after, 512, [&] (float* l, float* r, int n) { chorus.process (l, r, n, 2); });
        processInBlocks (expected, 512, [&] (float* l, float* r, int n) { reference.process (l, r, n, 2); });
        EXPECT_TRUE (allFinite (after));
        for (int i = 4800; i < 9600; ++i)
            ASSERT_NEAR (after.right[(std::size_t) i], expected.right[(std::size_t) i], 1.0e-6f) << i;
    }
}
