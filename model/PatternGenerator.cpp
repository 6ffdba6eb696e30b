/*
 * Builds whole patterns for a style, or redraws one lane of an existing pattern. generatePattern
 * starts from the default pattern and hands it to one recipe, which overwrites lane after lane
 * through shared helpers, so a lane the recipe leaves alone keeps its default. diceLane reuses
 * some of these helpers on a single lane and puts its length back afterwards. The random object is
 * passed by reference through all of them, so each draw moves the state that the next helper sees.
 */
#include "model/PatternGenerator.h"

#include <algorithm>
#include <vector>

// The order of every draw below is part of the result: the same random state must always give
// the same pattern, so a draw is never reordered, skipped or added.

namespace
{
/** A short list of step indices or semitone offsets (at most six entries). */
struct ShortList
{
    // How many leading items count. The rest are zero, which would read as step 0 or offset 0, so
    // lists are read through span().
    int count = 0;
    std::array<int, 6> items {};

    // The span points into this object. pickRandom returns a copy, so a span taken from its result
    // lasts only until the end of that full expression; pass it straight to the call that uses it
    // and don't store it.
    std::span<const int> span() const noexcept { return { items.data(), (size_t) count }; }
};

// The order of steps within a row has no effect, as setGateSteps writes each by index. The order
// and number of rows do matter, because the drawn number is the row's position.
constexpr ShortList dubTechnoGates[] = {
    { 4, { 2, 6, 10, 14 } },     { 5, { 2, 6, 10, 14, 11 } }, { 4, { 3, 6, 11, 14 } },
    { 4, { 2, 7, 10, 13 } },     { 4, { 2, 5, 10, 13 } },     { 2, { 6, 14 } },
    { 4, { 2, 6, 9, 14 } },      { 5, { 2, 6, 10, 13, 15 } }, { 4, { 3, 7, 10, 14 } },
};

constexpr ShortList deepHouseGates[] = {
    { 5, { 0, 3, 6, 10, 13 } }, { 4, { 0, 3, 7, 10 } },        { 5, { 2, 5, 8, 12, 14 } },
    { 4, { 0, 6, 8, 14 } },     { 4, { 3, 6, 10, 14 } },       { 6, { 0, 3, 6, 8, 11, 14 } },
    { 4, { 2, 6, 9, 12 } },     { 5, { 0, 3, 6, 9, 12 } },     { 3, { 0, 7, 10 } },
};

constexpr ShortList chicagoGates[] = {
    { 6, { 0, 3, 6, 8, 11, 14 } }, { 6, { 2, 4, 6, 10, 12, 14 } }, { 5, { 0, 3, 6, 10, 12 } },
    { 6, { 1, 3, 6, 9, 11, 14 } }, { 6, { 0, 2, 6, 8, 10, 14 } },
};

// Repeats act as weights: four of the twelve entries are 0, so an even draw stays on the root a
// third of the time. Values go into the note lane unquantised and must therefore be whole numbers
// within -24..24.
constexpr int minorNotePool[] = { 0, 0, 0, 0, -2, -4, -5, 3, 5, 7, -7, 12 };
constexpr int otherNotePool[] = { 0, 0, 0, 0, 2, 5, 7, -3, -5, 4, -7, 12 };

// Each row starts at 0, and fillNoteLane gives its entries equal shares of the lane: over 32
// steps, four entries last 8 steps each and two last 16.
constexpr ShortList minorProgressions[] = {
    { 2, { 0, -2 } },         { 2, { 0, -4 } },         { 2, { 0, 5 } },
    { 2, { 0, 3 } },          { 2, { 0, -5 } },         { 4, { 0, -2, -4, -2 } },
    { 4, { 0, 5, 3, -2 } },   { 4, { 0, 3, 5, 3 } },    { 4, { 0, 0, -2, -4 } },
    { 4, { 0, -4, -2, 0 } },  { 4, { 0, 7, 5, 3 } },    { 4, { 0, -2, 3, -4 } },
};

constexpr ShortList otherProgressions[] = {
    { 2, { 0, 5 } },          { 2, { 0, -3 } },         { 2, { 0, 2 } },
    { 2, { 0, -5 } },         { 4, { 0, 5, 7, 5 } },    { 4, { 0, -3, 5, -5 } },
    { 4, { 0, 2, 5, 2 } },    { 4, { 0, -5, -3, -1 } }, { 4, { 0, 4, 5, 7 } },
    { 4, { 0, 0, 5, -3 } },
};

std::span<const int> notePool (bool minorFlavour) noexcept
{
    if (minorFlavour)
        return minorNotePool;

    return otherNotePool;
}

std::span<const ShortList> noteProgressions (bool minorFlavour) noexcept
{
    if (minorFlavour)
        return minorProgressions;

    return otherProgressions;
}

//==============================================================================
float randomInRange (PatternRandom& random, float a, float b)
{
    const auto range = b - a;
    return a + random.nextFloat() * range;
}

template <typename T>
T pickRandom (PatternRandom& random, std::span<const T> list)
{
    // One draw. The list must not be empty, since there would be no entry to index.
    return list[(size_t) random.nextInt ((int) list.size())];
}

// Lets callers pass a braced list such as { 3, 5, 6 }: T and N are deduced from the braces, which
// the span overload cannot do.
template <typename T, size_t N>
T pickRandom (PatternRandom& random, const T (&list)[N])
{
    return pickRandom (random, std::span<const T> (list));
}

// u x scale + offset in single precision: one draw.
float scaled (PatternRandom& random, float scale, float offset)
{
    // With scale 25 and offset 175, a draw of 0.5 gives 187.5.
    return random.nextFloat() * scale + offset;
}

Lane& laneOf (Pattern& pattern, int lane) noexcept
{
    return pattern.lanes[(size_t) lane];
}

int clampLength (int length) noexcept
{
    return std::clamp (length, 1, maxLaneSteps);
}

// Every one of the 32 values of a lane from one draw each, quantised.
template <typename Draw>
void drawLaneValues (Pattern& pattern, int lane, Draw&& draw)
{
    // Fills all 32 values whatever the lane's len is, so the number of calls to draw doesn't
    // depend on the length, and a lane made longer later already has material.
    for (auto& value : laneOf (pattern, lane).v)
        value = quantizeLaneValue (lane, draw());
}

// The length is stored unclamped, so callers must pass 1..32. Clearing first removes earlier hits.
// Steps are checked against the array size, not against length.
void setGateSteps (Pattern& pattern, int length, std::span<const int> onSteps)
{
    auto& lane = laneOf (pattern, LaneIndex::steps);
    lane.len = length;
    fillLane (lane, 0.0f);

    for (int step : onSteps)
        if (step >= 0 && step < maxLaneSteps)
            lane.v[(size_t) step] = 1.0f;
}

void generateLengthLane (Pattern& pattern, int length, std::span<const float> values, PatternRandom& random)
{
    laneOf (pattern, LaneIndex::length).len = clampLength (length);
    drawLaneValues (pattern, LaneIndex::length, [&] { return pickRandom (random, values); });
}

void generateVelocityLane (Pattern& pattern, int length, float base, float accentMax, PatternRandom& random)
{
    auto& lane = laneOf (pattern, LaneIndex::velocity);
    lane.len = clampLength (length);

    for (int i = 0; i < maxLaneSteps; ++i)
    {
        // The || skips its draw on every fourth step, so steps 0, 4, 8... use two draws fewer in
        // total than an eager test would suggest: one draw each there, two on the other steps, 56
        // for the lane. Evaluating both sides up front would change every later result.
        const bool accent = (i % 4 == 0) || random.nextFloat() < 0.2f;
        const auto value = accent ? randomInRange (random, accentMax - 8.0f, accentMax)
                                  : randomInRange (random, base, base + 18.0f);
        lane.v[(size_t) i] = quantizeLaneValue (LaneIndex::velocity, value);
    }
}

// A random walk: each step moves by up to +-step from the previous clamped position.
void generateWalkLane (Pattern& pattern, int laneIndex, int length, float bound, float step, PatternRandom& random)
{
    auto& lane = laneOf (pattern, laneIndex);
    lane.len = clampLength (length);
    // The walk starts from 0, so the first value lies within one step of the lane's neutral
    // setting.
    float position = 0.0f;

    for (auto& value : lane.v)
    {
        // With step 7, a draw of 0.75 moves by 0.75 * 14 - 7 = 3.5. The position is carried on
        // unrounded and only the stored value is quantised, so rounding errors don't add up.
        // Clamping the position itself lets the walk turn back from the bound at once.
        const auto moved = (random.nextFloat() * (2.0f * step) - step) + position;
        position = std::clamp (moved, -bound, bound);
        value = quantizeLaneValue (laneIndex, position);
    }
}

// Sends scattered around a centre, plus a few loud echo throws at random steps.
void generateDelayLane (Pattern& pattern, int length, float centre, float spread, int throws, PatternRandom& random)
{
    auto& lane = laneOf (pattern, LaneIndex::delay);
    lane.len = clampLength (length);

    for (auto& value : lane.v)
        value = quantizeLaneValue (LaneIndex::delay, (random.nextFloat() * (2.0f * spread) - spread) + centre);

    // Throws come after the scatter because they overwrite it. Two throws may pick the same step,
    // and then the later one stays.
    for (int t = 0; t < throws; ++t)
    {
        // The level is drawn before the step, in separate statements that fix the order. The step
        // is drawn below len, so a throw lands on a step that plays.
        const auto level = quantizeLaneValue (LaneIndex::delay, scaled (random, 25.0f, 175.0f));
        lane.v[(size_t) random.nextInt (lane.len)] = level;
    }
}

void fillRandomProgression (Pattern& pattern, PatternRandom& random, bool minorFlavour, int count)
{
    fillNoteLane (pattern, pickRandom (random, noteProgressions (minorFlavour)).span(), count);
}

//==============================================================================
void generateDubTechno (Pattern& p, PatternRandom& r, bool minorFlavour)
{
    setGateSteps (p, 16, pickRandom (r, dubTechnoGates).span());

    // The second draw happens only when the first comes out false. An odd length makes the note
    // lengths shift against the 16 gate steps: with 3, the combination repeats after 48 steps.
    const int lengthLaneLength = r.nextBool() ? 16 : pickRandom (r, { 3, 5, 6 });
    generateLengthLane (p, lengthLaneLength, std::initializer_list<float> { 0.5f, 0.75f, 0.75f, 1.0f, 1.0f, 1.5f }, r);

    // Otherwise the note lane keeps the default, 16 steps of 0, and the chord doesn't move.
    if (r.nextFloat() < 0.35f)
        fillRandomProgression (p, r, minorFlavour, 32);

    // Accents fall in 104..112 and the other steps in 82..100, as the helper takes the top 8 below
    // the maximum and 18 above the base.
    generateVelocityLane (p, pickRandom (r, { 4, 8, 16 }), 82.0f, 112.0f, r);
    generateWalkLane (p, LaneIndex::cutoff, pickRandom (r, { 3, 5, 7, 9 }), 14.0f, 7.0f, r);
    generateDelayLane (p, pickRandom (r, { 3, 5, 6, 10 }), 100.0f, 15.0f, 1, r);

    laneOf (p, LaneIndex::reverb).len = pickRandom (r, { 5, 7, 12 });
    drawLaneValues (p, LaneIndex::reverb, [&] { return scaled (r, 55.0f, 85.0f); });

    setLane (p, LaneIndex::chance, 16, 100.0f);

    // A ghost hit on an odd step, quieter and less likely.
    if (r.nextBool())
    {
        // Comes last because it overwrites single values of the lanes filled above. The step may
        // already be a hit, such as 13 in { 2, 7, 10, 13 }; then no hit is added, but its chance
        // value drops to somewhere in 35..60.
        const int step = pickRandom (r, { 1, 5, 9, 13, 15 });
        setLaneStep (p, LaneIndex::steps, step, 1.0f);
        setLaneStep (p, LaneIndex::chance, step, scaled (r, 25.0f, 35.0f));
        setLaneStep (p, LaneIndex::velocity, step, scaled (r, 15.0f, 60.0f));
    }
}

void generateDeepHouse (Pattern& p, PatternRandom& r, bool minorFlavour)
{
    setGateSteps (p, 16, pickRandom (r, deepHouseGates).span());
    generateLengthLane (p, 16, std::initializer_list<float> { 1.5f, 2.0f, 2.0f, 2.5f, 3.0f }, r);

    // Drawn in its own statement ahead of the progression pick, which uses the next draw. With 32
    // steps the progression runs over two passes of the 16 gate steps.
    const bool twoBars = r.nextBool();
    fillRandomProgression (p, r, minorFlavour, twoBars ? 32 : 16);

    generateVelocityLane (p, 16, 84.0f, 110.0f, r);
    generateWalkLane (p, LaneIndex::cutoff, 16, 6.0f, 3.0f, r);

    // The number of throws is drawn before the scatter, and each throw then costs two more draws.
    const int throws = r.nextBool() ? 1 : 0;
    generateDelayLane (p, 16, 80.0f, 20.0f, throws, r);

    drawLaneValues (p, LaneIndex::reverb, [&] { return scaled (r, 30.0f, 90.0f); });
}

void generateMinimal (Pattern& p, PatternRandom& r)
{
    const int gateLength = pickRandom (r, { 16, 12, 10, 14, 7, 15 });

    std::vector<int> hits;
    // Gives two to four tries, each of which may fail or repeat an earlier step, so the number of
    // hits can be lower.
    const int tries = r.nextInt (3) + 2;

    for (int i = 0; i < tries; ++i)
    {
        const int candidate = pickRandom (r, { 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14 });

        // A candidate outside a short gate lane is dropped, not redrawn, so the number of draws
        // depends on tries alone. With length 7, candidates 7 to 14 drop out.
        if (candidate < gateLength)
            hits.push_back (candidate);
    }

    // Keeps the pattern from being silent when all tries were dropped. Step 2 fits because the
    // shortest gate length is 7.
    if (hits.empty())
        hits.push_back (2);

    setGateSteps (p, gateLength, hits);

    generateLengthLane (p, pickRandom (r, { 16, 5, 7 }), std::initializer_list<float> { 0.25f, 0.25f, 0.5f, 0.5f, 0.75f }, r);

    auto& notes = laneOf (p, LaneIndex::note);
    notes.len = pickRandom (r, { 3, 5, 7, 16 });

    // Stored without quantising, as the listed offsets are whole numbers within the lane's range.
    for (auto& value : notes.v)
        value = (float) pickRandom (r, { 0, 0, 0, 0, 7, 12, -12, 5 });

    drawLaneValues (p, LaneIndex::velocity, [&] { return scaled (r, 52.0f, 70.0f); });
    // Drawn after the 32 values, unlike the note lane above, where the length comes first.
    // Swapping the two lines would change the result.
    laneOf (p, LaneIndex::velocity).len = pickRandom (r, { 5, 6, 16 });

    generateWalkLane (p, LaneIndex::cutoff, pickRandom (r, { 5, 7, 11 }), 20.0f, 9.0f, r);

    const int throws = r.nextInt (2) + 1;
    generateDelayLane (p, pickRandom (r, { 4, 6, 9 }), 70.0f, 50.0f, throws, r);

    laneOf (p, LaneIndex::reverb).len = r.nextInt (2) == 0 ? 3 : 5;
    drawLaneValues (p, LaneIndex::reverb, [&] { return scaled (r, 110.0f, 50.0f); });

    // Takes one draw for a certain step and a second one for an uncertain step, whose value lies
    // in 55..85.
    drawLaneValues (p, LaneIndex::chance, [&] { return r.nextFloat() < 0.7f ? 100.0f : scaled (r, 30.0f, 55.0f); });
}

void generateTechno (Pattern& p, PatternRandom& r)
{
    // The short gate lanes of 3 and 5 steps loop against the 16-step lanes: with length 3 and a
    // single hit, the chord sounds on every third step.
    switch (r.nextInt (4))
    {
        case 0:  setGateSteps (p, 16, std::initializer_list<int> { 0, 3, 6, 9, 12 }); break;
        case 1:  setGateSteps (p, 3, std::initializer_list<int> { 0 }); break;
        case 2:  setGateSteps (p, 16, std::initializer_list<int> { 2, 3, 6, 10, 11, 14 }); break;
        default: setGateSteps (p, 5, std::initializer_list<int> { 0, 2 }); break;
    }

    generateLengthLane (p, 16, std::initializer_list<float> { 0.5f, 0.5f, 0.75f, 1.0f }, r);

    auto& notes = laneOf (p, LaneIndex::note);
    // The length is needed below to find the last step, so it has to be drawn before the jump is
    // decided.
    notes.len = pickRandom (r, { 7, 16, 32 });
    fillLane (notes, 0.0f);

    // An octave or fifth jump on the note lane's last step.
    if (r.nextBool())
        notes.v[(size_t) (notes.len - 1)] = r.nextBool() ? 12.0f : 7.0f;

    generateVelocityLane (p, pickRandom (r, { 3, 4 }), 88.0f, 118.0f, r);

    if (r.nextBool())
    {
        // A filter ramp from -16 to +16 over one bar, twice.
        auto& cutoff = laneOf (p, LaneIndex::cutoff);
        cutoff.len = 16;

        // Dividing by 15 makes step 15 reach the end exactly: step 0 gives -16, step 8 about 1.07,
        // stored as 1, and step 15 gives 16. This branch makes no draws, while the walk in the
        // other makes 32.
        for (int i = 0; i < maxLaneSteps; ++i)
            cutoff.v[(size_t) i] = quantizeLaneValue (LaneIndex::cutoff, (float) (i % 16) * 32.0f / 15.0f - 16.0f);
    }
    else
    {
        generateWalkLane (p, LaneIndex::cutoff, 7, 16.0f, 8.0f, r);
    }

    generateDelayLane (p, 5, 90.0f, 20.0f, 1, r);
    drawLaneValues (p, LaneIndex::reverb, [&] { return scaled (r, 50.0f, 70.0f); });
}

void generateLongChords (Pattern& p, PatternRandom& r, bool minorFlavour)
{
    auto& lengths = laneOf (p, LaneIndex::length);

    // Each length is a quarter step shorter than the gap to the next hit, counting the wrap to the
    // start: hits 0, 3 and 6 of 8 have gaps 3, 3 and 2, hence 2.75, 2.75 and 1.75. The length lane
    // gets the gate lane's length so that both wrap together. The single overrides must follow
    // setLane, which rewrites the whole lane.
    switch (r.nextInt (4))
    {
        case 0:
            setGateSteps (p, 8, std::initializer_list<int> { 0 });
            setLane (p, LaneIndex::length, 8, 7.75f);
            break;
        case 1:
            setGateSteps (p, 8, std::initializer_list<int> { 0, 4 });
            setLane (p, LaneIndex::length, 8, 3.75f);
            break;
        case 2:
            setGateSteps (p, 8, std::initializer_list<int> { 0, 3, 6 });
            setLane (p, LaneIndex::length, 8, 2.75f);
            lengths.v[6] = 1.75f;
            break;
        default:
            setGateSteps (p, 16, std::initializer_list<int> { 0, 10 });
            setLane (p, LaneIndex::length, 16, 9.75f);
            lengths.v[10] = 5.75f;
            break;
    }

    // Over 32 steps a four-entry progression changes every 8 steps, which is one pass of the
    // 8-step gates or half a pass of the 16-step one.
    fillRandomProgression (p, r, minorFlavour, 32);
    drawLaneValues (p, LaneIndex::velocity, [&] { return scaled (r, 18.0f, 92.0f); });
    generateWalkLane (p, LaneIndex::cutoff, 32, 6.0f, 2.0f, r);
    drawLaneValues (p, LaneIndex::delay, [&] { return scaled (r, 40.0f, 60.0f); });
    drawLaneValues (p, LaneIndex::reverb, [&] { return scaled (r, 50.0f, 110.0f); });
}

void generateChicago (Pattern& p, PatternRandom& r, bool minorFlavour)
{
    setGateSteps (p, 16, pickRandom (r, chicagoGates).span());
    generateLengthLane (p, 16, std::initializer_list<float> { 0.75f, 1.0f, 1.0f, 1.5f }, r);
    fillRandomProgression (p, r, minorFlavour, 32);
    // Accents fall in 112..120, the other steps in 86..104.
    generateVelocityLane (p, 16, 86.0f, 120.0f, r);
    generateWalkLane (p, LaneIndex::cutoff, 16, 8.0f, 4.0f, r);
    drawLaneValues (p, LaneIndex::delay, [&] { return scaled (r, 40.0f, 50.0f); });
    drawLaneValues (p, LaneIndex::reverb, [&] { return scaled (r, 30.0f, 70.0f); });
}

//==============================================================================
void diceSteps (Pattern& p, PatternRandom& r)
{
    auto& lane = laneOf (p, LaneIndex::steps);
    fillLane (lane, 0.0f);

    // Off-beat sixteenths (2, 6, 10, ...) are the likeliest hits, downbeats the rarest.
    for (int i = 0; i < maxLaneSteps; ++i)
    {
        // Over 16 steps, even draws give 4 * 0.7 + 8 * 0.22 + 4 * 0.15 = 5.16 hits on average.
        // Each step costs one draw whether it hits or not.
        const float chance = (i % 4 == 2) ? 0.7f : ((i % 2 == 1) ? 0.22f : 0.15f);
        lane.v[(size_t) i] = r.nextFloat() < chance ? 1.0f : 0.0f;
    }
}

void diceNotes (Pattern& p, PatternRandom& r, bool minorFlavour)
{
    auto& lane = laneOf (p, LaneIndex::note);

    // Half the time the lane gets a progression spread over its current length, with the steps
    // behind it set to 0. Otherwise all 32 steps are drawn from the pool one by one.
    if (r.nextBool())
    {
        fillRandomProgression (p, r, minorFlavour, lane.len);
        return;
    }

    const auto pool = notePool (minorFlavour);

    for (auto& value : lane.v)
        value = (float) pickRandom (r, pool);
}

void diceVelocity (Pattern& p, PatternRandom& r)
{
    auto& lane = laneOf (p, LaneIndex::velocity);

    for (int i = 0; i < maxLaneSteps; ++i)
    {
        // Accents sit on steps 2, 6, 10..., the same steps that diceSteps favours. As in
        // generateVelocityLane, the || saves a draw on those steps, so the draws per step differ.
        const bool accent = (i % 4 == 2) || r.nextFloat() < 0.25f;
        const auto value = accent ? scaled (r, 24.0f, 100.0f) : scaled (r, 28.0f, 70.0f);
        lane.v[(size_t) i] = quantizeLaneValue (LaneIndex::velocity, value);
    }
}

void diceDelay (Pattern& p, PatternRandom& r)
{
    auto& lane = laneOf (p, LaneIndex::delay);
    // Gives one or two throws, drawn ahead of the scatter.
    const int throws = r.nextInt (2) + 1;
    generateDelayLane (p, lane.len, 85.0f, 30.0f, throws, r);

    // Runs after the throws, so it can silence one of them too. All 32 steps take a draw, also
    // those beyond len.
    for (auto& value : lane.v)
        if (r.nextFloat() < 0.15f)
            value = 0.0f;
}

void diceReverb (Pattern& p, PatternRandom& r)
{
    drawLaneValues (p, LaneIndex::reverb, [&]
    {
        // Both draws every step, so a throw does not shift the rest of the sequence.
        const auto a = r.nextFloat();
        const auto b = r.nextFloat();
        return a < 0.15f ? 30.0f * b + 170.0f : 80.0f * b + 60.0f;
    });
}
} // namespace

