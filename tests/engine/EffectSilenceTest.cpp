#include "engine/effects/Chorus.h"
#include "engine/effects/Drive.h"
#include "engine/dsp/DspMath.h"
#include "engine/effects/SpaceReverb.h"
#include "engine/effects/TapeEcho.h"

#include "kits/EffectTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Every effect sleeps through silence: once its input is zeros and its state has died away it
// skips the block's work, and that must sound exactly like running it.

namespace
{
/** One effect as these tests drive it: in place on stereo blocks, with one setting that glides. */
class Subject
{
public:
    virtual ~Subject() = default;
    virtual void prepare (double rate) = 0;
    virtual void setSkipping (bool on) = 0;
    virtual void process (float* left, float* right, int n) = 0;
    virtual int64_t processed() const = 0;
    /** Moves the setting that the case changes while the effect sleeps. */
    virtual void changeSetting() = 0;
};

class DriveSubject : public Subject
{
public:
    void prepare (double rate) override { drive.prepare (rate); }
    void setSkipping (bool on) override { drive.setSilenceSkipping (on); }
    void process (float* l, float* r, int n) override { drive.process (l, r, n, amount); }
    int64_t processed() const override { return drive.processedSamples(); }
    void changeSetting() override { amount = 0.15f; }

private:
    Drive drive;
    float amount = 0.6f;
};

class ChorusSubject : public Subject
{
public:
    explicit ChorusSubject (int startMode) : mode (startMode) {}
    void prepare (double rate) override { chorus.prepare (rate); }
    void setSkipping (bool on) override { chorus.setSilenceSkipping (on); }
    void process (float* l, float* r, int n) override { chorus.process (l, r, n, mode); }
    int64_t processed() const override { return chorus.processedSamples(); }
    void changeSetting() override { mode = mode == 3 ? 1 : 3; }

private:
    Chorus chorus;
    int mode;
};

class EchoSubject : public Subject
{
public:
    EchoSubject (EchoParams p, EchoParams changed, float maxTime) : params (p), change (changed), tape (maxTime) {}
    void prepare (double rate) override { echo.prepare (rate, tape); }
    void setSkipping (bool on) override { echo.setSilenceSkipping (on); }
    void process (float* l, float* r, int n) override { echo.process (l, r, l, r, n, params); }
    int64_t processed() const override { return echo.processedSamples(); }
    void changeSetting() override { params = change; }

private:
    TapeEcho echo;
    EchoParams params, change;
    float tape;
};

class ReverbSubject : public Subject
{
public:
    ReverbSubject (SpaceParams p, SpaceParams changed) : params (p), change (changed) {}
    void prepare (double rate) override { reverb.prepare (rate); }
    void setSkipping (bool on) override { reverb.setSilenceSkipping (on); }
    void process (float* l, float* r, int n) override { reverb.process (l, r, l, r, n, params); }
    int64_t processed() const override { return reverb.processedSamples(); }
    void changeSetting() override { params = change; }

private:
    SpaceReverb reverb;
    SpaceParams params, change;
};

EchoParams echoParams (float time, int heads, float feedback, float wow, float width)
{
    EchoParams p;
    p.timeSeconds = time;
    p.headMask = heads;
    p.feedback = feedback;
    p.tone = 0.6f;
    p.wow = wow;
    p.width = width;
    return p;
}

SpaceParams spaceParams (int mode, int vintage, float size, float decay)
{
    SpaceParams p;
    p.mode = mode;
    p.decaySeconds = decay;
    p.size = size;
    p.predelayMs = 15.0f;
    p.tone = 0.6f;
    p.modulation = 0.7f;
    p.vintage = vintage;
    return p;
}

struct Case
{
    const char* name;
    std::function<std::unique_ptr<Subject>()> make;
    double asleepWithin; // seconds of silence after a loud burst
};

// The echo's tape is sized for 0.25 s here, so that it falls silent within the tests' time.
const Case cases[] = {
    { "drive", [] { return std::make_unique<DriveSubject>(); }, 0.5 },
    { "chorus I", [] { return std::make_unique<ChorusSubject> (1); }, 0.2 },
    { "chorus OFF", [] { return std::make_unique<ChorusSubject> (0); }, 0.2 },
    { "echo, heads 1+3 with wow and width",
      [] { return std::make_unique<EchoSubject> (echoParams (0.11f, 5, 0.35f, 0.8f, 0.7f),
                                                 echoParams (0.2f, 5, 0.3f, 0.3f, 0.7f), 0.25f); }, 7.5 },
    { "echo, three heads",
      [] { return std::make_unique<EchoSubject> (echoParams (0.07f, 7, 0.3f, 0.5f, 0.0f),
                                                 echoParams (0.07f, 3, 0.3f, 0.5f, 0.0f), 0.25f); }, 6.0 },
    { "reverb HALL, size change",
      [] { return std::make_unique<ReverbSubject> (spaceParams (1, 0, 0.5f, 1.2f), spaceParams (1, 0, 0.9f, 1.2f)); }, 5.0 },
    { "reverb SHIMMER, mode change to PLATE",
      [] { return std::make_unique<ReverbSubject> (spaceParams (4, 0, 0.4f, 0.4f), spaceParams (0, 0, 0.4f, 0.4f)); }, 5.0 },
    { "reverb PLATE EXTREME, vintage change",
      [] { return std::make_unique<ReverbSubject> (spaceParams (0, 3, 0.3f, 0.3f), spaceParams (0, 1, 0.3f, 0.3f)); }, 3.5 },
    { "reverb BLOOM, decay change",
      [] { return std::make_unique<ReverbSubject> (spaceParams (3, 0, 0.6f, 0.8f), spaceParams (3, 0, 0.6f, 2.0f)); }, 8.0 },
};

StereoSignal silence (double seconds, double rate) { return StereoSignal ((int) (seconds * rate)); }

StereoSignal join (std::initializer_list<StereoSignal> parts)
{
    StereoSignal all;
    for (const auto& p : parts)
    {
        all.left.insert (all.left.end(), p.left.begin(), p.left.end());
        all.right.insert (all.right.end(), p.right.begin(), p.right.end());
    }
    return all;
}

struct Render
{
    StereoSignal out;
    std::vector<int64_t> work; // the effect's count of samples run in full, after each block
};

/** Runs the signal through a fresh effect in blocks, changing the setting before block changeAtBlock. */
Render render (const Case& c, bool skipping, const StereoSignal& input, double rate, int blockSize,
               int changeAtBlock = -1)
{
    auto subject = c.make();
    subject->prepare (rate);
    subject->setSkipping (skipping);
    Render r { input, {} };
    for (int start = 0, b = 0; start < input.size(); start += blockSize, ++b)
    {
        if (b == changeAtBlock)
            subject->changeSetting();
        subject->process (r.out.left.data() + start, r.out.right.data() + start, std::min (blockSize, input.size() - start));
        r.work.push_back (subject->processed());
    }
    return r;
}

/** The largest sample difference between two renders (linear); NaN against a number is infinite. */
double largestDifference (const StereoSignal& a, const StereoSignal& b)
{
    const auto difference = [] (float x, float y)
    {
        if (std::isnan (x) || std::isnan (y))
            return std::isnan (x) && std::isnan (y) ? 0.0 : std::numeric_limits<double>::infinity();
        return (double) std::abs (x - y);
    };
    double worst = 0.0;
    for (int i = 0; i < a.size(); ++i)
        worst = std::max ({ worst, difference (a.left[(std::size_t) i], b.left[(std::size_t) i]),
                            difference (a.right[(std::size_t) i], b.right[(std::size_t) i]) });
    return worst;
}
} // namespace

