#pragma once

#include "engine/voice/VoiceEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

/** Drives a VoiceEngine as the processor does: slices of up to 512 samples, pieces of at most 64. */
struct VoiceTestRig
{
    static constexpr int sliceSize = 512;

    explicit VoiceTestRig (double rate = 48000.0)
    {
        engine.setMidiOutput (&queue);
        engine.prepareVoices (rate);
        startSlice (0);
    }

    /** Quiet, repeatable defaults: no humanize, no strum, no drift. */
    static ChordSettings plainChord (int chordType = 1)
    {
        ChordSettings chord;
        chord.chordType = chordType;
        chord.humanize = 0.0f;
        chord.strumMs = 0.0f;
        return chord;
    }

    static ChordTrigger trigger (int id, int root, float velocity = 0.8f, int lengthSamples = -1)
    {
        ChordTrigger t;
        t.id = id;
        t.root = root;
        t.velocity = velocity;
        t.lengthSamples = lengthSamples;
        return t;
    }

    /** Starts a slice at the given offset in the host block: the position goes back to 0. */
    void startSlice (int offset)
    {
        engine.beginSlice (offset);

        for (auto& bus : buses)
            std::fill (bus.begin(), bus.end(), 0.0f);
    }

    /** Renders the current slice from its position up to the target, in pieces of at most pieceSize. */
    void renderSliceTo (int target, const VoiceSettings& settings)
    {
        juce::ScopedNoDenormals noDenormals;
        engine.renderSliceTo (busPointers(), target, settings, [] (int) {}, pieceSize);
    }

    /** Renders whole slices of one host block each (the MIDI queue is emptied at every block),
        appending the dry bus to left and right. */
    void renderBlocks (int numSamples, const VoiceSettings& settings)
    {
        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (sliceSize, numSamples - done);
            queue.clear();
            startSlice (0);
            renderSliceTo (n, settings);
            left.insert (left.end(), buses[0].begin(), buses[0].begin() + n);
            right.insert (right.end(), buses[1].begin(), buses[1].begin() + n);
            echoLeft.insert (echoLeft.end(), buses[2].begin(), buses[2].begin() + n);
            spaceLeft.insert (spaceLeft.end(), buses[4].begin(), buses[4].begin() + n);
            done += n;
        }
    }

    int samples (double seconds) const { return (int) std::lround (seconds * engine.sampleRate); }

    int pieceSize = VoiceEngine::pieceLength; // the processor's largest piece
    VoiceEngine engine;
    MidiOutQueue queue;
    std::array<std::array<float, sliceSize>, Buses::count> buses {};

    Buses busPointers() noexcept
    {
        return { buses[0].data(), buses[1].data(), buses[2].data(), buses[3].data(), buses[4].data(), buses[5].data() };
    }
    std::vector<float> left, right, echoLeft, spaceLeft;
};

/** Level measurements over [begin, end) of a rendered channel. */
namespace levels
{
inline double rmsDb (const std::vector<float>& x, size_t begin, size_t end)
{
    double sum = 0.0;

    for (size_t i = begin; i < end; ++i)
        sum += (double) x[i] * (double) x[i];

    const double rms = std::sqrt (sum / (double) std::max<size_t> (1, end - begin));
    return rms > 0.0 ? 20.0 * std::log10 (rms) : -999.0;
}

inline float peak (const std::vector<float>& x, size_t begin, size_t end)
{
    float p = 0.0f;

    for (size_t i = begin; i < end; ++i)
        p = std::max (p, std::abs (x[i]));

    return p;
}

/** RMS of the first difference over RMS: higher for brighter spectra (2 for pure Nyquist). */
inline double brightness (const std::vector<float>& x, size_t begin, size_t end)
{
    double sum = 0.0, diff = 0.0;

    for (size_t i = begin + 1; i < end; ++i)
    {
        sum += (double) x[i] * (double) x[i];
        const double d = (double) x[i] - (double) x[i - 1];
        diff += d * d;
    }

    return sum > 0.0 ? std::sqrt (diff / sum) : 0.0;
}

inline bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}
} // namespace levels
