#pragma once

#include "engine/voice/EngineRecords.h"

/** The output stage: the three stereo buses summed, the pump's beat-locked dip, the volume glide, the
    soft clip and the meter's running peak. */
class MasterStage
{
public:
    /** The stage's settings for one slice. */
    struct Settings
    {
        float pumpDepth = 0.0f;      // how far the gain dips at each period's start, 0..maxPumpDepth
        double pumpPeriod = 1.0;     // beats
        double periodsPerBeat = 1.0; // 1 / pumpPeriod when that is exact (a power of two), else 0
        float volumeTarget = 1.0f;   // the linear gain the volume glides to
    };

    /** Where a slice sits on the beat: the beat of its first sample, and beats per sample. */
    struct Clock
    {
        double startBeat = 0.0;
        double beatsPerSample = 0.0;
    };

    /** The dip at pump 100 %: the gain keeps 15 %, so the beat ducks the sound without muting it. */
    static constexpr float maxPumpDepth = 0.85f;

    /** Settings from the pump amount (0..100 %), its period (beats) and the volume (dB). */
    static Settings makeSettings (float pumpPercent, double pumpPeriodBeats, float volumeDb) noexcept;

    /** Transparent up to the knee, then bends smoothly towards a magnitude of 1; odd. */
    static float softClip (float x) noexcept;

    /** The meter falls by meterFall every meterFallSamples at meterFallRate (0.92 dB every 10.7 ms),
        and as fast in time at every other rate: the speed it had when it fell once per slice, at
        512-sample blocks and 48 kHz. */
    static constexpr double meterFall = 0.9;
    static constexpr double meterFallSamples = 512.0;
    static constexpr double meterFallRate = 48000.0;

    /** Coefficients for the rate; the pump at rest, the volume at its target already, the meter at 0. */
    void prepare (double sampleRate, float volumeDb) noexcept;

    /** Writes the slice's output: stereo into left and right, or their mean into left when right
        is null, nothing when both are. The meter follows the output's peak (before the mean). */
    void process (const Buses& buses, float* left, float* right, int numSamples, const Settings& settings,
                  Clock clock) noexcept;

    /** Moves the pump, the volume and the meter on through numSamples of silence exactly as process
        would. */
    void skipSilence (int numSamples, const Settings& settings, Clock clock) noexcept;

    float getPumpGain() const noexcept { return pumpGain; }
    float getVolumeGain() const noexcept { return volumeGain; }

    /** The output's running peak (linear), falling per sample: the same whatever the slice lengths. */
    float getMeterLevel() const noexcept { return meterLevel; }

private:
    static double pumpPeriods (int sample, const Settings& settings, Clock clock) noexcept;
    static float pumpTarget (int sample, const Settings& settings, Clock clock) noexcept;
    static int nextPumpPeriod (int sample, int numSamples, const Settings& settings, Clock clock) noexcept;

    float pumpCoefficient = 0.0f;
    float volumeCoefficient = 0.0f;
    float meterDecay = 0.0f;
    float pumpGain = 1.0f;
    float volumeGain = 1.0f;
    float meterLevel = 0.0f;
};