//==============================================================================
TEST (EffectSilence, PhaseAdvanceIsExactlyThatManySteps)
{
    // Ties at the top power of two: 2^-25 is half the spacing of [0.5, 1), 3 x 2^-26 a step and a half
    // of [0.25, 0.5)'s spacing. The rest: the LFO, hold and shimmer steps, a stall and random ones.
    const struct { float phase, increment; int64_t steps; } rows[] = {
        { 0.0f, 0.513f / 48000.0f, 200000 },
        { 0.7f, 0.863f / 44100.0f, 123457 },
        { 0.3f, 9.0f / 96000.0f, 40000 },
        { 0.0f, 24000.0f / 48000.0f, 1000 },
        { 0.1f, 1.0f / (0.09f * 48000.0f), 50000 },
        { 0.5f, std::ldexp (1.0f, -25), 30000 },
        { 0.5f + std::ldexp (1.0f, -24), std::ldexp (1.0f, -25), 30000 },
        { 0.25f, 3.0f * std::ldexp (1.0f, -26), 30000 },
        { 0.9f, std::ldexp (1.0f, -30), 1000 },  // too small to move the phase at all
        { 0.999999f, 0.1f, 35 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.phase << " + " << row.increment << " x " << row.steps);
        float stepped = row.phase;
        for (int64_t k = 0; k < row.steps; ++k)
            stepped = dsp::stepPhase (stepped, row.increment);
        EXPECT_EQ (dsp::advancePhase (row.phase, row.increment, row.steps), stepped);
    }

    std::mt19937 random (5);
    for (int trial = 0; trial < 300; ++trial)
    {
        const float increment = std::ldexp ((float) (random() % 16777216u + 1u), -(int) (random() % 20u) - 30);
        float phase = (float) (random() % 1000u) / 1000.0f;
        for (int call = 0; call < 20; ++call)
        {
            const int steps = (int) (random() % 3000u);
            float stepped = phase;
            for (int k = 0; k < steps; ++k)
                stepped = dsp::stepPhase (stepped, increment);
            ASSERT_EQ (dsp::advancePhase (phase, increment, steps), stepped) << increment << " " << phase << " " << steps;
            phase = stepped;
        }
    }
}

