#include "engine/TailLength.h"

#include "engine/effects/SpaceReverb.h"
#include "engine/effects/TapeEcho.h"
#include "engine/dsp/DspMath.h"
#include "engine/voice/VoiceEngine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

/* The tail is worked out on level envelopes in dB, relative to a chord whose peak is full scale.
   Each stage (the released voices, the echo, the reverb fed by the voices, the reverb fed by the
   echo) is a few straight segments: a level held until a start time, then falling at a rate until
   an end. A stage that decays at rate b, fed by an envelope, follows the envelope where it falls
   more slowly than b and falls at b elsewhere; that keeps every stage a handful of segments. The
   stages' powers add, and the tail ends where their sum has fallen 90 dB (plus the volume's gain).

   The rates and levels come from the effects' own designs, through the formulas and constants the
   effects themselves use: the echo's loop filters and heads, the reverb's lines, damping and network
   low cut. A few corrections were measured against rendered chords and are named where they are
   used. */

namespace
{
using Complex = std::complex<double>;
constexpr double pi = std::numbers::pi;
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double dbPerNeper = 20.0 / std::numbers::ln10;

// The fixed tail the instrument reported before it worked the tail out: a host that trusted it
// is never given less.
constexpr double minimumReportedTail = 8.0;
constexpr double silenceDb = -90.0;
constexpr double longestTail = 3600.0;      // a sound still ringing after an hour counts as held for good
constexpr double heldSeconds = 1.0;         // the reference chord sounds this long before its release
constexpr double voiceEndLevel = VoiceEngine::voiceEndLevel; // a released voice stops below this amplitude
constexpr double envelopeRate = VoiceEngine::segmentRate; // decay and release: exp (-rate t / time)
constexpr double shortestSegmentMs = VoiceEngine::shortestSegmentMs;

// Partials beat against each other, so a sustained chord's peaks rise a little above its sustain
// level times the attack's peak (measured up to about 1.5 dB).
constexpr double beatingDb = 1.5;

double toDb (double gain) noexcept
{
    return gain > 0.0 ? 20.0 * std::log10 (gain) : -infinity;
}

double clampTo (double x, double lo, double hi) noexcept
{
    return dsp::clampToRange (x, lo, hi);
}

/** A one-pole low-pass state += (x - state) k at the unit delay zInv, as the effects build it. */
Complex onePole (double cornerHz, double fs, Complex zInv) noexcept
{
    const double k = dsp::onePoleCoefficient (cornerHz, fs);
    return k / (1.0 - (1.0 - k) * zInv);
}

Complex unitDelayAt (double hz, double fs) noexcept
{
    return std::polar (1.0, -2.0 * pi * hz / fs);
}

//==============================================================================
// The tape echo.

/** The repeats' filters: two tone low-passes and the head bump between 70 and 180 Hz. */
Complex echoRepeatFilter (double tone, double fs, Complex zInv) noexcept
{
    const Complex toneLowpass = onePole (TapeEcho::toneHz (tone), fs, zInv);
    const Complex bump = onePole (TapeEcho::bumpHighHz, fs, zInv) - onePole (TapeEcho::bumpLowHz, fs, zInv);
    return toneLowpass * toneLowpass * (1.0 + (double) TapeEcho::headBump * bump);
}

/** The output filters add the repeat level to the repeat filter. */
double echoOutputGain (double tone, double fs, double hz) noexcept
{
    return (double) TapeEcho::repeatLevel * std::abs (echoRepeatFilter (tone, fs, unitDelayAt (hz, fs)));
}

/** Small-signal gain of the record stage around its bias: the slope of x (x^2 + 27) / (9 x^2 + 27)
    there (the record gain divides back out). */
double recordSlope() noexcept
{
    constexpr double v = TapeEcho::recordBias;
    const double numerator = v * (v * v + 27.0), denominator = 9.0 * v * v + 27.0;
    return ((3.0 * v * v + 27.0) * denominator - numerator * 18.0 * v) / (denominator * denominator);
}

struct EchoModel
{
    bool holds = false;           // the repeats never die away
    double rate = 0.0;            // dB per second, of the slowest repeats
    double peakHz = 0.0;          // where the loop's gain is highest
    double firstRepeat = 0.0;     // gain of a repeat at peakHz, the heads panned
    double panGain = 0.0;         // the louder side's gain of the panned heads
};

/** Head 1's time as the echo takes it, in seconds. */
double echoSecondsOf (const EchoParams& p) noexcept
{
    return clampTo (p.timeSeconds, TapeEcho::shortestTimeSeconds, TapeEcho::longestTimeSeconds);
}

EchoModel modelEcho (const TailSettings& s) noexcept
{
    EchoModel echo;
    const EchoParams& p = s.effects.echo;
    const double fs = s.sampleRate;
    const double seconds = echoSecondsOf (p);
    const double feedback = clampTo (p.feedback, 0.0, TapeEcho::maxFeedback);

    // The loop: repeat filter, the 110 Hz high-pass of the feedback, the record stage's 8 Hz DC
    // blocker and its slope. Its highest gain decides how slowly the repeats fall.
    double loopGain = 0.0;
    for (double hz = 20.0; hz < std::min (3000.0, 0.45 * fs); hz *= 1.02)
    {
        const Complex zInv = unitDelayAt (hz, fs);
        const Complex loop = echoRepeatFilter (p.tone, fs, zInv) * (1.0 - onePole (TapeEcho::feedbackHighpassHz, fs, zInv))
                             * (1.0 - onePole (TapeEcho::recordDcHz, fs, zInv));
        if (std::abs (loop) > loopGain)
        {
            loopGain = std::abs (loop);
            echo.peakHz = hz;
        }
    }
    loopGain *= recordSlope();

    const int mask = TapeEcho::clampHeadMask (p.headMask);
    const int heads = std::popcount ((unsigned) mask);
    const double headGain = TapeEcho::headGainOf<double> (mask);

    // Heads add in phase only while the tape speed holds still over a repeat: the wow's slow
    // swing (0.4 % at 0.55 Hz at full wow) moves them apart. The coherence below follows the
    // phase that swing shifts the loop's peak by in one repeat, scaled by 0.8 so that it stays
    // on the slow side of every render measured (heads, wow, time and feedback swept).
    const double wow = std::pow (std::max ((double) p.wow, 0.0), 1.5);
    const double speedChange = 2.0 * TapeEcho::slowWowDepth * wow * std::sin (std::min (pi * TapeEcho::slowWowHz * seconds, pi / 2.0));
    const double phase = 0.8 * 2.0 * pi * echo.peakHz * seconds * speedChange;
    const double coherence = std::exp (-0.5 * phase * phase);
    const double coherentSum = heads * headGain, powerSum = heads * headGain * headGain;
    const double sumGain = std::sqrt ((1.0 - coherence) * powerSum + coherence * coherentSum * coherentSum);

    // Repeats shrink by 1/q per echo time, q the root of sum_k c_k q^k = 1 over the heads k.
    std::array<double, 3> c {};
    double loopSum = 0.0;
    for (int k = 0; k < 3; ++k)
    {
        c[(size_t) k] = (mask & (1 << k)) != 0 ? feedback * loopGain * headGain * sumGain / coherentSum : 0.0;
        loopSum += c[(size_t) k];
    }

    // Feedback at 100 % and above is held up by the record saturation.
    echo.holds = feedback >= 0.99999 || loopSum >= 1.0;

    if (! echo.holds)
    {
        double lo = 1.0, hi = 1.0e6;
        for (int i = 0; i < 100; ++i)
        {
            const double q = std::sqrt (lo * hi);
            const double sum = c[0] * q + c[1] * q * q + c[2] * q * q * q;
            (sum > 1.0 ? hi : lo) = q;
        }
        // Several heads need a margin: their coherence is only roughly known.
        echo.rate = 20.0 * std::log10 (lo) / seconds * (heads > 1 ? 0.9 : 1.0);
        echo.holds = echo.rate <= 0.0;
    }

    double panLeft[3], panRight[3];
    TapeEcho::headPans ((double) p.width, panLeft, panRight);
    double left = 0.0, right = 0.0;
    for (int k = 0; k < 3; ++k)
    {
        if ((mask & (1 << k)) != 0)
        {
            left += panLeft[k] * headGain;
            right += panRight[k] * headGain;
        }
    }
    echo.panGain = std::max (left, right);
    echo.firstRepeat = echoOutputGain (p.tone, fs, echo.peakHz) * echo.panGain;
    return echo;
}

//==============================================================================
// The space reverb.

struct ReverbModel
{
    double rate = 0.0;         // dB per second, of the slowest decaying band
    double levelDb = 0.0;      // steady output for a full-scale input, in that band
    double slowestHz = 0.0;
    double loopSeconds = 0.0;  // mean line loop: the network's response lags its input by about this
};

ReverbModel modelReverb (const TailSettings& s) noexcept
{
    ReverbModel reverb;
    const SpaceParams& p = s.effects.space;
    const double fs = s.sampleRate;
    const ReverbModeRow& row = reverbModeTable (p.mode);
    const double decay = reverbDecaySeconds ((double) p.decaySeconds);
    const double size = reverbSizeScale ((double) p.size);
    const double ratio = reverbHighDecayRatio (row, (double) p.tone, p.vintage);

    // Each line's gain and damping as the reverb designs them from its loop length.
    std::array<double, 8> loop {}, gain {}, damping {};
    double totalSeconds = 0.0;
    for (int i = 0; i < 8; ++i)
    {
        loop[(size_t) i] = (size * row.lineMs[i] + size * row.allpassMs[i] + allpassBDelayMs ((double) row.allpassMs[i], size)) * fs / 1000.0;
        const auto line = reverbLineDecay (row, decay, fs, loop[(size_t) i], ratio);
        gain[(size_t) i] = line.gain;
        damping[(size_t) i] = line.damping;
        totalSeconds += loop[(size_t) i] / fs;
    }
    reverb.loopSeconds = totalSeconds / 8.0;

    // The network's decay per band: each pass loses the damping's and the 28 Hz low cut's share,
    // and the interpolated reads lose about omega^2 dB (measured). The slowest band sets the tail.
    reverb.rate = infinity;
    for (double hz = 20.0; hz < std::min (12000.0, 0.45 * fs); hz *= 1.05)
    {
        const Complex zInv = unitDelayAt (hz, fs);
        const Complex lowCut = 1.0 - onePole (SpaceReverb::networkLowCutHz, fs, zInv);
        const double omega = 2.0 * pi * hz / fs;
        double lossDb = 0.0;
        for (int i = 0; i < 8; ++i)
        {
            const double a = damping[(size_t) i];
            const Complex pass = (1.0 - a) * gain[(size_t) i] / (1.0 - a * zInv) * lowCut;
            lossDb += -toDb (std::abs (pass)) + omega * omega;
        }
        const double rate = lossDb / totalSeconds;
        if (rate < reverb.rate)
        {
            reverb.rate = rate;
            reverb.slowestHz = hz;
        }
    }

    // Steady state of the network: the eight lines' power builds until a pass loses what the
    // input brings, 1 / (4 (1 - g^2)) with 1 - g^2 = 2 rate loop / dbPerNeper, then the output
    // gain that falls with the decay. 1.5 dB of margin covers the modes measured slightly above it.
    reverb.levelDb = toDb (reverbOutputGain (row, decay)) + 10.0 * std::log10 (dbPerNeper / (8.0 * reverb.rate * reverb.loopSeconds)) + 1.5;

    // The bloom and input diffusers are allpasses that ring on their own, however long the decay.
    if (row.bloom > 0.001f)
        reverb.rate = std::min (reverb.rate, -toDb (bloomAllpassGain ((double) row.bloom)) / (size * SpaceReverb::bloomStageMs[2] / 1000.0));
    for (int j = 0; j < std::clamp ((int) row.diffuserCount, 0, 6); ++j)
        reverb.rate = std::min (reverb.rate, -toDb (row.diffuserGain) / (size * row.diffuserMs[j] * SpaceReverb::rightDiffuserStretch / 1000.0));

    // The shimmer loop feeds part of the tail back in, an octave up (measured: 5 to 8 % slower).
    reverb.rate *= 1.0 - 0.2 * row.shimmer;

    // The allpasses in the lines resonate on narrow bands that keep their energy longer; the
    // line modulation smears them out. Below 35 % modulation they slow the tail by up to 15 %.
    reverb.rate *= 0.85 + 0.15 * std::min (clampTo (p.modulation, 0.0, 1.0) / 0.35, 1.0);
    return reverb;
}

//==============================================================================
// Envelopes as segments.

struct Segment
{
    double level = -infinity;  // dB, held until start
    double start = 0.0;
    double slope = 0.0;        // dB per second after start
    double end = infinity;     // silent after this
};

struct Envelope
{
    std::array<Segment, 8> segments {};
    int count = 0;