//==============================================================================
void fillNoteLane (Pattern& pattern, std::span<const int> progression, int count)
{
    // Shared by the recipes and by diceNotes. Offsets are stored as given, without quantising, so
    // they must already be legal note values.
    auto& lane = laneOf (pattern, LaneIndex::note);
    lane.len = clampLength (count);
    fillLane (lane, 0.0f);

    if (progression.empty())
        return;

    const int size = (int) progression.size();
    // At least 1, so that the division below is valid when the progression has more entries than
    // the lane has steps; a lane of 3 then plays just the first three entries of four.
    const int share = std::max (1, lane.len / size);

    // The cap lets the last entry hold any steps left over: 5 steps and 4 entries give a share of
    // 1 and the entries 0, 1, 2, 3, 3.
    for (int i = 0; i < lane.len; ++i)
        lane.v[(size_t) i] = (float) progression[(size_t) std::min (i / share, size - 1)];
}

Pattern generatePattern (int style, PatternRandom& random, bool minorFlavour, int* rate)
{
    // Recipes rely on this start: generateTechno, for example, never writes the chance lane, which
    // stays at 100.
    auto pattern = makeDefaultPattern();
    int styleRate = 2; // seq_rate choice "1/16"

    switch (style)
    {
        case 0:  generateDubTechno (pattern, random, minorFlavour); break;
        case 1:  generateDeepHouse (pattern, random, minorFlavour); break;
        case 2:  generateMinimal (pattern, random); break;
        case 3:  generateTechno (pattern, random); break;
        case 4:  generateLongChords (pattern, random, minorFlavour); styleRate = 4; break; // "1/8"
        // Also catches style numbers outside the list, negative ones included, so a pattern always
        // comes back.
        default: generateChicago (pattern, random, minorFlavour); break;
    }

    // The caller may pass null if it has no use for the rate.
    if (rate != nullptr)
        *rate = styleRate;

    return pattern;
}