TEST (EffectSilence, SilenceTestCountsOnlyZerosAsSilence)
{
    const float denormal = std::numeric_limits<float>::denorm_min();
    const struct { float sample; bool silent; } rows[] = {
        { 0.0f, true }, { -0.0f, true }, { denormal, false }, { -denormal, false }, { 1.0e-30f, false },
        { std::numeric_limits<float>::quiet_NaN(), false }, { -std::numeric_limits<float>::infinity(), false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.sample);
        float block[37] {};
        block[36] = row.sample;
        EXPECT_EQ (dsp::isSilent (block, 37), row.silent);
        EXPECT_TRUE (dsp::isSilent (block, 36));
    }
}

TEST (EffectSilence, EachEffectSleepsOnceSilentAndWakesForSound)
{
    const double rate = 48000.0;
    const int block = 512;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto subject = c.make();
        subject->prepare (rate);
        const auto run = [&] (StereoSignal s)
        {
            processInBlocks (s, block, [&] (float* l, float* r, int n) { subject->process (l, r, n); });
            return s;
        };

        run (makeNoise ((int) (0.2 * rate), 0.5f));
        const auto afterBurst = subject->processed();
        run (silence (c.asleepWithin, rate));
        const auto asleep = subject->processed();
        EXPECT_GT (asleep, afterBurst) << "the tail is played in full";

        const auto quiet = run (silence (3.0, rate));
        EXPECT_EQ (subject->processed(), asleep) << "asleep within " << c.asleepWithin << " s: no work at all";
        EXPECT_EQ (peakMagnitude (quiet.left), 0.0f);
        EXPECT_EQ (peakMagnitude (quiet.right), 0.0f);

        const auto sound = run (makeSine (30 * block, 300.0, rate, 0.5f));
        EXPECT_EQ (subject->processed(), asleep + 30 * block) << "every block with sound runs in full";
        EXPECT_GT (peakMagnitude (sound.left), 0.01f);
    }
}

