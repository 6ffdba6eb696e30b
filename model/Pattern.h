#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

/** The step sequencer's pattern: eight lanes of up to 32 steps, their value rules and JSON form. */

constexpr int laneCount = 8;
constexpr int maxLaneSteps = 32;

/** Lane indexes, in pattern order. */
namespace LaneIndex
{
enum : int
{
    steps, length, note, velocity, cutoff, delay, reverb, chance
};
} // namespace LaneIndex

/** One lane: its play length and all 32 step values (those beyond len are kept too). */
struct Lane
{
    int32_t len = 16;
    std::array<float, maxLaneSteps> v {};
};

/** Eight lanes in the fixed order steps, length, note, velocity, cutoff, delay, reverb, chance.
    A plain value: no heap memory, so the audio thread may copy it. Default construction gives every
    lane 16 steps of 0, the blank that preset readers fill; playable patterns start from
    makeDefaultPattern(). */
struct Pattern
{
    std::array<Lane, laneCount> lanes {};
};

/** One row of the lane table. */
struct LaneInfo
{
    const char* id = "";
    const char* label = "";
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float defaultValue = 0.0f;
    bool isInteger = true;
    juce::Colour colour;
};

/** The eight lane rows in lane order. */
const std::array<LaneInfo, laneCount>& laneTable();

/** The row of a lane; indexes below 0 give row 0, above 7 row 7. */
const LaneInfo& laneInfo (int lane) noexcept;

/** The legal value of x for a lane: non-finite gives the default, then clamp and round.
    Allocation-free (audio thread). */
float quantizeLaneValue (int lane, float x) noexcept;

/** Every lane 16 steps long at its default value, every step off. */
Pattern makeDefaultPattern() noexcept;

/** The pattern of a preset or state that carries none: steps 2, 6, 10 and 14 on, lengths 0.75. */
Pattern makePresetDefaultPattern() noexcept;

/** All 32 values of the lane set to x as given (no quantising). */
void fillLane (Lane& lane, float x) noexcept;

/** One step set to its quantised value; steps outside 0..31 and lanes outside 0..7 are ignored. */
void setLaneStep (Pattern& pattern, int lane, int step, float x) noexcept;

/** Length clamped to 1..32 and all 32 values set to the quantised x; lanes outside 0..7 are ignored. */
void setLane (Pattern& pattern, int lane, int length, float x) noexcept;

/** DOUBLE: every lane of 16 steps or fewer repeats its steps once and doubles its length. */
void doublePattern (Pattern& pattern) noexcept;

/** True when DOUBLE would change something (some lane has 16 steps or fewer). */
bool canDoublePattern (const Pattern& pattern) noexcept;

/** The longest lane length, at least 1. */
int longestLaneLength (const Pattern& pattern) noexcept;

/** Same lengths and the same 32 values in every lane; a NaN never compares equal. */
bool patternsEqual (const Pattern& a, const Pattern& b) noexcept;

/** The lane's step for a running (possibly negative) step counter: 0..len-1. Audio thread. */
int laneStepIndex (const Pattern& pattern, int lane, int64_t stepCounter) noexcept;

/** The lane's value at a running step counter. Audio thread. */
float laneValueAt (const Pattern& pattern, int lane, int64_t stepCounter) noexcept;

/** Display text of a lane value: "ON"/"OFF", lengths like 0.75 or 2, "+7", "100%". */
juce::String laneValueText (int lane, float value);

/** The pattern as a JSON object: one member per lane id, each { "len", "v" }. */
juce::var patternToVar (const Pattern& pattern);

/** Reads a pattern JSON object; anything malformed falls back to lane defaults. Never fails. */
Pattern patternFromVar (const juce::var& json);

/** The pattern JSON text as stored in states and preset files: one line, a blank after every
    colon and comma, numbers with at most 15 decimals and integral values as 1.0. */
juce::String patternToJson (const Pattern& pattern);

/** Parses pattern JSON text; unparsable or absurdly nested text gives makeDefaultPattern(). */
Pattern patternFromJson (const juce::String& text);
