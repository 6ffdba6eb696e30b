#include "model/ParameterLayout.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct TextCase
{
    const char* id;
    float value;
    const char* text;
};
} // namespace

TEST (ParameterText, FormatsEveryKindAndUnit)
{
    const TextCase cases[] = {
        { "root_note", 60, "C3" }, { "root_note", 61, "C#3" }, { "root_note", 84, "C5" }, { "root_note", 57, "A2" },
        { "octave", 0, "0" }, { "octave", 1, "+1" }, { "octave", -2, "-2" }, { "inversion", 2.5f, "2" },
        { "chord", 1, "m9" }, { "chord", 18, "maj" }, { "chord", 41, "aug6" }, { "chord", 55, "aug6" },
        { "chord", -3, "m7" }, { "voicing", 2, "DROP 2" }, { "echo_heads", 6, "1+2+3" },
        { "seq_on", 0.5f, "OFF" }, { "seq_on", 0.51f, "ON" },
        { "attack", 2, "2 ms" }, { "attack", 999, "999 ms" }, { "attack", 1000, "1.00 s" },
        { "attack", 5000, "5.00 s" }, { "release", 10000, "10.0 s" }, { "release", 1250, "1.25 s" },
        { "cutoff", 30, "30 Hz" }, { "cutoff", 999, "999 Hz" }, { "cutoff", 1400, "1.4 kHz" }, { "cutoff", 18000, "18.0 kHz" },
        { "space_decay", 0.3f, "0.3 s" }, { "space_decay", 9.9f, "9.9 s" }, { "space_decay", 10, "10 s" },
        { "space_decay", 12.3f, "12.3 s" }, { "space_decay", 30, "30 s" },
        { "volume", 12, "+12.0 dB" }, { "volume", 0.1f, "+0.1 dB" }, { "volume", 0, "0.0 dB" }, { "volume", -36, "-36.0 dB" },
        { "env_amount", -100, "-100 %" }, { "echo_feedback", 110, "110 %" }, { "human", 20, "20 %" },
        { "space_mode", 4, "SHIMMER" }, { "filter_character", 3, "VINTAGE" },
    };

    for (const auto& c : cases)
    {
        const auto index = findParameterIndex (c.id);
        ASSERT_GE (index, 0) << c.id;
        EXPECT_EQ (formatParameterValue (index, c.value), juce::String (c.text)) << c.id << " " << c.value;
    }
}

TEST (ParameterText, NoteNames)
{
    const struct
    {
        int note;
        bool withOctave;
        const char* name;
    } cases[] = {
        { 60, true, "C3" }, { 57, true, "A2" }, { 0, true, "C-2" }, { 127, true, "G8" },
        { 63, false, "Eb" }, { 70, false, "Bb" }, { -1, false, "B" }, { -13, false, "B" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (noteName (c.note, c.withOctave), juce::String (c.name)) << c.note;
}

TEST (TempoTables, ClampTheirIndexes)
{
    EXPECT_DOUBLE_EQ (seqRateBeats (-1), 0.125);
    EXPECT_DOUBLE_EQ (seqRateBeats (1), 1.0 / 6.0);
    EXPECT_DOUBLE_EQ (seqRateBeats (9), 4.0);
    EXPECT_DOUBLE_EQ (pumpRateBeats (5), 2.0);
    EXPECT_DOUBLE_EQ (moveRateBeats (2), 8.0);
    EXPECT_DOUBLE_EQ (echoTimeBeats (3), 0.75);
    EXPECT_DOUBLE_EQ (echoTimeBeats (4), 2.0 / 3.0);
    EXPECT_EQ (echoHeadMask (-4), 1);
    EXPECT_EQ (echoHeadMask (3), 3);
    EXPECT_EQ (echoHeadMask (5), 5);
    EXPECT_EQ (echoHeadMask (60), 7);
}

TEST (ParameterRange, SkewPutsTheCentreMidTravel)
{
    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& spec = getParameterSpec (i);
        const auto range = makeParameterRange (spec);
        SCOPED_TRACE (spec.id);
        EXPECT_EQ (range.interval, spec.step);

        if (spec.skewCentre > 0.0f)
            EXPECT_NEAR (range.convertFrom0to1 (0.5f), spec.skewCentre, spec.skewCentre * 1e-4f);
        else
            EXPECT_EQ (range.skew, 1.0f);
    }
}

TEST (ParameterLayout, HoldsTheTableInOrder)
{
    auto layout = createParameterLayout();

    // The layout is only reachable through a processor; a throwaway one shows what the host gets.
    struct Probe : juce::AudioProcessor
    {
        explicit Probe (juce::AudioProcessorValueTreeState::ParameterLayout l)
            : state (*this, nullptr, "PLINKWELL", std::move (l)) {}
        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
        juce::AudioProcessorValueTreeState state;
    } probe (std::move (layout));

    const auto& params = probe.getParameters();
    ASSERT_EQ (params.size(), parameterCount);

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& spec = getParameterSpec (i);
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (withId, nullptr);
        SCOPED_TRACE (spec.id);
        EXPECT_EQ (withId->getParameterID(), spec.id);
        EXPECT_EQ (withId->getVersionHint(), 1);
        EXPECT_EQ (withId->getName (100), spec.name);
        EXPECT_FLOAT_EQ (withId->convertFrom0to1 (withId->getDefaultValue()), spec.defaultValue);

        switch (spec.kind)
        {
            case ParameterKind::Choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (withId), nullptr); break;
            case ParameterKind::Int: EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (withId), nullptr); break;
            case ParameterKind::Bool: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (withId), nullptr); break;
            case ParameterKind::Float: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (withId), nullptr); break;
        }
    }

    auto* chord = dynamic_cast<juce::AudioParameterChoice*> (params[0]);
    ASSERT_NE (chord, nullptr);
    EXPECT_EQ (chord->choices.size(), 42);
    EXPECT_EQ (chord->getIndex(), 1);
    EXPECT_EQ (chord->getCurrentValueAsText(), "Minor 9") << "the host sees choice names";

    auto* volume = dynamic_cast<juce::AudioParameterFloat*> (params[51]);
    ASSERT_NE (volume, nullptr);
    EXPECT_EQ (volume->range.start, -36.0f);
    EXPECT_EQ (volume->range.end, 12.0f);
    EXPECT_FLOAT_EQ (volume->range.interval, 0.1f);
    EXPECT_EQ (volume->getLabel(), "dB");
    EXPECT_EQ (volume->getCurrentValueAsText(), "0.0 dB");

    auto* root = params[10];
    EXPECT_EQ (root->getText (root->getValue(), 16), "A2") << "int parameters show our text";
    auto* cutoff = params[18];
    EXPECT_EQ (cutoff->getText (cutoff->getValue(), 16), "1.4 kHz");
    auto* seqOn = params[47];
    juce::AudioParameterBool plainBool ({ "x", 1 }, "x", false);
    EXPECT_EQ (seqOn->getText (1.0f, 16), static_cast<juce::AudioProcessorParameter&> (plainBool).getText (1.0f, 16))
        << "bool parameters keep JUCE's own text";
}