TEST (EffectSilence, SleepingSoundsLikeRunningInFull)
{
    // The effect tests' kinds of signal: bursts with silences long enough to fall asleep in between
    // (the hostile burst's sanitised 1e6 takes longer to die away), and sound arriving at an effect
    // that has only heard silence.
    const double rate = 48000.0;
    for (const auto& c : cases)
    {
        const double rest = c.asleepWithin + 1.0;
        const StereoSignal signals[] = {
            join ({ makeImpulse ((int) (0.1 * rate), 0.8f), silence (rest, rate), makeNoise ((int) (0.3 * rate), 0.5f),
                    silence (rest, rate) }),
            join ({ makeHostileSignal (4096), silence (2.0 * rest, rate), makeSine ((int) (0.5 * rate), 440.0, rate, 0.5f),
                    silence (0.5, rate) }),
            join ({ silence (rest, rate), makeSine ((int) (0.3 * rate), 220.0, rate, 0.7f), silence (0.3, rate) }),
        };
        for (int i = 0; i < 3; ++i)
        {
            const int blockSize = i == 0 ? 97 : 512;
            SCOPED_TRACE (testing::Message() << c.name << ", signal " << i << ", blocks of " << blockSize);
            const auto skipping = render (c, true, signals[i], rate, blockSize);
            const auto inFull = render (c, false, signals[i], rate, blockSize);
            EXPECT_LT (skipping.work.back(), inFull.work.back()) << "it did sleep";
            EXPECT_LE (largestDifference (skipping.out, inFull.out), 1.0e-6);
        }
    }
}

TEST (EffectSilence, SettingChangedWhileAsleepGlidesAsItWouldRunning)
{
    // The change wakes the effect for its glide (or mode fade), after which it sleeps again; sound
    // that follows meets the setting exactly where running in full would have brought it.
    const double rate = 48000.0;
    const int block = 512;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int restBlocks = (int) ((c.asleepWithin + 1.0) * rate / block);
        const auto input = join ({ makeNoise (20 * block, 0.5f), StereoSignal (2 * restBlocks * block),
                                   makeSine (40 * block, 330.0, rate, 0.5f), StereoSignal (40 * block) });
        const int changeAt = 20 + restBlocks;
        const int soundAt = changeAt + restBlocks;

        const auto skipping = render (c, true, input, rate, block, changeAt);
        const auto inFull = render (c, false, input, rate, block, changeAt);
        EXPECT_LE (largestDifference (skipping.out, inFull.out), 1.0e-6);

        const auto& work = skipping.work;
        EXPECT_EQ (work[(size_t) changeAt - 1], work[(size_t) changeAt - 20]) << "asleep before the change";
        EXPECT_GT (work[(size_t) changeAt], work[(size_t) changeAt - 1]) << "the change woke it";
        EXPECT_EQ (work[(size_t) soundAt - 1], work[(size_t) soundAt - 20]) << "asleep again once the glide has settled";
    }
}

TEST (EffectSilence, OddInputWakesASleepingEffectAndStaysClean)
{
    // A denormal sample, then NaN and infinity, each at a sleeping effect, at another rate and block
    // size: each wakes it, and it sanitises them as it always does (off, the chorus hands its input
    // back untouched on purpose).
    const double rate = 22050.0;
    const int block = 300;
    const auto single = [] (float value, float other)
    {
        StereoSignal s (8);
        s.left[3] = value;
        s.right[5] = other;
        return s;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double rest = c.asleepWithin + 1.0;
        const auto input = join ({ makeNoise ((int) (0.2 * rate), 0.5f), silence (rest, rate),
                                   single (std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min()),
                                   silence (rest, rate),
                                   single (std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()),
                                   silence (2.0 * rest, rate) });
        const int denormalBlock = (int) ((0.2 + rest) * rate) / block;
        const int nanBlock = ((int) ((0.2 + 2.0 * rest) * rate) + 8) / block;

        const auto skipping = render (c, true, input, rate, block);
        const auto inFull = render (c, false, input, rate, block);
        EXPECT_LE (largestDifference (skipping.out, inFull.out), 1.0e-6);
        if (std::string (c.name) != "chorus OFF")
        {
            EXPECT_TRUE (allFinite (skipping.out));
            EXPECT_LT (peakMagnitude (skipping.out.left), 10.0f);
        }

        const auto& work = skipping.work;
        EXPECT_EQ (work[(size_t) denormalBlock - 1], work[(size_t) denormalBlock - 5]) << "asleep before the denormal";
        EXPECT_GT (work[(size_t) denormalBlock], work[(size_t) denormalBlock - 1]) << "the denormal woke it";
        EXPECT_EQ (work[(size_t) nanBlock - 1], work[(size_t) nanBlock - 5]) << "asleep before the NaN";
        EXPECT_GT (work[(size_t) nanBlock], work[(size_t) nanBlock - 1]) << "the NaN woke it";
        EXPECT_LT (work.back(), inFull.work.back()) << "asleep again afterwards";
    }
}

