#include "engine/effects/Chorus.h"
#include "engine/effects/Drive.h"
#include "engine/effects/SpaceReverb.h"
#include "engine/effects/TapeEcho.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

/* The effects as the processor runs them: 48 kHz, blocks of 512 samples, in place, each alone
   and as the whole chain (drive and chorus on the dry bus, the echo on the echo bus, the reverb
   on the space bus fed by the echo). The input is fixed noise. The counter "realtime" is audio
   seconds processed per CPU second (1 = just real time on one core). The "Asleep" cases time an
   effect on silence after its tail has died away. */

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Block
{
    std::array<float, blockSize> left {}, right {};
};

Block noiseBlock (uint32_t seed)
{
    Block b;
    for (int i = 0; i < blockSize; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        b.left[(std::size_t) i] = ((float) (seed >> 8) / 16777216.0f - 0.5f) * 0.5f;
        seed = seed * 1664525u + 1013904223u;
        b.right[(std::size_t) i] = ((float) (seed >> 8) / 16777216.0f - 0.5f) * 0.5f;
    }
    return b;
}

EchoParams busyEcho()
{
    EchoParams p;
    p.timeSeconds = 0.375f; // a dotted eighth at 120 BPM
    p.headMask = 7;
    p.feedback = 0.6f;
    p.tone = 0.45f;
    p.wow = 0.5f;
    p.width = 0.8f;
    return p;
}

SpaceParams space (int mode)
{
    SpaceParams p;
    p.mode = mode;
    p.decaySeconds = 6.0f;
    p.size = 0.7f;
    p.predelayMs = 20.0f;
    p.tone = 0.5f;
    p.modulation = 0.5f;
    p.vintage = 0;
    return p;
}

void setRealtime (benchmark::State& state)
{
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}

/** Runs `process` over a fresh copy of the fixed input block for a second, then times it. */
template <typename Process>
void run (benchmark::State& state, Process&& process)
{
    juce::ScopedNoDenormals noDenormals; // as processBlock does
    const Block input = noiseBlock (12345u);
    Block work;

    const int warmUpBlocks = (int) (sampleRate / blockSize);
    for (int i = 0; i < warmUpBlocks; ++i)
    {
        work = input;
        process (work);
    }

    for (auto _ : state)
    {
        work = input;
        process (work);
        benchmark::DoNotOptimize (work.left[blockSize - 1]);
    }
    setRealtime (state);
}

void BM_Drive (benchmark::State& state)
{
    Drive drive;
    drive.prepare (sampleRate);
    run (state, [&] (Block& b) { drive.process (b.left.data(), b.right.data(), blockSize, 0.5f); });
}

void BM_Chorus (benchmark::State& state)
{
    Chorus chorus;
    chorus.prepare (sampleRate);
    const int mode = (int) state.range (0);
    run (state, [&] (Block& b) { chorus.process (b.left.data(), b.right.data(), blockSize, mode); });
}

void BM_TapeEcho (benchmark::State& state)
{
    TapeEcho echo;
    echo.prepare (sampleRate, 2.5f);
    const auto params = busyEcho();
    run (state, [&] (Block& b) { echo.process (b.left.data(), b.right.data(), b.left.data(), b.right.data(), blockSize, params); });
}

void BM_SpaceReverb (benchmark::State& state)
{
    SpaceReverb reverb;
    reverb.prepare (sampleRate);
    auto params = space ((int) state.range (0));
    params.vintage = (int) state.range (1);
    state.SetLabel (SpaceMode::texts[state.range (0)]);
    run (state, [&] (Block& b) { reverb.process (b.left.data(), b.right.data(), b.left.data(), b.right.data(), blockSize, params); });
}

/** An effect asleep: it has played a second of the input, then silence until its tail died away;
    the blocks it is timed on are silence. */