    void add (Segment s) noexcept
    {
        if (count < (int) segments.size() && s.level > -infinity)
            segments[(size_t) count++] = s;
    }

    double levelAt (double t) const noexcept
    {
        double level = -infinity;
        for (int i = 0; i < count; ++i)
        {
            const auto& s = segments[(size_t) i];
            if (t <= s.end)
                level = std::max (level, s.level - s.slope * std::max (0.0, t - s.start));
        }
        return level;
    }

    /** The envelope a stage decaying at rate makes of this one. */
    Envelope decayedAt (double rate) const noexcept
    {
        Envelope out;
        for (int i = 0; i < count; ++i)
        {
            const auto& s = segments[(size_t) i];
            if (s.slope <= rate)
            {
                out.add (s);
                if (s.end < infinity)
                    out.add ({ s.level - s.slope * (s.end - s.start), s.end, rate, infinity });
            }
            else
            {
                out.add ({ s.level, s.start, rate, infinity });
            }
        }
        return out;
    }

    Envelope shifted (double seconds, double gainDb, double ceilingDb = infinity) const noexcept
    {
        Envelope out = *this;
        for (int i = 0; i < count; ++i)
        {
            auto& s = out.segments[(size_t) i];
            s.level = std::min (s.level + gainDb, ceilingDb);
            s.start += seconds;
            s.end += seconds;
        }
        return out;
    }
};

/** The power (dB) a stage whose memory fades at rate dB/s holds when the reference chord is
    released, relative to a full-scale chord held for good: the envelope's energy, attack at full
    level, then the decay toward sustain, weighted by how much of it the stage still holds. */
double heldChordPowerDb (const TailSettings& s, double rate) noexcept
{
    const double sustain = clampTo (s.sustain, 0.0, 1.0);
    const double b = 2.0 * rate / dbPerNeper;
    if (! (b > 0.0) || ! std::isfinite (b))
        return 0.0;

    const double attack = std::max ((double) s.attackMs, 0.0) * 0.001;
    const double k = envelopeRate / (std::max ((double) s.decayMs, shortestSegmentMs) * 0.001);
    const double tau = std::max (heldSeconds - attack, 0.0);
    const auto term = [b, tau] (double a)
    {
        if (std::abs (b - a) < 1.0e-9)
            return b * tau * std::exp (-b * tau);
        return b * (std::exp (-a * tau) - std::exp (-b * tau)) / (b - a);
    };
    const double held = sustain * sustain * term (0.0) + 2.0 * sustain * (1.0 - sustain) * term (k)
                        + (1.0 - sustain) * (1.0 - sustain) * term (2.0 * k)
                        + std::min (1.0, b * attack) * std::exp (-b * tau);
    return 10.0 * std::log10 (std::min (1.0, std::max (held, sustain * sustain)));
}
} // namespace

