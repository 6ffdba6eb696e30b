/*
 * Derives from the parameter table what the host needs: ranges, parameter objects and display
 * texts, plus beat lengths and echo-head masks for choice parameters. createParameterLayout()
 * walks the rows in order and gives Int and Float parameters a callback into
 * formatParameterValue(), so their host texts come from the same code as direct calls. Choice and
 * Bool parameters get no callback and show JUCE's own text. The tempo and head tables hold no
 * labels; each relies on having the same order as the choice list of its row.
 */
#include "model/ParameterLayout.h"

#include "model/ChordTypes.h"

#include <cmath>
#include <iterator>

const char* const noteNames[12] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

// Index 5 is the choice "1+3": bit values 1 and 4 make 5.
const int32_t echoHeadMasks[7] = { 1, 2, 4, 3, 6, 5, 7 };

namespace
{
// Entries in these four tables follow the choice labels, not the lengths: in echoTimeTable 1/8D
// (0.75) comes before 1/4T (2/3). A bar counts as four quarter notes.
constexpr double seqRateTable[] = { 0.125, 1.0 / 6.0, 0.25, 1.0 / 3.0, 0.5, 1.0, 2.0, 4.0 };
constexpr double moveRateTable[] = { 32.0, 16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25 };
constexpr double echoTimeTable[] = { 0.25, 1.0 / 3.0, 0.5, 0.75, 2.0 / 3.0, 1.0, 1.5, 2.0 };
constexpr double pumpRateTable[] = { 1.0, 0.5, 2.0 };

template <typename T, size_t N>
T clampedEntry (const T (&table)[N], int choice) noexcept
{
    return table[juce::jlimit (0, (int) N - 1, choice)];
}

juce::String withDecimals (float value, int decimals)
{
    return juce::String ((double) value, decimals);
}

// Picks the format from the unit text, so a spec's unit must be spelled exactly as tested here;
// any other gets one decimal and no unit.
juce::String formatFloat (const ParameterSpec& spec, float value)
{
    const juce::String unit (spec.unit);

    if (unit == "ms")
    {
        if (value < 1000.0f)
            return juce::String (juce::roundToInt (value)) + " ms";

        // 1500 reads "1.50 s" and 10000 reads "10.0 s".
        return withDecimals (value / 1000.0f, value < 10000.0f ? 2 : 1) + " s";
    }

    if (unit == "Hz")
    {
        if (value < 1000.0f)
            return juce::String (juce::roundToInt (value)) + " Hz";

        return withDecimals (value / 1000.0f, 1) + " kHz";
    }

    if (unit == "s")
        return (value < 10.0f ? withDecimals (value, 1) : juce::String ((double) value)) + " s";

    // The plus sign needs more than 0.05, so 0.04, which rounds to zero, reads "0.0 dB" and not
    // "+0.0 dB".
    if (unit == "dB")
        return (value > 0.05f ? "+" : "") + withDecimals (value, 1) + " dB";

    if (unit == "%")
        return juce::String (juce::roundToInt (value)) + " %";

    return withDecimals (value, 1);
}

juce::String floatParameterText (int index, float value, int /*maximumLength*/)
{
    return formatParameterValue (index, value);
}

juce::String intParameterText (int index, int value, int /*maximumLength*/)
{
    return formatParameterValue (index, (float) value);
}
} // namespace

int32_t echoHeadMask (int choice) noexcept { return clampedEntry (echoHeadMasks, choice); }
double seqRateBeats (int choice) noexcept { return clampedEntry (seqRateTable, choice); }
double moveRateBeats (int choice) noexcept { return clampedEntry (moveRateTable, choice); }
double echoTimeBeats (int choice) noexcept { return clampedEntry (echoTimeTable, choice); }
double pumpRateBeats (int choice) noexcept { return clampedEntry (pumpRateTable, choice); }

// sanitiseParameterValue() snaps with this same range, so a change here also changes the values it
// returns.
juce::NormalisableRange<float> makeParameterRange (const ParameterSpec& spec)
{
    // The skew set below for cutoff, 30 to 18000 with centre 1000: the centre lies at 0.054 of the
    // span, which gives a skew of about 0.237, and 0.054 to that power is 0.5, half the travel.
    juce::NormalisableRange<float> range (spec.minValue, spec.maxValue, spec.step);

    // A centre of 0 means "no centre", even where 0 lies inside the range (volume, env_amount).
    if (spec.kind == ParameterKind::Float && spec.skewCentre != 0.0f && spec.minValue < spec.skewCentre
        && spec.skewCentre < spec.maxValue)
        range.skew = std::log (0.5f) / std::log ((spec.skewCentre - spec.minValue) / (spec.maxValue - spec.minValue));

    return range;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const auto& specs = parameterSpecs();

    for (int index = 0; index < parameterCount; ++index)
    {
        const auto& spec = specs[(size_t) index];
        const juce::ParameterID id { spec.id, spec.versionHint };

        switch (spec.kind)
        {
            case ParameterKind::Int:
                // The callback captures index by value because it is called long after this loop
                // has ended.
                layout.add (std::make_unique<juce::AudioParameterInt> (
                    id, spec.name, juce::roundToInt (spec.minValue), juce::roundToInt (spec.maxValue),
                    juce::roundToInt (spec.defaultValue),
                    juce::AudioParameterIntAttributes().withStringFromValueFunction (
                        [index] (int value, int length) { return intParameterText (index, value, length); })));
                break;

            case ParameterKind::Choice:
                // Without a callback the host shows the choice text itself: "Minor 9" for the
                // chord, where formatParameterValue() gives "m9".
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, spec.name, spec.choices,
                                                                          juce::roundToInt (spec.defaultValue)));
                break;

            case ParameterKind::Bool:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue > 0.5f));
                break;

            case ParameterKind::Float:
            default:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, spec.name, makeParameterRange (spec), spec.defaultValue,
                    juce::AudioParameterFloatAttributes().withLabel (spec.unit).withStringFromValueFunction (
                        [index] (float value, int length) { return floatParameterText (index, value, length); })));
                break;
        }
    }

    return layout;
}

juce::String formatParameterValue (int index, float value)
{
    const auto& spec = getParameterSpec (index);

    switch (spec.kind)
    {
        case ParameterKind::Int:
        {
            const auto n = juce::roundToInt (value);

            if (index == ParameterIndex::rootNote)
                return noteName (n, true);

            if (index == ParameterIndex::octave && n > 0)
                return "+" + juce::String (n);

            return juce::String (n);
        }

        case ParameterKind::Choice:
        {
            const auto i = juce::jmin (juce::jmax (0, juce::roundToInt (value)), spec.choices.size() - 1);

            if (index == ParameterIndex::chord)
            {
                // The major triad has an empty symbol and would show as a blank readout, hence
                // "maj".
                const juce::String symbol (chordTypes()[(size_t) juce::jmin (i, chordTypeCount - 1)].symbol);
                return symbol.isEmpty() ? juce::String ("maj") : symbol;
            }

            return spec.choices[i];
        }

        case ParameterKind::Bool:
            return value > 0.5f ? "ON" : "OFF";

        case ParameterKind::Float:
        default:
            return formatFloat (spec, value);
    }
}

juce::String noteName (int note, bool withOctave)
{
    juce::String name (noteNames[((note % 12) + 12) % 12]);

    // Octaves count from -2: for 57 the division gives 4, so the name is "A2", and 0 reads "C-2".
    if (withOctave)
        name << (note / 12 - 2);

    return name;
}
