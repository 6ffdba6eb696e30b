#include "engine/effects/TapeEcho.h"

#include "kits/EffectTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
constexpr double testRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };

EchoParams plainEcho (float seconds, int heads)
{
    EchoParams p;
    p.timeSeconds = seconds;
    p.headMask = heads;
    p.feedback = 0.0f;
    p.tone = 1.0f;
    p.wow = 0.0f;
    p.width = 0.0f;
    return p;
}

void runEcho (TapeEcho& echo, StereoSignal& s, const EchoParams& p, int blockSize = 512)
{
    processInBlocks (s, blockSize, [&] (float* l, float* r, int n) { echo.process (l, r, l, r, n, p); });
}

/** Sum of the output around a sample: the cubic reads spread a fractional impulse, but keep its sum. */
double windowSum (const std::vector<float>& x, int centre, int halfWidth)
{
    double sum = 0.0;
    for (int i = std::max (0, centre - halfWidth); i < std::min ((int) x.size(), centre + halfWidth); ++i)
        sum += x[(std::size_t) i];
    return sum;
}
} // namespace

TEST (TapeEcho, HeadsPlayAtOneTwoAndThreeTimesTheEchoTimeAtEveryRate)
{
    for (const double rate : testRates)
    {
        const float echoTime = 0.1f;
        const int halfWindow = (int) (0.002 * rate);
        float singleHeadPeak = 0.0f;

        for (int mask = 1; mask <= 7; ++mask)
        {
            SCOPED_TRACE (testing::Message() << "rate " << rate << " heads " << mask);
            TapeEcho echo;
            echo.prepare (rate, 2.5f);
            auto s = makeImpulse ((int) (0.35 * rate), 0.1f);
            runEcho (echo, s, plainEcho (echoTime, mask));

            const int heads = (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1);
            for (int k = 1; k <= 3; ++k)
            {
                SCOPED_TRACE (k);
                // The heads read the tape before this sample is recorded: one sample later than the delay.
                const int expected = (int) std::lround (k * echoTime * rate) + 1;
                const int at = peakIndex (s.left, expected - halfWindow, expected + halfWindow);
                const float peak = std::abs (s.left[(std::size_t) at]);
                if (mask == 1 && k == 1)
                    singleHeadPeak = peak;

                if ((mask & (1 << (k - 1))) != 0)
                {
                    // The tone low-passes delay the peak by up to three samples at 192 kHz.
                    EXPECT_GE (at, expected);
                    EXPECT_LE (at, expected + 3);
                    // Each of n heads plays at 1 / sqrt n.
                    EXPECT_NEAR (peak, singleHeadPeak / std::sqrt ((float) heads), singleHeadPeak * 0.01f);
                }
                else
                {
                    EXPECT_LT (peak, singleHeadPeak * 0.001f);
                }
            }
            EXPECT_EQ (s.left, s.right); // width 0: centred heads, no right-channel offset
        }
    }
}

TEST (TapeEcho, WidthPansTheHeadsApartAndDelaysTheRightChannel)
{
    const double rate = 48000.0;
    TapeEcho echo;
    echo.prepare (rate, 2.5f);
    auto s = makeImpulse ((int) (0.4 * rate), 0.1f);
    auto p = plainEcho (0.1f, 7);
    p.width = 1.0f;
    runEcho (echo, s, p);

    // Heads 1 and 2 at (1 -/+ 0.6) x pi/4 on the equal-power law, head 3 centred.
    const double quarterPi = std::numbers::pi / 4.0;
    const double expectedRatio[3] = { 1.0 / std::tan (0.4 * quarterPi), std::tan (0.4 * quarterPi), 1.0 };
    const int window = (int) (0.003 * rate);
    for (int k = 1; k <= 3; ++k)
    {
        SCOPED_TRACE (k);
        const int left = (int) std::lround (k * 0.1 * rate) + 1;
        const int right = left + (int) std::lround (std::sqrt ((double) k) * 0.006 * rate);
        EXPECT_NEAR (peakIndex (s.left, left - window, left + window), left, 3);
        EXPECT_NEAR (peakIndex (s.right, right - window, right + window), right, 3);
        EXPECT_NEAR (windowSum (s.left, left, window) / windowSum (s.right, right, window), expectedRatio[k - 1],
                     expectedRatio[k - 1] * 0.01);
    }
}

