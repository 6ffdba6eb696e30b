/*
 * Holds the value rules of the lanes and the plain edits on a pattern. The lane table is the base:
 * quantizeLaneValue reads a row's range and default, and setLane and setLaneStep pass their values
 * through it before storing. Reading goes the other way, as laneValueAt lets laneStepIndex wrap a
 * running counter to the lane's own length, so lanes of different lengths shift against each
 * other. laneValueText turns a single value into display text.
 */
#include "model/Pattern.h"

#include <algorithm>
#include <cmath>

const std::array<LaneInfo, laneCount>& laneTable()
{
    // Rows are found by position, so their order must match LaneIndex. The static is built on the
    // first call, and later calls hand out the same object.
    static const std::array<LaneInfo, laneCount> table { {
        { "steps", "STEPS", 0.0f, 1.0f, 0.0f, true, juce::Colour (0xfff5d418) },
        { "length", "LENGTH", 0.25f, 16.0f, 1.0f, false, juce::Colour (0xfff0883e) }, // quarter steps
        { "note", "NOTE", -24.0f, 24.0f, 0.0f, true, juce::Colour (0xff5b9cf0) },
        { "velocity", "VELOCITY", 1.0f, 127.0f, 100.0f, true, juce::Colour (0xffe8edf5) },
        { "cutoff", "CUTOFF", -48.0f, 48.0f, 0.0f, true, juce::Colour (0xff3fd0c9) },
        { "delay", "DELAY", 0.0f, 200.0f, 100.0f, true, juce::Colour (0xff5bd49b) },
        { "reverb", "REVERB", 0.0f, 200.0f, 100.0f, true, juce::Colour (0xffa98bf5) },
        { "chance", "CHANCE", 0.0f, 100.0f, 100.0f, true, juce::Colour (0xff9aa6b8) },
    } };
    return table;
}

const LaneInfo& laneInfo (int lane) noexcept
{
    return laneTable()[(size_t) std::clamp (lane, 0, laneCount - 1)];
}

float quantizeLaneValue (int lane, float x) noexcept
{
    const auto& info = laneInfo (lane);

    // Must come before the clamp: NaN fails both comparisons inside std::clamp and would pass
    // straight through, and an infinity would land on a range end instead of the default.
    if (! std::isfinite (x))
        return info.defaultValue;

    const auto y = std::clamp (x, info.minValue, info.maxValue);

    if (lane == LaneIndex::steps)
        return y > 0.5f ? 1.0f : 0.0f;

    // Rounds to quarter steps: 0.8 becomes 3.2 quarters, rounds to 3 and gives 0.75.
    if (lane == LaneIndex::length)
        return std::clamp (std::round (y * 4.0f) * 0.25f, 0.25f, 16.0f);

    // Adding 0 turns a rounded -0 into +0, so that the JSON text reads 0.0, never -0.0.
    return info.isInteger ? std::round (y) + 0.0f : y;
}

Pattern makeDefaultPattern() noexcept
{
    Pattern pattern;

    for (int i = 0; i < laneCount; ++i)
        setLane (pattern, i, 16, laneInfo (i).defaultValue);

    return pattern;
}

Pattern makePresetDefaultPattern() noexcept
{
    auto pattern = makeDefaultPattern();

    // Runs after the default has switched all steps off, so these are the sole hits.
    for (int step : { 2, 6, 10, 14 })
        setLaneStep (pattern, LaneIndex::steps, step, 1.0f);

    setLane (pattern, LaneIndex::length, 16, 0.75f);
    return pattern;
}

void fillLane (Lane& lane, float x) noexcept
{
    lane.v.fill (x);
}

void setLaneStep (Pattern& pattern, int lane, int step, float x) noexcept
{
    if (lane < 0 || lane >= laneCount || step < 0 || step >= maxLaneSteps)
        return;

    pattern.lanes[(size_t) lane].v[(size_t) step] = quantizeLaneValue (lane, x);
}

