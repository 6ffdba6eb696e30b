#include "engine/effects/SpaceReverb.h"

#include "kits/EffectTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double testRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
const char* const modeNames[] = { "PLATE", "HALL", "CLOUD", "BLOOM", "SHIMMER", "ABYSS" };

SpaceParams plainSpace (int mode)
{
    SpaceParams p;
    p.mode = mode;
    p.decaySeconds = 4.0f;
    p.size = 0.5f;
    p.predelayMs = 0.0f;
    p.tone = 1.0f;
    p.modulation = 0.5f;
    p.vintage = 0;
    return p;
}

void runReverb (SpaceReverb& reverb, StereoSignal& s, const SpaceParams& p, int blockSize = 512)
{
    processInBlocks (s, blockSize, [&] (float* l, float* r, int n) { reverb.process (l, r, l, r, n, p); });
}

bool allZero (const StereoSignal& s)
{
    return std::all_of (s.left.begin(), s.left.end(), [] (float v) { return v == 0.0f; })
           && std::all_of (s.right.begin(), s.right.end(), [] (float v) { return v == 0.0f; });
}

/** A biquad band-pass (RBJ, constant peak gain), run in double precision. */
struct BandPass
{
    BandPass (double hz, double q, double rate)
    {
        const double w = 2.0 * 3.14159265358979 * hz / rate, alpha = std::sin (w) / (2.0 * q), a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos (w) / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double process (double x)
    {
        const double y = b0 * x + z1;
        z1 = -a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
    double b0, b2, a1, a2, z1 = 0.0, z2 = 0.0;
};

/** Decay time to -60 dB from the backward-integrated energy (Schroeder), fitted from -5 to -35 dB. */
double measureRt60 (const std::vector<double>& energy, double rate)
{
    std::vector<double> remaining (energy.size());
    double sum = 0.0;
    for (std::size_t i = energy.size(); i-- > 0;)
        remaining[i] = sum += energy[i];

    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    int count = 0;
    for (std::size_t i = 0; i < energy.size(); i += 16)
    {
        const double db = 10.0 * std::log10 (remaining[i] / remaining[0]);
        if (db <= -5.0 && db >= -35.0)
        {
            const double t = (double) i / rate;
            sx += t;
            sy += db;
            sxx += t * t;
            sxy += t * db;
            ++count;
        }
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx); // dB per second
    return -60.0 / slope;
}

/** Energy of the mono sum in the octave band around 500 Hz (two band-passes in series). */
std::vector<double> bandEnergy (const StereoSignal& s, double rate)
{
    BandPass first (500.0, 1.41, rate), second (500.0, 1.41, rate);
    std::vector<double> energy ((std::size_t) s.size());
    for (int i = 0; i < s.size(); ++i)
    {
        const double y = second.process (first.process ((double) s.left[(std::size_t) i] + s.right[(std::size_t) i]));
        energy[(std::size_t) i] = y * y;
    }
    return energy;
}

/** Level of one frequency in a stretch of the left channel (Goertzel), linear. */
double toneLevel (const std::vector<float>& x, int from, int to, double hz, double rate)
{
    const double w = 2.0 * 3.14159265358979 * hz / rate, c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double s0 = x[(std::size_t) i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt (s1 * s1 + s2 * s2 - c * s1 * s2) / (to - from);
}
} // namespace

//==============================================================================
TEST (SpaceReverb, ModeTableClampsTheMode)
{
    EXPECT_EQ (&reverbModeTable (-3), &reverbModeTable (0));
    EXPECT_EQ (&reverbModeTable (9), &reverbModeTable (5));
    EXPECT_EQ (reverbModeTable (2).diffuserCount, 6);
    EXPECT_FLOAT_EQ (reverbModeTable (4).shimmer, 0.5f);
}

TEST (SpaceReverb, VintageQuantizeRoundsInTheSquareRootDomain)
{
    const struct { float levels, x, expected; } cases[] = {
        { 4.0f, 0.3f, 0.25f },         // sqrt 0.3 x 4 = 2.19 -> 2, squared back
        { 4.0f, -0.3f, -0.25f },
        { 4.0f, 0.390625f, 0.5625f },  // exactly 2.5 steps: halves round away from zero
        { 4.0f, -0.390625f, -0.5625f },
        { 4.0f, 0.0f, 0.0f },
        { 4.0f, 1.0f, 1.0f },
        { 1024.0f, 0.5f, 0.4998932f }, // 724.08 -> 724
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.levels << " " << c.x);
        EXPECT_NEAR (vintageQuantize (c.levels, c.x), c.expected, 1.0e-6f);
    }
}

TEST (SpaceReverb, HadamardPreservesEnergyAndUndoesItself)
{
    float v[8] = { 1, 0, 0, 0, 0, 0, 0, 0 };
    hadamard8 (v);
    for (const float x : v)
        EXPECT_FLOAT_EQ (x, 0.35355338f);

    const float input[8] = { 0.3f, -1.2f, 0.7f, 2.0f, -0.1f, 0.0f, 0.9f, -0.4f };
    float w[8];
    std::copy (input, input + 8, w);
    hadamard8 (w);
    double before = 0.0, after = 0.0;
    for (int i = 0; i < 8; ++i)
    {
        before += input[i] * input[i];
        after += w[i] * w[i];
    }
    EXPECT_NEAR (after, before, 1.0e-5);
    hadamard8 (w);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (w[i], input[i], 1.0e-6f);
}

//==============================================================================
TEST (SpaceReverb, IsSilentAfterPrepareAndClear)
{
    for (int mode = 0; mode < 6; ++mode)
    {
        SCOPED_TRACE (modeNames[mode]);
        auto p = plainSpace (mode);
        p.vintage = mode % 4;
        SpaceReverb reverb;
        reverb.prepare (48000.0);
        StereoSignal fresh (24000);
        runReverb (reverb, fresh, p);
        EXPECT_TRUE (allZero (fresh));

        auto loud = makeNoise (24000, 0.9f);
        runReverb (reverb, loud, p);
        ASSERT_GT (peakMagnitude (loud.left), 0.01f);

        reverb.prepare (48000.0);
        StereoSignal afterPrepare (24000);
        runReverb (reverb, afterPrepare, p);
        EXPECT_TRUE (allZero (afterPrepare));

        loud = makeNoise (24000, 0.9f);
        runReverb (reverb, loud, p);
        reverb.clear();
        StereoSignal afterClear (24000);
        runReverb (reverb, afterClear, p);
        EXPECT_TRUE (allZero (afterClear));
    }
}

TEST (SpaceReverb, AConfiguredModeStartsOnItsDelaysWithoutAGlide)
{
    // Loading a mode sets every delay to the target that the calls then glide to, so a fresh reverb
    // hearing silence has nothing left to settle and sleeps from its first block on. A delay loaded
    // off its target (allpass B by up to 0.3 ms) would glide for a second and more, awake.
    const int block = 512;
    for (int mode = 0; mode < 6; ++mode)
        for (const float size : { 0.0f, 0.5f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << modeNames[mode] << " size " << size);
            auto p = plainSpace (mode);
            p.size = size;
            p.predelayMs = 15.0f;
            SpaceReverb reverb;
            reverb.prepare (48000.0);
            StereoSignal quiet (20 * block);
            runReverb (reverb, quiet, p, block);
            EXPECT_TRUE (reverb.sleepsThrough (p));
            EXPECT_EQ (reverb.processedSamples(), block);
        }
}

TEST (SpaceReverb, PreDelayShiftsTheFirstArrivalAtEveryRate)
{
    const auto onset = [] (double rate, float predelayMs)
    {
        SpaceReverb reverb;
        reverb.prepare (rate);
        auto p = plainSpace (1);
        p.predelayMs = predelayMs;
        auto s = makeImpulse ((int) (0.4 * rate), 1.0f);
        runReverb (reverb, s, p);
        return firstAbove (s.left, 0.0f);
    };

    const double referenceSeconds = onset (192000.0, 0.0f) / 192000.0;
    for (const double rate : testRates)
    {
        SCOPED_TRACE (rate);
        const int direct = onset (rate, 0.0f);
        ASSERT_GT (direct, 0);
        // The first early reflection lies at the same time, in seconds, at every rate.
        EXPECT_NEAR (direct / rate, referenceSeconds, 1.0 / rate);

        for (const float predelayMs : { 50.0f, 120.0f, 250.0f })
        {
            SCOPED_TRACE (predelayMs);
            EXPECT_NEAR (onset (rate, predelayMs) - direct, std::lround (predelayMs * rate / 1000.0), 1);
        }
    }
}

TEST (SpaceReverb, EarlyReflectionsStartAtTheModesFirstTimeScaledBySize)
{
    // The first tap lies within the first 4.4 % of the mode's early window (its jitter is 3 %),
    // and every time scales with 0.9 x size + 0.55.
    for (int mode = 0; mode < 5; ++mode)
        for (const float size : { 0.0f, 0.5f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << modeNames[mode] << " size " << size);
            const ReverbModeRow& row = reverbModeTable (mode);
            const double scale = 0.9 * size + 0.55;
            SpaceReverb reverb;
            reverb.prepare (48000.0);
            auto p = plainSpace (mode);
            p.size = size;
            auto s = makeImpulse (24000, 1.0f);
            runReverb (reverb, s, p);
            const double onsetMs = firstAbove (s.left, 0.0f) / 48.0;
            EXPECT_GE (onsetMs, row.earlyFirstMs * scale - 0.03);
            EXPECT_LE (onsetMs, (row.earlyFirstMs + 0.044 * (row.earlyLastMs - row.earlyFirstMs)) * scale + 0.03);
        }

    // ABYSS has no early reflections: nothing arrives before its shortest line, less the modulation.
    SpaceReverb abyss;
    abyss.prepare (48000.0);
    auto s = makeImpulse (24000, 1.0f);
    runReverb (abyss, s, plainSpace (5));
    EXPECT_GE (firstAbove (s.left, 0.0f) / 48.0, 83.1 - 1.6);
}

TEST (SpaceReverb, TailDecaysAtTheRateItsDecayTimeAsks)
{
    // RT60 of the 500 Hz octave band. At tone 1 the damping hardly touches 500 Hz, so the band
    // decays at the low-frequency rate the lines are tuned for: decay x the mode's scale. The
    // reverb sets each line's gain for its nominal loop (line plus its two allpasses) and ignores
    // the few samples of read latency, the allpasses' frequency-dependent group delay, the loop's
    // 28 Hz high-pass and the bloom stages' own ringing; measured, these move the band's decay by
    // -4 % to +6 % at 4 s. A tolerance of 10 % passes them and fails a missing decay scale (PLATE,
    // HALL and ABYSS sit 15 % or more away from 1) or a decay meant per line but applied per pass.
    for (const double rate : { 48000.0, 96000.0 })
        for (int mode = 0; mode < 6; ++mode)
        {
            SCOPED_TRACE (testing::Message() << rate << " " << modeNames[mode]);
            const auto p = plainSpace (mode);
            const double expected = p.decaySeconds * reverbModeTable (mode).decayScale;
            SpaceReverb reverb;
            reverb.prepare (rate);
            auto s = makeImpulse ((int) ((expected + 0.5) * rate), 1.0f);
            runReverb (reverb, s, p);
            EXPECT_NEAR (measureRt60 (bandEnergy (s, rate), rate), expected, expected * 0.1);
        }
}

TEST (SpaceReverb, DecayIsClampedAndTheLongestStillDies)
{
    const double rate = 48000.0;
    const auto run = [&] (float decay)
    {
        SpaceReverb reverb;
        reverb.prepare (rate);
        auto p = plainSpace (5);
        p.size = 1.0f;
        p.decaySeconds = decay;
        auto s = makeImpulse ((int) (12.0 * rate), 1.0f);
        runReverb (reverb, s, p);
        return s;
    };

    const auto longest = run (60.0f);
    EXPECT_EQ (run (1000.0f).left, longest.left);

    // ABYSS at 60 s falls 60 dB in 75 s, 1.6 dB per 2 s window; each window must be quieter.
    const auto energy = bandEnergy (longest, rate);
    double previous = 0.0;
    for (int w = 1; w < 6; ++w)
    {
        double sum = 0.0;
        for (int i = (int) (2 * w * rate); i < (int) (2 * (w + 1) * rate); ++i)
            sum += energy[(std::size_t) i];
        if (w > 1)
        {
            EXPECT_LT (10.0 * std::log10 (sum / previous), -0.8) << w;
        }
        previous = sum;
    }

    const auto shortest = run (0.1f);
    EXPECT_EQ (run (0.01f).left, shortest.left);
    EXPECT_EQ (run (-5.0f).left, shortest.left);
}

TEST (SpaceReverb, ModeChangeFadesOutReconfiguresAndFadesBackIn)
{
    const double rate = 48000.0;
    const int second = (int) rate;
    const auto input = makeNoise (2 * second, 0.2f);

    SpaceReverb reverb;
    reverb.prepare (rate);
    auto s = input;
    processInBlocks (s, 512, [&] (float* l, float* r, int n)
    {
        const bool switched = (l - s.left.data()) >= second;
        reverb.process (l, r, l, r, n, plainSpace (switched ? 0 : 1));
    });

    SpaceReverb plate;
    plate.prepare (rate);
    auto reference = input;
    runReverb (plate, reference, plainSpace (0));

    // The 12 ms fade reaches 0.002 (-54 dB) after ln 500 x 12 ms = 75 ms; then PLATE fades in.
    const double before = rms (s.left, second / 2, second);
    const int window = (int) (0.002 * rate);
    int quietest = second;
    double quietestLevel = 1.0e9;
    for (int i = second; i < second + (int) (0.15 * rate); i += window)
    {
        const double level = rms (s.left, i, i + window);
        if (level < quietestLevel)
        {
            quietestLevel = level;
            quietest = i;
        }
    }
    EXPECT_LT (decibels (quietestLevel / before), -40.0);
    EXPECT_NEAR ((quietest - second) / rate, 0.075, 0.01);

    // Half a second later the new mode sounds like a PLATE that has played all along.
    EXPECT_NEAR (decibels (rms (s.left, second + second / 2, 2 * second) / rms (reference.left, second + second / 2, 2 * second)),
                 0.0, 1.0);
}

TEST (SpaceReverb, ShimmerAddsTheOctaveAbove)
{
    // A held 440 Hz tone: the shimmer loop feeds the tail back an octave up, so 880 Hz shows in
    // SHIMMER far above what HALL's modulation alone leaves there.
    const double rate = 48000.0;
    const auto octaveRatioDb = [&] (int mode)
    {
        SpaceReverb reverb;
        reverb.prepare (rate);
        auto s = makeSine ((int) (3.0 * rate), 440.0, rate, 0.2f);
        runReverb (reverb, s, plainSpace (mode));
        const int from = (int) (2.0 * rate), to = (int) (3.0 * rate);
        return decibels (toneLevel (s.left, from, to, 880.0, rate) / toneLevel (s.left, from, to, 440.0, rate));
    };
    EXPECT_GT (octaveRatioDb (4) - octaveRatioDb (1), 20.0);
}

TEST (SpaceReverb, ResponseRepeatsAfterEveryPrepare)
{
    const double rate = 44100.0;
    auto p = plainSpace (2);
    p.modulation = 1.0f;
    p.vintage = 2;
    const auto input = makeNoise ((int) rate, 0.4f);

    SpaceReverb reverb, other;
    reverb.prepare (rate);
    other.prepare (rate);
    auto first = input;
    runReverb (reverb, first, p);

    reverb.prepare (rate);
    auto again = input;
    runReverb (reverb, again, p);
    auto second = input;
    runReverb (other, second, p, 100);

    EXPECT_EQ (again.left, first.left);
    EXPECT_EQ (again.right, first.right);
    // Another instance with other blocks gives the same response too.
    EXPECT_EQ (second.left, first.left);
    EXPECT_EQ (second.right, first.right);
}

TEST (SpaceReverb, ResultsDoNotDependOnTheBlockSize)
{
    // With the settings held, every call works out the same coefficients, the input side's blocks
    // give each sample the operations of the sample loop, and the LFO phasors are renormalised every
    // 4096 samples of signal wherever the calls begin: blocks of any length give the output of one
    // call bit for bit. Measured against one call of the whole 0.5 s, the largest difference for
    // blocks of 1, 7, 64, 512 and 4096 samples is 0 in every mode, with and without vintage.
    const double rate = 48000.0;
    const auto input = makeNoise ((int) (0.5 * rate), 0.4f);
    for (int mode = 0; mode < 6; ++mode)
        for (const int vintage : { 0, 3 })
        {
            SCOPED_TRACE (testing::Message() << modeNames[mode] << " vintage " << vintage);
            auto p = plainSpace (mode);
            p.modulation = 1.0f;
            p.predelayMs = 12.0f;
            p.vintage = vintage;
            expectSameForEveryBlockSize (input.size(), [&] (int blockSize)
            {
                SpaceReverb reverb;
                reverb.prepare (rate);
                auto s = input;
                runReverb (reverb, s, p, blockSize);
                return s;
            });
        }
}

TEST (SpaceReverb, ExtremeSettingsGiveFiniteOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const SpaceParams cases[] = {
        { -5, 4.0f, 0.5f, 20.0f, 0.5f, 0.5f, -1 },
        { 99, 1.0e9f, 5.0f, 1.0e6f, 3.0f, 1.0e6f, 9 },
        { 4, nan, nan, nan, nan, nan, 3 },
        { 5, inf, -inf, inf, -inf, inf, 3 },
        { 3, 0.0f, -1.0f, -10.0f, -1.0f, -1.0f, 0 },
        { 2, 60.0f, 1.0f, 250.0f, 1.0f, 1.0f, 1 },
    };
    for (const auto& p : cases)
    {
        SCOPED_TRACE (testing::Message() << p.mode << " " << p.decaySeconds << " " << p.size << " " << p.predelayMs);
        SpaceReverb reverb;
        reverb.prepare (96000.0);
        auto s = makeNoise (96000, 0.7f);
        runReverb (reverb, s, p);
        EXPECT_TRUE (allFinite (s));
    }
}

TEST (SpaceReverb, NonFiniteInputNeitherEscapesNorLingers)
{
    // One reverb hears a burst of NaN, infinities and huge values, the other silence. The burst's
    // tail (sanitised input rings like any other) dies within 4 s at this short decay; then both
    // reverbs sound the same.
    const double rate = 48000.0;
    auto p = plainSpace (1);
    p.decaySeconds = 0.3f;
    SpaceReverb reverb, reference;
    reverb.prepare (rate);
    reference.prepare (rate);

    auto hostile = makeHostileSignal (4096);
    StereoSignal quiet (4096);
    runReverb (reverb, hostile, p);
    runReverb (reference, quiet, p);
    EXPECT_TRUE (allFinite (hostile));

    StereoSignal silence ((int) (4.0 * rate));
    StereoSignal referenceSilence ((int) (4.0 * rate));
    runReverb (reverb, silence, p);
    runReverb (reference, referenceSilence, p);
    EXPECT_TRUE (allFinite (silence));

    auto after = makeNoise ((int) rate, 0.3f);
    auto expected = after;
    runReverb (reverb, after, p);
    runReverb (reference, expected, p);
    for (int i = 0; i < after.size(); ++i)
        ASSERT_NEAR (after.left[(std::size_t) i], expected.left[(std::size_t) i], 1.0e-4f) << i;
}