//==============================================================================
TailSettings makeTailSettings (const ParameterValues& v, double bpm, double sampleRate) noexcept
{
    using P = ParameterIndex::Index;

    TailSettings s;
    s.attackMs = v[P::attack];
    s.decayMs = v[P::decay];
    s.sustain = v[P::sustain] * 0.01f;
    s.releaseMs = v[P::release];
    // A tempo the processor never plays (none, or not above 0) counts as the 120 BPM it plays without a host.
    s.effects = makeEffectSettings (v, bpm > 0.0 ? bpm : 120.0);
    s.volumeDb = v[P::volume];
    s.sampleRate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    return s;
}

double soundingTailSeconds (const TailSettings& s) noexcept
{
    const EchoModel echo = modelEcho (s);
    if (echo.holds)
        return infinity;

    // The voices, released after the reference hold, from the level their envelope has reached.
    const double sustain = clampTo (s.sustain, 0.0, 1.0);
    const double attack = std::max ((double) s.attackMs, 0.0) * 0.001;
    const double decayRate = envelopeRate / (std::max ((double) s.decayMs, shortestSegmentMs) * 0.001);
    const double releaseSeconds = std::max ((double) s.releaseMs, shortestSegmentMs) * 0.001;
    const double releasedAt = std::max (heldSeconds <= attack ? 1.0 : sustain + (1.0 - sustain) * std::exp (-decayRate * (heldSeconds - attack)),
                                        voiceEndLevel);
    const double releaseRate = dbPerNeper * envelopeRate / releaseSeconds;
    const double voicesEnd = releaseSeconds * std::log (releasedAt / voiceEndLevel) / envelopeRate;
    const double voicesDb = std::min (0.0, toDb (releasedAt) + beatingDb);

    Envelope voices;
    voices.add ({ voicesDb, 0.0, releaseRate, voicesEnd });

    std::array<Envelope, 4> stages;
    stages[0] = voices;

    const double echoSeconds = echoSecondsOf (s.effects.echo);
    const double echoSend = clampTo (s.effects.echoSend, 0.0, 1.0);
    Envelope echoes;
    double echoLevelDb = -infinity, echoCeilingDb = infinity;
    if (echoSend > 0.0)
    {
        // A held chord piles up repeats by 1 / (1 - r^2) in power, r the repeat's gain; the
        // record saturation keeps the tape below 0.8 of full scale (1.5 dB of margin above it).
        const double r = std::pow (10.0, -echo.rate * echoSeconds / 20.0);
        echoLevelDb = toDb (echoSend * echo.firstRepeat) - 10.0 * std::log10 (1.0 - r * r);
        echoCeilingDb = toDb (0.8 * echo.firstRepeat) + 1.5;
        Envelope input = voices.decayedAt (echo.rate);
        input.add ({ std::max (heldChordPowerDb (s, echo.rate), voicesDb), 0.0, echo.rate, infinity });
        echoes = input.shifted (echoSeconds, echoLevelDb, echoCeilingDb);
        stages[1] = echoes;
    }

    const ReverbModel reverb = modelReverb (s);
    const double lag = clampTo (s.effects.space.predelayMs, 0.0, SpaceReverb::longestPreDelayMs) * 0.001 + reverb.loopSeconds;
    const double held = std::max (heldChordPowerDb (s, reverb.rate), voicesDb);
    const double spaceSend = clampTo (s.effects.spaceSend, 0.0, 1.0);
    if (spaceSend > 0.0)
    {
        Envelope input = voices.decayedAt (reverb.rate);
        input.add ({ held, 0.0, reverb.rate, infinity });
        stages[2] = input.shifted (lag, reverb.levelDb + toDb (spaceSend));
    }

    const double echoToSpace = clampTo (s.effects.echoToSpace, 0.0, 1.0);
    if (echoToSpace > 0.0 && echoes.count > 0)
    {
        // The echo's output filter, taken at the reverb's slowest band instead of the loop's peak.
        const double bandGain = echoOutputGain (s.effects.echo.tone, s.sampleRate, reverb.slowestHz) * echo.panGain / echo.firstRepeat;
        Envelope input = echoes.decayedAt (reverb.rate);
        input.add ({ std::min (echoLevelDb + held, echoCeilingDb), 0.0, reverb.rate, infinity });
        stages[3] = input.shifted (lag, reverb.levelDb + toDb (echoToSpace) + toDb (bandGain));
    }

    const double thresholdDb = silenceDb - (double) s.volumeDb;
    const auto sounding = [&stages, thresholdDb] (double t)
    {
        double power = 0.0;
        for (const auto& stage : stages)
        {
            const double level = stage.levelAt (t);
            if (level > -infinity)
                power += std::pow (10.0, (level - thresholdDb) / 10.0);
        }
        return power > 1.0;
    };

    double hi = 1.0;
    while (sounding (hi))
    {
        hi *= 2.0;
        if (hi > longestTail)
            return infinity;
    }

    double lo = 0.0;
    for (int i = 0; i < 60; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (sounding (mid) ? lo : hi) = mid;
    }
    return hi;
}

double reportedTailSeconds (const TailSettings& s) noexcept
{
    const double seconds = soundingTailSeconds (s);
    return std::isfinite (seconds) ? std::max (minimumReportedTail, std::ceil (seconds)) : infinity;
}