TEST (TapeEcho, EchoTimeIsHeldInsideTheTape)
{
    const struct { float maxTime, requested, expectedSeconds; } cases[] = {
        { 2.5f, 0.001f, 0.01f },
        { 2.5f, 10.0f, 2.5f },
        { 0.01f, 1.0f, 0.05f }, // the tape is never shorter than 50 ms
        { 2.5f, std::numeric_limits<float>::quiet_NaN(), 0.01f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.maxTime << " " << c.requested);
        const double rate = 48000.0;
        TapeEcho echo;
        echo.prepare (rate, c.maxTime);
        auto s = makeImpulse ((int) ((c.expectedSeconds + 0.05) * rate), 0.1f);
        runEcho (echo, s, plainEcho (c.requested, 1));
        const int expected = (int) std::lround (c.expectedSeconds * rate) + 1;
        EXPECT_NEAR (peakIndex (s.left, 1, s.size()), expected, 3);
    }
}

TEST (TapeEcho, FeedbackAboveOneSettlesAtTheRecordSaturation)
{
    const double rate = 48000.0;
    TapeEcho echo;
    echo.prepare (rate, 2.5f);
    auto p = plainEcho (0.05f, 1);
    p.feedback = 1.1f;
    p.tone = 0.5f;

    auto s = makeNoise ((int) (20.0 * rate), 0.2f);
    std::fill (s.left.begin() + (int) (0.05 * rate), s.left.end(), 0.0f);
    std::fill (s.right.begin() + (int) (0.05 * rate), s.right.end(), 0.0f);
    runEcho (echo, s, p);

    // The record stage saturates at |v| = 3, so the tape never holds more than about 0.83 and the
    // repeats, through the 1.2 output gain and the head bump, stay well under 2.
    EXPECT_TRUE (allFinite (s));
    EXPECT_LT (peakMagnitude (s.left), 2.0f);

    // The loop gain above one keeps the repeats going, but at a level that no longer grows.
    const double early = rms (s.left, (int) (10.0 * rate), (int) (15.0 * rate));
    const double late = rms (s.left, (int) (15.0 * rate), (int) (20.0 * rate));
    EXPECT_GT (late, 0.05);
    EXPECT_NEAR (decibels (late / early), 0.0, 1.0);
}

TEST (TapeEcho, FeedbackBelowOneDecaysToSilence)
{
    for (const float feedback : { 0.0f, 0.5f, 0.9f })
    {
        SCOPED_TRACE (feedback);
        const double rate = 48000.0;
        TapeEcho echo;
        echo.prepare (rate, 2.5f);
        // One head: three heads sum to up to sqrt 3 in the feedback path and keep ringing from 0.6 on.
        auto p = plainEcho (0.05f, 1);
        p.feedback = feedback;
        p.wow = 0.5f;
        auto s = makeImpulse ((int) (8.0 * rate), 0.5f);
        runEcho (echo, s, p);
        // At 0.9 the loop loses about 0.6 dB per 50 ms pass: 7 s take the impulse below -90 dB.
        EXPECT_GT (peakMagnitude (s.left, 0, (int) (0.2 * rate)), 0.05f);
        EXPECT_LT (peakMagnitude (s.left, (int) (7.0 * rate)), 1.0e-5f);
    }
}

TEST (TapeEcho, SilenceInGivesSilenceOutAfterPrepareAndReset)
{
    const double rate = 44100.0;
    TapeEcho echo;
    echo.prepare (rate, 2.5f);
    auto p = plainEcho (0.2f, 7);
    p.feedback = 1.0f;
    p.wow = 1.0f;

    // The record stage's bias is compensated, so a fresh tape stays silent.
    StereoSignal quiet ((int) rate);
    runEcho (echo, quiet, p);
    EXPECT_LT (peakMagnitude (quiet.left), 1.0e-6f);

    auto loud = makeNoise ((int) rate, 0.8f);
    runEcho (echo, loud, p);
    ASSERT_GT (peakMagnitude (loud.left), 0.1f);

    echo.reset();
    StereoSignal after ((int) rate);
    runEcho (echo, after, p);
    EXPECT_LT (peakMagnitude (after.left), 1.0e-6f);
    EXPECT_LT (peakMagnitude (after.right), 1.0e-6f);
}