TEST (EffectSilence, OneSampleAfterMinutesOfSilenceMeetsTheOscillatorsWhereTheyWouldBe)
{
    // Two minutes asleep: the wow, the LFOs, the drifts, the hold and the shimmer sweep have run
    // on exactly, so the lone sample's answer is the one that running in full gives.
    const double rate = 22050.0;
    const int block = 441;
    for (const char* const name : { "chorus I", "echo, heads 1+3 with wow and width", "reverb SHIMMER, mode change to PLATE",
                                    "reverb PLATE EXTREME, vintage change" })
    {
        SCOPED_TRACE (name);
        const auto& c = *std::find_if (std::begin (cases), std::end (cases), [name] (const Case& x) { return std::string (x.name) == name; });
        StereoSignal lone (8);
        lone.left[2] = 0.6f;
        lone.right[2] = -0.3f;
        const auto input = join ({ makeNoise ((int) (0.2 * rate), 0.5f), silence (120.0, rate), lone, silence (1.0, rate) });

        const auto skipping = render (c, true, input, rate, block);
        const auto inFull = render (c, false, input, rate, block);
        EXPECT_LE (largestDifference (skipping.out, inFull.out), 1.0e-6);
        EXPECT_GT (peakMagnitude (skipping.out.left, input.size() - (int) rate, input.size()), 1.0e-4f) << "it answers";

        const int loneBlock = (int) ((0.2 + 120.0) * rate) / block;
        EXPECT_EQ (skipping.work[(size_t) loneBlock - 1], skipping.work[(size_t) loneBlock / 2]) << "asleep for minutes";
        EXPECT_GT (skipping.work.back(), skipping.work[(size_t) loneBlock - 1]) << "the sample woke it";
    }
}

TEST (TapeEcho, AboveUnityLoopGainOnlyTheRecordDeadZoneIsSilence)
{
    // At 110 % feedback a faint rest does not die away: from 1e-6 it grows into the held oscillation,
    // from 1e-8 (the usual silence) it lingers on, so the echo stays awake for both; under the record
    // stage's dead zone it records nothing at all, and the echo sleeps.
    const double rate = 48000.0;
    const struct { float level; double lastSecondAbove, peakBelow; bool sleeps; } rows[] = {
        { 1.0e-6f, 0.05, 2.0, false },
        { 1.0e-8f, 1.0e-11, 1.0e-6, false },
        { 1.0e-10f, 0.0, 1.0e-9, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.level);
        TapeEcho echo;
        echo.prepare (rate, 0.25f);
        const auto p = echoParams (0.05f, 1, 1.1f, 0.0f, 0.0f);
        auto s = join ({ makeNoise (512, row.level), silence (20.0, rate) });
        processInBlocks (s, 512, [&] (float* l, float* r, int n) { echo.process (l, r, l, r, n, p); });
        if (row.lastSecondAbove > 0.0)
        {
            EXPECT_GT (rms (s.left, s.size() - (int) rate, s.size()), row.lastSecondAbove);
        }
        EXPECT_LT (peakMagnitude (s.left), row.peakBelow);
        EXPECT_EQ (echo.processedSamples() < s.size(), row.sleeps);
    }
}