void setLane (Pattern& pattern, int lane, int length, float x) noexcept
{
    if (lane < 0 || lane >= laneCount)
        return;

    auto& target = pattern.lanes[(size_t) lane];
    target.len = std::clamp (length, 1, maxLaneSteps);
    // Quantised once, then written beyond len as well, so a lane made longer later shows the same
    // value.
    fillLane (target, quantizeLaneValue (lane, x));
}

void doublePattern (Pattern& pattern) noexcept
{
    for (auto& lane : pattern.lanes)
    {
        // A length below 1 never comes from our own code; leave such a lane alone rather than
        // doubling it into another illegal length.
        if (lane.len < 1 || lane.len * 2 > maxLaneSteps)
            continue;

        // Copies into the kept values behind len, which are overwritten, and needs the old len, so
        // the doubling comes last. A lane of 12 becomes 24, while one of 20 is skipped because 40
        // exceeds 32.
        for (int k = 0; k < lane.len; ++k)
            lane.v[(size_t) (lane.len + k)] = lane.v[(size_t) k];

        lane.len *= 2;
    }
}

bool canDoublePattern (const Pattern& pattern) noexcept
{
    return std::any_of (pattern.lanes.begin(), pattern.lanes.end(),
                        [] (const Lane& lane) { return lane.len <= maxLaneSteps / 2; });
}

int longestLaneLength (const Pattern& pattern) noexcept
{
    int longest = 1;

    for (const auto& lane : pattern.lanes)
        longest = std::max (longest, (int) lane.len);

    return longest;
}

bool patternsEqual (const Pattern& a, const Pattern& b) noexcept
{
    for (int i = 0; i < laneCount; ++i)
    {
        const auto& x = a.lanes[(size_t) i];
        const auto& y = b.lanes[(size_t) i];

        if (x.len != y.len)
            return false;

        // Plain float comparison on purpose: a NaN on either side reads as a change.
        for (int k = 0; k < maxLaneSteps; ++k)
            if (! (x.v[(size_t) k] == y.v[(size_t) k]))
                return false;
    }

    return true;
}

int laneStepIndex (const Pattern& pattern, int lane, int64_t stepCounter) noexcept
{
    if (lane < 0 || lane >= laneCount)
        return 0;

    // The cap at 32 keeps the index inside the value array even if len is too large, and the test
    // below avoids a modulo by zero.
    const int64_t n = std::min ((int64_t) pattern.lanes[(size_t) lane].len, (int64_t) maxLaneSteps);

    if (n < 1)
        return 0;

    // In C++ the remainder of a negative number is negative or zero, hence the second wrap: for n
    // = 16, counter -1 gives -1, then 15.
    return (int) (((stepCounter % n) + n) % n);
}

float laneValueAt (const Pattern& pattern, int lane, int64_t stepCounter) noexcept
{
    if (lane < 0 || lane >= laneCount)
        return 0.0f;

    return pattern.lanes[(size_t) lane].v[(size_t) laneStepIndex (pattern, lane, stepCounter)];
}

namespace
{
// Two decimals, then trailing zeros and a bare point dropped: 0.50 reads 0.5, 2.00 reads 2.
juce::String twoDecimalsTrimmed (float x)
{
    auto text = juce::String (x, 2);

    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text;
}

juce::String lengthText (float x)
{
    // The upper bound keeps the cast to int in range. NaN fails the comparisons and takes the
    // decimal route.
    if (x >= 1.0f && x < 1.0e9f && std::abs (x - std::floor (x)) < 0.0001f)
        return juce::String ((int) std::floor (x));

    return twoDecimalsTrimmed (x);
}
} // namespace

juce::String laneValueText (int lane, float value)
{
    switch (lane)
    {
        case LaneIndex::steps:
            return value > 0.5f ? "ON" : "OFF";

        case LaneIndex::length:
            return lengthText (value);

        case LaneIndex::note:
        case LaneIndex::cutoff:
        {
            const auto n = juce::roundToInt (value);
            // Zero gets no sign, and a negative number brings its own.
            return n > 0 ? "+" + juce::String (n) : juce::String (n);
        }

        case LaneIndex::delay:
        case LaneIndex::reverb:
        case LaneIndex::chance:
            return juce::String (juce::roundToInt (value)) + "%";

        default:
            return juce::String (juce::roundToInt (value));
    }
}