TEST (TapeEcho, WowAndDriftRepeatAfterEveryPrepareAndRunOnThroughReset)
{
    const double rate = 48000.0;
    auto p = plainEcho (0.2f, 7);
    p.wow = 1.0f;
    p.width = 0.5f;
    p.feedback = 0.6f;
    const auto input = makeNoise ((int) rate, 0.3f);

    TapeEcho echo;
    echo.prepare (rate, 2.5f);
    auto first = input;
    runEcho (echo, first, p);

    echo.reset(); // the wow and the drift keep their phase
    auto afterReset = input;
    runEcho (echo, afterReset, p);

    echo.prepare (rate, 2.5f); // the wow and the drift restart
    auto afterPrepare = input;
    runEcho (echo, afterPrepare, p);

    EXPECT_EQ (afterPrepare.left, first.left);
    EXPECT_EQ (afterPrepare.right, first.right);
    EXPECT_NE (afterReset.left, first.left);

    TapeEcho steady;
    steady.prepare (rate, 2.5f);
    auto noWow = input;
    p.wow = 0.0f;
    runEcho (steady, noWow, p);
    double difference = 0.0;
    for (int i = 0; i < input.size(); ++i)
        difference = std::max (difference, (double) std::abs (noWow.left[(std::size_t) i] - first.left[(std::size_t) i]));
    EXPECT_GT (difference, 0.01);
}

TEST (TapeEcho, ResultsDoNotDependOnTheBlockSize)
{
    // With the settings held, every call works out the same coefficients and the wow's phasors are
    // renormalised every 4096 samples of signal wherever the calls begin, so blocks of any length
    // give the output of one call bit for bit: measured against one call of the whole 0.6 s, the
    // largest difference for blocks of 1, 7, 64, 512 and 4096 samples is 0.
    const double rate = 48000.0;
    auto p = plainEcho (0.13f, 5);
    p.wow = 0.8f;
    p.width = 0.7f;
    p.feedback = 0.7f;
    const auto input = makeNoise ((int) (0.6 * rate), 0.3f);
    expectSameForEveryBlockSize (input.size(), [&] (int blockSize)
    {
        TapeEcho echo;
        echo.prepare (rate, 2.5f);
        auto s = input;
        runEcho (echo, s, p, blockSize);
        return s;
    });
}

TEST (TapeEcho, ExtremeSettingsGiveFiniteOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const EchoParams cases[] = {
        { nan, 7, 0.5f, 0.5f, 0.5f, 0.5f },
        { -1.0f, 7, 50.0f, 0.5f, 0.5f, 0.5f },
        { 0.3f, 7, nan, -inf, inf, 0.5f },
        { 0.3f, 0, 1.1f, 0.5f, -3.0f, 1.0e9f },
        { 0.3f, -5, 1.1f, nan, nan, nan },
        { inf, 99, -inf, inf, 1.0e30f, -1.0f },
    };
    for (const auto& p : cases)
    {
        SCOPED_TRACE (testing::Message() << p.timeSeconds << " " << p.headMask << " " << p.feedback);
        TapeEcho echo;
        echo.prepare (96000.0, 2.5f);
        auto s = makeNoise (96000, 0.7f);
        runEcho (echo, s, p);
        EXPECT_TRUE (allFinite (s));
    }
}

TEST (TapeEcho, NonFiniteInputNeitherEscapesNorLingers)
{
    // One echo hears a burst of NaN, infinities and huge values, the other silence; once the burst
    // has played off the tape and the record filters have settled, both sound the same.
    const double rate = 48000.0;
    auto p = plainEcho (0.05f, 7);
    p.wow = 0.5f;
    TapeEcho echo, reference;
    echo.prepare (rate, 2.5f);
    reference.prepare (rate, 2.5f);

    auto hostile = makeHostileSignal (4096);
    StereoSignal quiet (4096);
    runEcho (echo, hostile, p);
    runEcho (reference, quiet, p);
    EXPECT_TRUE (allFinite (hostile));

    auto after = makeNoise ((int) rate, 0.3f);
    auto expected = after;
    runEcho (echo, after, p);
    runEcho (reference, expected, p);
    EXPECT_TRUE (allFinite (after));
    for (int i = (int) (0.7 * rate); i < after.size(); ++i)
        ASSERT_NEAR (after.left[(std::size_t) i], expected.left[(std::size_t) i], 1.0e-5f) << i;
}
