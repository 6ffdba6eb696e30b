#include "model/ParameterTable.h"

#include "model/ChordTypes.h"
#include "model/ParameterChoices.h"
#include "model/ParameterLayout.h"

#include <cmath>
#include <cstddef>

namespace
{
/** A choice list from the texts that stand beside its enum. */
template <std::size_t count>
juce::StringArray choiceTexts (const char* const (&texts)[count])
{
    return juce::StringArray (texts, (int) count);
}

// maxValue can be passed because echo feedback runs to 110 percent. The minimum is fixed at 0, so
// the filter envelope, -100 to 100, goes through makeFloat() instead.
ParameterSpec makePercent (const char* id, const char* label, const char* name, float defaultValue,
                           float maxValue = 100.0f)
{
    ParameterSpec s;
    s.id = id;
    s.label = label;
    s.name = name;
    s.kind = ParameterKind::Float;
    s.minValue = 0.0f;
    s.maxValue = maxValue;
    s.defaultValue = defaultValue;
    s.unit = "%";
    return s;
}

// Off by default; the layout and the value text both take anything above 0.5 as on.
ParameterSpec makeBool (const char* id, const char* label, const char* name)
{
    ParameterSpec s;
    s.id = id;
    s.label = label;
    s.name = name;
    s.kind = ParameterKind::Bool;
    s.minValue = 0.0f;
    s.maxValue = 1.0f;
    s.defaultValue = 0.0f;
    return s;
}

ParameterSpec makeChoice (const char* id, const char* label, const char* name, juce::StringArray choices,
                          int defaultIndex)
{
    ParameterSpec s;
    s.id = id;
    s.label = label;
    s.name = name;
    s.kind = ParameterKind::Choice;
    s.minValue = 0.0f;
    // Has to be read before the list is moved away below. Five voicings give a range of 0 to 4.
    s.maxValue = (float) (choices.size() - 1);
    s.defaultValue = (float) defaultIndex;
    s.choices = std::move (choices);
    return s;
}

ParameterSpec makeInt (const char* id, const char* label, const char* name, int minValue, int maxValue,
                       int defaultValue)
{
    ParameterSpec s;
    s.id = id;
    s.label = label;
    s.name = name;
    s.kind = ParameterKind::Int;
    s.minValue = (float) minValue;
    s.maxValue = (float) maxValue;
    s.defaultValue = (float) defaultValue;
    return s;
}

ParameterSpec makeFloat (const char* id, const char* label, const char* name, float minValue, float maxValue,
                         float defaultValue, const char* unit, float step, float skewCentre)
{
    ParameterSpec s;
    s.id = id;
    s.label = label;
    s.name = name;
    s.kind = ParameterKind::Float;
    s.minValue = minValue;
    s.maxValue = maxValue;
    s.defaultValue = defaultValue;
    s.skewCentre = skewCentre;
    s.unit = unit;
    s.step = step;
    return s;
}

std::array<ParameterSpec, parameterCount> buildParameterSpecs()
{
    std::array<ParameterSpec, parameterCount> t;
    int i = 0;
    auto put = [&] (ParameterSpec spec) { t[(size_t) i++] = std::move (spec); };

    put (makeChoice ("chord", "CHORD", "Chord", chordNameList(), 1));
    put (makeChoice ("voicing", "VOICING", "Voicing", { "NATURAL", "CLOSE", "DROP 2", "OPEN", "WIDE" }, 0));
    put (makeInt ("inversion", "INV", "Inversion", 0, 4, 0));
    put (makeInt ("octave", "OCT", "Octave", -2, 2, 0));
    put (makeChoice ("low_root", "LOW ROOT", "Low root", { "OFF", "-1 OCT", "-2 OCT" }, 0));
    put (makeFloat ("strum", "STRUM", "Strum", 0.0f, 120.0f, 0.0f, "ms", 1.0f, 0.0f));
    put (makePercent ("human", "HUMAN", "Humanize", 20.0f));
    put (makeChoice ("play_mode", "PLAY", "Play mode", choiceTexts (PlayMode::texts), PlayMode::poly));
    put (makeFloat ("glide", "GLIDE", "Glide", 0.0f, 2000.0f, 0.0f, "ms", 1.0f, 250.0f));
    put (makePercent ("velocity", "VEL", "Velocity", 60.0f));
    put (makeInt ("root_note", "ROOT", "Sequencer root", 24, 84, 57));
    put (makeChoice ("source", "SOURCE", "Source", choiceTexts (VoiceSource::texts), VoiceSource::analog));
    put (makePercent ("color", "COLOR", "Color", 30.0f));
    put (makePercent ("detune", "DETUNE", "Detune", 30.0f));
    put (makePercent ("noise", "NOISE", "Noise", 0.0f));
    put (makePercent ("drift", "DRIFT", "Drift", 35.0f));
    put (makePercent ("width", "WIDTH", "Width", 60.0f));
    put (makeChoice ("filter_type", "FILTER", "Filter type", choiceTexts (FilterType::texts), FilterType::lp24));
    put (makeFloat ("cutoff", "CUTOFF", "Cutoff", 30.0f, 18000.0f, 1400.0f, "Hz", 1.0f, 1000.0f));
    put (makePercent ("resonance", "RESO", "Resonance", 25.0f));
    put (makeFloat ("env_amount", "ENV", "Filter envelope", -100.0f, 100.0f, 35.0f, "%", 1.0f, 0.0f));
    put (makeFloat ("snap", "SNAP", "Filter decay", 5.0f, 3000.0f, 220.0f, "ms", 1.0f, 300.0f));
    put (makeFloat ("attack", "ATTACK", "Attack", 0.0f, 5000.0f, 2.0f, "ms", 1.0f, 300.0f));
    put (makeFloat ("decay", "DECAY", "Decay", 10.0f, 5000.0f, 450.0f, "ms", 1.0f, 600.0f));
    put (makePercent ("sustain", "SUSTAIN", "Sustain", 35.0f));
    put (makeFloat ("release", "RELEASE", "Release", 5.0f, 10000.0f, 350.0f, "ms", 1.0f, 800.0f));
    put (makePercent ("move", "MOVE", "Move", 0.0f));
    put (makeChoice ("move_rate", "RATE", "Move rate",
                     { "8 BARS", "4 BARS", "2 BARS", "1 BAR", "1/2", "1/4", "1/8", "1/16" }, 2));
    put (makePercent ("drive", "DRIVE", "Drive", 20.0f));
    put (makeChoice ("chorus", "CHORUS", "Chorus", choiceTexts (ChorusMode::texts), ChorusMode::one));
    put (makePercent ("echo_send", "ECHO", "Echo send", 30.0f));
    put (makeChoice ("echo_time", "TIME", "Echo time",
                     { "1/16", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D", "1/2" }, 3));
    put (makeChoice ("echo_heads", "HEADS", "Echo heads", { "1", "2", "3", "1+2", "2+3", "1+3", "1+2+3" }, 0));
    put (makePercent ("echo_feedback", "FEEDBACK", "Echo feedback", 45.0f, 110.0f));
    put (makePercent ("echo_tone", "TONE", "Echo tone", 45.0f));
    put (makePercent ("echo_wow", "WOW", "Echo wow", 35.0f));
    put (makePercent ("echo_width", "WIDTH", "Echo width", 60.0f));
    put (makePercent ("echo_to_space", "> SPACE", "Echo into space", 35.0f));
    put (makePercent ("space_send", "SPACE", "Space send", 30.0f));
    put (makeChoice ("space_mode", "MODE", "Space mode", choiceTexts (SpaceMode::texts), SpaceMode::hall));
    put (makeFloat ("space_decay", "DECAY", "Space decay", 0.3f, 30.0f, 4.5f, "s", 0.1f, 4.0f));
    put (makePercent ("space_size", "SIZE", "Space size", 60.0f));
    put (makeFloat ("space_predelay", "PRE", "Space pre-delay", 0.0f, 250.0f, 20.0f, "ms", 1.0f, 0.0f));
    put (makePercent ("space_tone", "TONE", "Space tone", 45.0f));
    put (makePercent ("space_mod", "MOD", "Space modulation", 50.0f));
    put (makePercent ("pump", "PUMP", "Pump", 0.0f));
    put (makeChoice ("pump_rate", "PUMP RATE", "Pump rate", { "1/4", "1/8", "1/2" }, 0));
    put (makeBool ("seq_on", "SEQ", "Sequencer on"));
    put (makeChoice ("seq_rate", "RATE", "Sequencer rate",
                     { "1/32", "1/16T", "1/16", "1/8T", "1/8", "1/4", "1/2", "1 BAR" }, 2));
    put (makePercent ("swing", "SWING", "Swing", 0.0f));
    put (makeChoice ("seq_trigger", "RUN", "Sequencer runs", choiceTexts (SequencerTrigger::texts), SequencerTrigger::keys));
    put (makeFloat ("volume", "VOLUME", "Volume", -36.0f, 12.0f, 0.0f, "dB", 0.1f, 0.0f));
    put (makeChoice ("filter_character", "CHARACTER", "Filter character", choiceTexts (FilterCharacter::texts), FilterCharacter::ladder));
    put (makeBool ("fat", "FAT", "Fat"));
    put (makeChoice ("space_vintage", "VINTAGE", "Space vintage", choiceTexts (SpaceVintage::texts), SpaceVintage::off));

    jassert (i == parameterCount);
    return t;
}
} // namespace

const std::array<ParameterSpec, parameterCount>& parameterSpecs()
{
    // Function-local static: a concurrent first caller waits for the one build.
    static const auto table = buildParameterSpecs();
    return table;
}

const ParameterSpec& getParameterSpec (int index)
{
    // Checked in debug builds only. The -1 of findParameterIndex() has to be caught before it gets
    // here.
    jassert (index >= 0 && index < parameterCount);
    return parameterSpecs()[(size_t) index];
}

int findParameterIndex (const juce::String& id)
{
    const auto& specs = parameterSpecs();

    for (int i = 0; i < parameterCount; ++i)
        if (id == specs[(size_t) i].id)
            return i;

    return -1;
}

float sanitiseParameterValue (int index, float value)
{
    const auto& spec = getParameterSpec (index);

    // Has to come before the clamp: NaN fails both comparisons in jlimit and would pass through.
    // Infinity also gives the default, so cutoff becomes 1400 and not 18000.
    if (! std::isfinite (value))
        return spec.defaultValue;

    value = juce::jlimit (spec.minValue, spec.maxValue, value);
    // Snaps to the row's step after clamping: a strum of 33.4 with step 1 becomes 33.
    return makeParameterRange (spec).snapToLegalValue (value);
}

// Values are in each row's own units, not normalised to 0..1: cutoff is 1400 and chord is 1.
ParameterValues defaultParameterValues()
{
    ParameterValues values {};
    const auto& specs = parameterSpecs();

    for (int i = 0; i < parameterCount; ++i)
        values[(size_t) i] = specs[(size_t) i].defaultValue;

    return values;
}
