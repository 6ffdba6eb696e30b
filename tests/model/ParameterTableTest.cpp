#include "engine/PlinkwellProcessor.h"
#include "model/ParameterTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

TEST (ParameterTable, FindsIdsExactly)
{
    const struct
    {
        const char* id;
        int index;
    } cases[] = {
        { "chord", 0 }, { "space_vintage", 54 }, { "cutoff", 18 }, { "volume", 51 },
        { "Chord", -1 }, { " chord", -1 }, { "chord ", -1 }, { "", -1 }, { "unknown", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (findParameterIndex (c.id), c.index) << '"' << c.id << '"';
}

TEST (ParameterTable, EveryRowKeepsTheInvariantsOfItsKind)
{
    const auto& specs = parameterSpecs();

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& s = specs[(size_t) i];
        SCOPED_TRACE (s.id);
        EXPECT_EQ (findParameterIndex (s.id), i) << "duplicate ID";
        EXPECT_EQ (s.versionHint, 1);
        EXPECT_LT (s.minValue, s.maxValue);
        EXPECT_GE (s.defaultValue, s.minValue);
        EXPECT_LE (s.defaultValue, s.maxValue);
        EXPECT_FLOAT_EQ (sanitiseParameterValue (i, s.defaultValue), s.defaultValue) << "default is not a legal value";

        switch (s.kind)
        {
            case ParameterKind::Choice:
                EXPECT_EQ (s.minValue, 0.0f);
                EXPECT_EQ (s.maxValue, (float) (s.choices.size() - 1));
                EXPECT_STREQ (s.unit, "");
                break;
            case ParameterKind::Bool:
                EXPECT_EQ (s.maxValue, 1.0f);
                EXPECT_TRUE (s.choices.isEmpty());
                break;
            case ParameterKind::Int:
                EXPECT_STREQ (s.unit, "");
                EXPECT_TRUE (s.choices.isEmpty());
                break;
            case ParameterKind::Float:
                EXPECT_STRNE (s.unit, "");
                EXPECT_EQ (s.step, (i == 40 || i == 51) ? 0.1f : 1.0f);
                break;
        }
    }

    EXPECT_EQ (specs[0].choices.size(), 42);
    EXPECT_EQ (specs[0].choices[1], "Minor 9");
    EXPECT_EQ (specs[33].maxValue, 110.0f);
}

TEST (ParameterTable, SanitisingGivesTheNearestLegalValue)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto big = std::numeric_limits<float>::max();

    const struct
    {
        int index;
        float in, out;
    } cases[] = {
        { 18, nan, 1400.0f }, { 18, inf, 1400.0f }, { 18, -inf, 1400.0f }, { 18, 1e9f, 18000.0f },
        { 18, 10.0f, 30.0f }, { 18, 99.6f, 100.0f }, { 18, big, 18000.0f }, { 18, -big, 30.0f },
        { 0, 41.6f, 41.0f }, { 0, 2.5f, 3.0f }, { 0, -7.0f, 0.0f }, { 0, nan, 1.0f },
        { 3, -1.4f, -1.0f }, { 47, 0.7f, 1.0f }, { 47, 0.3f, 0.0f },
        { 40, 0.0f, 0.3f }, { 40, 4.46f, 4.5f }, { 40, 31.0f, 30.0f }, { 40, nan, 4.5f },
        { 51, -0.04f, 0.0f }, { 51, 12.5f, 12.0f }, { 51, -inf, 0.0f },
        { 52, 3.9f, 3.0f }, { 10, 100.0f, 84.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (sanitiseParameterValue (c.index, c.in), c.out) << "index " << c.index << " value " << c.in;
}

TEST (ParameterTable, SanitisedValuesAlwaysLieInRange)
{
    const float probes[] = { -1e30f, -100.0f, -0.5f, 0.0f, 0.05f, 0.5f, 1.0f, 7.7f, 99.9f, 1e30f,
                             std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::lowest() };

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& s = getParameterSpec (i);

        for (auto v : probes)
        {
            const auto out = sanitiseParameterValue (i, v);
            EXPECT_TRUE (std::isfinite (out));
            EXPECT_GE (out, s.minValue) << s.id;
            EXPECT_LE (out, s.maxValue) << s.id;
        }
    }
}

// The designed starting sound, as a host shows it: the text of each parameter's default, and
// what a state that stores no values at all loads (every one of them missing).
TEST (ParameterDefaults, HostShowsEachDefaultAndAStateWithoutValuesLoadsThemAll)
{
    const std::pair<const char*, const char*> defaults[] = {
        { "chord", "Minor 9" }, { "voicing", "NATURAL" }, { "inversion", "0" }, { "octave", "0" },
        { "low_root", "OFF" }, { "strum", "0 ms" }, { "human", "20 %" }, { "play_mode", "POLY" },
        { "glide", "0 ms" }, { "velocity", "60 %" }, { "root_note", "A2" }, { "source", "ANALOG" },
        { "color", "30 %" }, { "detune", "30 %" }, { "noise", "0 %" }, { "drift", "35 %" },
        { "width", "60 %" }, { "filter_type", "LP 24" }, { "cutoff", "1.4 kHz" }, { "resonance", "25 %" },
        { "env_amount", "35 %" }, { "snap", "220 ms" }, { "attack", "2 ms" }, { "decay", "450 ms" },
        { "sustain", "35 %" }, { "release", "350 ms" }, { "move", "0 %" }, { "move_rate", "2 BARS" },
        { "drive", "20 %" }, { "chorus", "I" }, { "echo_send", "30 %" }, { "echo_time", "1/8D" },
        { "echo_heads", "1" }, { "echo_feedback", "45 %" }, { "echo_tone", "45 %" }, { "echo_wow", "35 %" },
        { "echo_width", "60 %" }, { "echo_to_space", "35 %" }, { "space_send", "30 %" },
        { "space_mode", "HALL" }, { "space_decay", "4.5 s" }, { "space_size", "60 %" },
        { "space_predelay", "20 ms" }, { "space_tone", "45 %" }, { "space_mod", "50 %" }, { "pump", "0 %" },
        { "pump_rate", "1/4" }, { "seq_on", "Off" }, { "seq_rate", "1/16" }, { "swing", "0 %" },
        { "seq_trigger", "KEYS" }, { "volume", "0.0 dB" }, { "filter_character", "LADDER" }, { "fat", "Off" },
        { "space_vintage", "OFF" },
    };
    ASSERT_EQ ((int) std::size (defaults), parameterCount);

    // The instrument opens on a factory sound; an empty state takes it back to the defaults.
    PlinkwellProcessor processor;
    juce::MemoryBlock emptyState;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("PLINKWELL"), emptyState);
    processor.setStateInformation (emptyState.getData(), (int) emptyState.getSize());

    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), parameterCount);

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& [id, text] = defaults[i];
        SCOPED_TRACE (id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        ASSERT_EQ (parameter->getParameterID(), id);
        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 1024), text) << "the host's default";
        EXPECT_EQ (parameter->getCurrentValueAsText(), text) << "loaded from a state without values";
    }
}

// CTest runs every test case in its own process, so here the tables really are built by
// these racing threads.
TEST (ParameterTable, ConcurrentFirstUseBuildsOneTable)
{
    constexpr int threadCount = 8;
    std::atomic<int> waiting { threadCount };
    std::vector<const void*> tables (threadCount), chords (threadCount);
    std::vector<std::thread> threads;

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([&, t]
        {
            --waiting;
            while (waiting.load() > 0) {}
            tables[(size_t) t] = &parameterSpecs();
            chords[(size_t) t] = &getParameterSpec (0).choices;
        });

    for (auto& thread : threads)
        thread.join();

    for (int t = 1; t < threadCount; ++t)
    {
        EXPECT_EQ (tables[(size_t) t], tables[0]);
        EXPECT_EQ (chords[(size_t) t], chords[0]);
    }

    EXPECT_EQ (getParameterSpec (0).choices.size(), 42);
    EXPECT_STREQ (getParameterSpec (54).id, "space_vintage");
}