void diceLane (Pattern& pattern, int lane, PatternRandom& random, bool minorFlavour)
{
    // Leaves before any draw, so a bad index changes neither the pattern nor the random state.
    if (lane < 0 || lane >= laneCount)
        return;

    // The recipes below write a lane's length as a side effect; DICE keeps the one it found.
    const auto keptLength = laneOf (pattern, lane).len;
    // The recipes get a length within 1..32 to divide and draw by, even if the stored one is not.
    // The stored one is put back as it was.
    const auto currentLength = clampLength (keptLength);

    switch (lane)
    {
        case LaneIndex::steps:
            diceSteps (pattern, random);
            break;
        case LaneIndex::length:
            drawLaneValues (pattern, lane, [&] { return pickRandom (random, { 0.25f, 0.5f, 0.5f, 0.75f, 1.0f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f }); });
            break;
        case LaneIndex::note:
            // diceNotes reads the length from the lane itself, so the clamped value has to be in
            // place before the call.
            laneOf (pattern, lane).len = currentLength;
            diceNotes (pattern, random, minorFlavour);
            break;
        case LaneIndex::velocity:
            diceVelocity (pattern, random);
            break;
        case LaneIndex::cutoff:
            generateWalkLane (pattern, LaneIndex::cutoff, currentLength, 20.0f, 8.0f, random);
            break;
        case LaneIndex::delay:
            laneOf (pattern, lane).len = currentLength;
            diceDelay (pattern, random);
            break;
        case LaneIndex::reverb:
            diceReverb (pattern, random);
            break;
        default:
            // The default case is the chance lane, as all other valid indexes are handled above. A
            // step is certain, or takes a second draw for a value in 40..90.
            drawLaneValues (pattern, lane, [&] { return random.nextFloat() < 0.65f ? 100.0f : scaled (random, 50.0f, 40.0f); });
            break;
    }

    laneOf (pattern, lane).len = keptLength;
}

void randomizeLaneLengths (Pattern& pattern, PatternRandom& random)
{
    // Repeats weight the draw: 16 fills three of these eight entries, but only two of the thirteen
    // below, so the gate lane tends to stay at 16 while the others shift around it.
    static constexpr int stepsLengths[] = { 16, 16, 16, 12, 14, 15, 8, 7 };
    static constexpr int otherLengths[] = { 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 16, 16, 32 };

    laneOf (pattern, LaneIndex::steps).len = pickRandom (random, stepsLengths);

    // Starts at 1 because lane 0, the steps lane, has its own list above. Only lengths change; the
    // 32 values of each lane stay, so steps that come into play again show what they held before.
    for (int i = 1; i < laneCount; ++i)
        laneOf (pattern, i).len = pickRandom (random, otherLengths);
}
