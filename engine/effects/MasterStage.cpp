#include "engine/effects/MasterStage.h"

#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr float clipKnee = 0.85f;        // below this the output is the input, bit for bit
constexpr double pumpGlideSeconds = 0.002; // short enough to shape the dip, long enough not to click
constexpr double volumeGlideSeconds = 0.02; // a volume move glides instead of stepping
constexpr float pumpRecoveryShare = 0.6f;  // the gain is back at 1 after this share of each period

float gainOfDb (float db) noexcept
{
    return std::pow (10.0f, db / 20.0f);
}

/** The fractional part of a beat count in [0, 1): exactly what fmod (a, 1) gives with 1 added to a
    negative remainder, without the library's slow exact division. Both subtract the whole part
    (the floor, for a negative count, is one below the truncation), which rounds once at most. */
double beatFraction (double a) noexcept
{
    if (! (std::abs (a) < 4.0e15)) // where a double has no fraction left, and NaN
    {
        const auto r = std::fmod (a, 1.0);
        return r < 0.0 ? r + 1.0 : r;
    }

    const auto whole = (double) (int64_t) a;
    return a - (whole > a ? whole - 1.0 : whole);
}
} // namespace

MasterStage::Settings MasterStage::makeSettings (float pumpPercent, double pumpPeriodBeats, float volumeDb) noexcept
{
    Settings s;
    s.pumpDepth = pumpPercent * 0.01f * maxPumpDepth;
    s.pumpPeriod = pumpPeriodBeats;
    int exponent = 0;
    s.periodsPerBeat = std::frexp (s.pumpPeriod, &exponent) == 0.5 ? 1.0 / s.pumpPeriod : 0.0;
    s.volumeTarget = gainOfDb (volumeDb);
    return s;
}

float MasterStage::softClip (float x) noexcept
{
    constexpr float headroom = 1.0f - clipKnee;
    const auto magnitude = std::abs (x);

    if (magnitude <= clipKnee)
        return x;

    return std::copysign (clipKnee + headroom * std::tanh ((magnitude - clipKnee) / headroom), x);
}

void MasterStage::prepare (double sampleRate, float volumeDb) noexcept
{
    pumpCoefficient = dsp::smoothingCoefficient (pumpGlideSeconds, sampleRate);
    volumeCoefficient = dsp::smoothingCoefficient (volumeGlideSeconds, sampleRate);
    meterDecay = (float) std::pow (meterFall, meterFallRate / (meterFallSamples * sampleRate));
    pumpGain = 1.0f;
    volumeGain = gainOfDb (volumeDb);
    meterLevel = 0.0f;
}

double MasterStage::pumpPeriods (int sample, const Settings& settings, Clock clock) noexcept
{
    // Dividing by a power of two and multiplying by its inverse give the same double.
    const auto beat = clock.startBeat + sample * clock.beatsPerSample;
    return settings.periodsPerBeat != 0.0 ? beat * settings.periodsPerBeat : beat / settings.pumpPeriod;
}

float MasterStage::pumpTarget (int sample, const Settings& settings, Clock clock) noexcept
{
    if (! (settings.pumpDepth > 0.0f))
        return 1.0f;

    // The gain dips at the start of every period and recovers over the first part of it.
    const auto phase = beatFraction (pumpPeriods (sample, settings, clock));
    const auto x = std::min ((float) phase / pumpRecoveryShare, 1.0f);
    return 1.0f - settings.pumpDepth * (1.0f - x) * (1.0f - x);
}

int MasterStage::nextPumpPeriod (int sample, int numSamples, const Settings& settings, Clock clock) noexcept
{
    // The period count only grows with the sample: estimate where it next steps up, then settle the
    // exact sample with the very expression the pump reads.
    const auto period = std::floor (pumpPeriods (sample, settings, clock));
    const auto remaining =
        (1.0 - beatFraction (pumpPeriods (sample, settings, clock))) * settings.pumpPeriod / clock.beatsPerSample;
    auto next = sample + 1 + (int) std::clamp (remaining, 0.0, (double) numSamples);
    next = std::clamp (next, sample + 1, numSamples);

    while (next > sample + 1 && std::floor (pumpPeriods (next - 1, settings, clock)) > period)
        --next;

    while (next < numSamples && ! (std::floor (pumpPeriods (next, settings, clock)) > period))
        ++next;

    return next;
}

void MasterStage::process (const Buses& buses, float* left, float* right, int numSamples, const Settings& settings,
                           Clock clock) noexcept
{
    const auto pumpStep = pumpCoefficient;
    const auto volumeTarget = settings.volumeTarget;
    const auto volumeStep = volumeCoefficient;
    const auto decay = meterDecay;

    const auto* dryL = buses.dryL;
    const auto* dryR = buses.dryR;
    const auto* echoL = buses.echoL;
    const auto* echoR = buses.echoR;
    const auto* spaceL = buses.spaceL;
    const auto* spaceR = buses.spaceR;

    auto pump = pumpGain;
    auto volume = volumeGain;
    auto meter = meterLevel;

    for (int k = 0; k < numSamples; ++k)
    {
        pump += (pumpTarget (k, settings, clock) - pump) * pumpStep;
        volume += (volumeTarget - volume) * volumeStep;
        const auto gain = volume * pump;

        const auto l = softClip ((dryL[k] + echoL[k] + spaceL[k]) * gain);
        const auto r = softClip ((dryR[k] + echoR[k] + spaceR[k]) * gain);
        meter = std::max ({ meter * decay, std::abs (l), std::abs (r) });

        if (right != nullptr)
        {
            left[k] = l;
            right[k] = r;
        }
        else if (left != nullptr)
        {
            left[k] = (l + r) * 0.5f;
        }
    }

    pumpGain = pump;
    volumeGain = volume;
    meterLevel = meter;
}

void MasterStage::skipSilence (int numSamples, const Settings& settings, Clock clock) noexcept
{
    // Silence only lets the meter fall, step by step as process would, until it reaches 0.
    auto meter = meterLevel;

    for (int k = 0; k < numSamples && meter > 0.0f; ++k)
        meter *= meterDecay;

    meterLevel = meter;

    // Unless both rest, the gains move on exactly as process moves them. Past its dip the pump's
    // target stays 1 until the next period, so a gain that rests there waits for it without a step.
    const auto volumeRests = dsp::glideSettled (volumeGain, settings.volumeTarget, volumeCoefficient);

    if (! (settings.pumpDepth > 0.0f) && volumeRests && dsp::glideSettled (pumpGain, 1.0f, pumpCoefficient))
        return;

    auto pump = pumpGain;
    auto volume = volumeGain;

    for (int k = 0; k < numSamples; ++k)
    {
        const auto target = pumpTarget (k, settings, clock);

        if (target == 1.0f && volumeRests && dsp::glideSettled (pump, 1.0f, pumpCoefficient))
        {
            k = nextPumpPeriod (k, numSamples, settings, clock) - 1;
            continue;
        }

        pump += (target - pump) * pumpCoefficient;
        volume += (settings.volumeTarget - volume) * volumeCoefficient;
    }

    pumpGain = pump;
    volumeGain = volume;
}