template <typename Process>
void runAsleep (benchmark::State& state, Process&& process)
{
    juce::ScopedNoDenormals noDenormals;
    Block block = noiseBlock (12345u);
    for (int i = 0; i < (int) (sampleRate / blockSize); ++i)
    {
        Block work = block;
        process (work);
    }
    const Block silence;
    for (int i = 0; i < (int) (120.0 * sampleRate / blockSize); ++i)
    {
        Block work = silence;
        process (work);
    }

    for (auto _ : state)
    {
        Block work = silence;
        process (work);
        benchmark::DoNotOptimize (work.left[blockSize - 1]);
    }
    setRealtime (state);
}

void BM_TapeEchoAsleep (benchmark::State& state)
{
    TapeEcho echo;
    echo.prepare (sampleRate, 2.5f);
    auto params = busyEcho();
    params.headMask = 1;
    runAsleep (state, [&] (Block& b) { echo.process (b.left.data(), b.right.data(), b.left.data(), b.right.data(), blockSize, params); });
    if (echo.sleepsThrough (params) == false)
        state.SkipWithError ("the echo did not fall asleep");
}

void BM_SpaceReverbAsleep (benchmark::State& state)
{
    SpaceReverb reverb;
    reverb.prepare (sampleRate);
    auto params = space ((int) state.range (0));
    state.SetLabel (SpaceMode::texts[state.range (0)]);
    runAsleep (state, [&] (Block& b) { reverb.process (b.left.data(), b.right.data(), b.left.data(), b.right.data(), blockSize, params); });
    if (reverb.sleepsThrough (params) == false)
        state.SkipWithError ("the reverb did not fall asleep");
}

void BM_ChorusAsleep (benchmark::State& state)
{
    Chorus chorus;
    chorus.prepare (sampleRate);
    runAsleep (state, [&] (Block& b) { chorus.process (b.left.data(), b.right.data(), blockSize, 1); });
    if (chorus.sleepsThrough (1) == false)
        state.SkipWithError ("the chorus did not fall asleep");
}

void BM_EffectChain (benchmark::State& state)
{
    Drive drive;
    Chorus chorus;
    TapeEcho echo;
    SpaceReverb reverb;
    drive.prepare (sampleRate);
    chorus.prepare (sampleRate);
    echo.prepare (sampleRate, 2.5f);
    reverb.prepare (sampleRate);
    const auto echoParams = busyEcho();
    const auto spaceParams = space ((int) state.range (0));
    state.SetLabel (SpaceMode::texts[state.range (0)]);
    Block echoBus, spaceBus;

    run (state, [&] (Block& dry)
    {
        // The voices feed all three buses; here the sends are fixed shares of the same input.
        for (int i = 0; i < blockSize; ++i)
        {
            echoBus.left[(std::size_t) i] = dry.left[(std::size_t) i] * 0.35f;
            echoBus.right[(std::size_t) i] = dry.right[(std::size_t) i] * 0.35f;
        }
        drive.process (dry.left.data(), dry.right.data(), blockSize, 0.3f);
        chorus.process (dry.left.data(), dry.right.data(), blockSize, 1);
        echo.process (echoBus.left.data(), echoBus.right.data(), echoBus.left.data(), echoBus.right.data(), blockSize, echoParams);
        for (int i = 0; i < blockSize; ++i)
        {
            spaceBus.left[(std::size_t) i] = echoBus.left[(std::size_t) i] * 0.4f + dry.left[(std::size_t) i] * 0.3f;
            spaceBus.right[(std::size_t) i] = echoBus.right[(std::size_t) i] * 0.4f + dry.right[(std::size_t) i] * 0.3f;
        }
        reverb.process (spaceBus.left.data(), spaceBus.right.data(), spaceBus.left.data(), spaceBus.right.data(), blockSize, spaceParams);
        benchmark::DoNotOptimize (spaceBus.left[blockSize - 1]);
    });
}
} // namespace

BENCHMARK (BM_Drive)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Chorus)->DenseRange (1, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_TapeEcho)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SpaceReverb)->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 0, 3 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EffectChain)->DenseRange (0, 5)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_TapeEchoAsleep)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SpaceReverbAsleep)->Arg (2)->Arg (4)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ChorusAsleep)->Unit (benchmark::kMicrosecond);
