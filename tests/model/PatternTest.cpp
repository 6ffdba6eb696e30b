#include "model/Pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Each lane gets its own recognisable values so that copies between lanes show up.
Pattern numberedPattern()
{
    auto p = makeDefaultPattern();

    for (int lane = 0; lane < laneCount; ++lane)
        for (int k = 0; k < maxLaneSteps; ++k)
            p.lanes[(size_t) lane].v[(size_t) k] = (float) (lane * 100 + k);

    return p;
}
} // namespace

TEST (Pattern, QuantizeLaneValueClampsRoundsAndReplacesNonFinite)
{
    struct Case
    {
        int lane;
        float x;
        float expected;
    };

    const Case cases[] = {
        { 0, 0.5f, 0.0f },    { 0, 0.51f, 1.0f },   { 0, -3.0f, 0.0f },   { 0, 7.0f, 1.0f },
        { 1, 0.3f, 0.25f },   { 1, 0.375f, 0.5f },  { 1, 20.0f, 16.0f },  { 1, 0.1f, 0.25f },
        { 1, 1.125f, 1.25f }, { 1, 1.1f, 1.0f },    { 1, 15.9f, 16.0f },  { 1, -4.0f, 0.25f },
        { 2, 24.6f, 24.0f },  { 2, -2.5f, -3.0f },  { 2, 2.5f, 3.0f },    { 2, -30.0f, -24.0f },
        { 3, 0.0f, 1.0f },    { 3, 127.6f, 127.0f }, { 3, 99.5f, 100.0f },
        { 4, -60.0f, -48.0f }, { 4, 47.5f, 48.0f },
        { 5, 250.0f, 200.0f }, { 6, -1.0f, 0.0f },  { 7, 150.0f, 100.0f }, { 7, 42.5f, 43.0f },
        // Non-finite input gives the lane default, not a clamped end of the range.
        { 0, notANumber, 0.0f },   { 1, infinity, 1.0f },   { 2, -infinity, 0.0f },
        { 3, notANumber, 100.0f }, { 3, -infinity, 100.0f }, { 5, infinity, 100.0f },
        { 7, notANumber, 100.0f },
        // Out-of-table lanes use the nearest row; a negative lane rounds instead of gating.
        { -1, 0.5f, 1.0f },   { -1, 0.4f, 0.0f },   { 9, 150.0f, 100.0f }, { 9, 42.5f, 43.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "lane " << c.lane << ", x " << c.x);
        EXPECT_EQ (quantizeLaneValue (c.lane, c.x), c.expected);
    }
}

TEST (Pattern, QuantizedZeroIsNeverNegative)
{
    // A -0 would be written to JSON as -0.0.
    for (int lane : { 2, 4, 5, 6, 7 })
    {
        SCOPED_TRACE (lane);
        EXPECT_FALSE (std::signbit (quantizeLaneValue (lane, -0.3f)));
        EXPECT_FALSE (std::signbit (quantizeLaneValue (lane, -0.0f)));
    }
}

TEST (Pattern, LaneInfoClampsItsIndex)
{
    EXPECT_STREQ (laneInfo (-5).id, "steps");
    EXPECT_STREQ (laneInfo (3).id, "velocity");
    EXPECT_STREQ (laneInfo (8).id, "chance");
    EXPECT_STREQ (laneInfo (1000).id, "chance");
}

TEST (Pattern, DefaultPatternsHoldTheLaneDefaults)
{
    const float defaults[laneCount] = { 0, 1, 0, 100, 0, 100, 100, 100 };
    const auto plain = makeDefaultPattern();
    const auto preset = makePresetDefaultPattern();

    for (int lane = 0; lane < laneCount; ++lane)
    {
        SCOPED_TRACE (lane);
        EXPECT_EQ (plain.lanes[(size_t) lane].len, 16);
        EXPECT_EQ (preset.lanes[(size_t) lane].len, 16);

        for (int k = 0; k < maxLaneSteps; ++k)
        {
            EXPECT_EQ (plain.lanes[(size_t) lane].v[(size_t) k], defaults[lane]);

            float presetValue = defaults[lane];

            if (lane == LaneIndex::steps)
                presetValue = (k == 2 || k == 6 || k == 10 || k == 14) ? 1.0f : 0.0f;
            else if (lane == LaneIndex::length)
                presetValue = 0.75f;

            EXPECT_EQ (preset.lanes[(size_t) lane].v[(size_t) k], presetValue) << "step " << k;
        }
    }
}

TEST (Pattern, LaneEditsQuantiseAndIgnoreOutOfRangeIndexes)
{
    auto p = makeDefaultPattern();
    const auto before = p;

    setLaneStep (p, LaneIndex::note, -1, 5.0f);
    setLaneStep (p, LaneIndex::note, 32, 5.0f);
    setLaneStep (p, -1, 0, 5.0f);
    setLaneStep (p, 8, 0, 5.0f);
    setLane (p, 8, 4, 5.0f);
    setLane (p, -1, 4, 5.0f);
    EXPECT_TRUE (patternsEqual (p, before));

    setLaneStep (p, LaneIndex::note, 31, 30.7f);
    EXPECT_EQ (p.lanes[LaneIndex::note].v[31], 24.0f);
    EXPECT_EQ (p.lanes[LaneIndex::note].len, 16);

    setLane (p, LaneIndex::length, 0, 0.6f);
    EXPECT_EQ (p.lanes[LaneIndex::length].len, 1);
    EXPECT_EQ (p.lanes[LaneIndex::length].v[31], 0.5f);

    setLane (p, LaneIndex::velocity, 40, notANumber);
    EXPECT_EQ (p.lanes[LaneIndex::velocity].len, 32);
    EXPECT_EQ (p.lanes[LaneIndex::velocity].v[0], 100.0f);

    // fillLane stores exactly what it is given.
    fillLane (p.lanes[LaneIndex::cutoff], 0.1f);
    EXPECT_EQ (p.lanes[LaneIndex::cutoff].v[17], 0.1f);
}

TEST (Pattern, DoubleRepeatsLanesOfSixteenOrFewer)
{
    auto p = numberedPattern();
    const int lengths[laneCount] = { 16, 17, 1, 32, 8, 5, 3, 12 };

    for (int lane = 0; lane < laneCount; ++lane)
        p.lanes[(size_t) lane].len = lengths[lane];

    const auto before = p;
    ASSERT_TRUE (canDoublePattern (p));
    doublePattern (p);

    for (int lane = 0; lane < laneCount; ++lane)
    {
        SCOPED_TRACE (lane);
        const auto& was = before.lanes[(size_t) lane];
        const auto& now = p.lanes[(size_t) lane];
        const int n = lengths[lane];

        if (n > 16)
        {
            EXPECT_EQ (now.len, n);
            EXPECT_EQ (now.v, was.v);
            continue;
        }

        EXPECT_EQ (now.len, 2 * n);

        for (int k = 0; k < maxLaneSteps; ++k)
        {
            const float expected = (k >= n && k < 2 * n) ? was.v[(size_t) (k - n)] : was.v[(size_t) k];
            EXPECT_EQ (now.v[(size_t) k], expected) << "step " << k;
        }
    }
}

TEST (Pattern, CanDoubleOnlyWhileSomeLaneHasSixteenStepsOrFewer)
{
    auto p = makeDefaultPattern();

    for (auto& lane : p.lanes)
        lane.len = 17;

    EXPECT_FALSE (canDoublePattern (p));
    doublePattern (p);
    EXPECT_EQ (p.lanes[0].len, 17);

    p.lanes[6].len = 16;
    EXPECT_TRUE (canDoublePattern (p));
    doublePattern (p);
    EXPECT_EQ (p.lanes[6].len, 32);
    EXPECT_FALSE (canDoublePattern (p));
}

TEST (Pattern, LongestLaneLengthIsAtLeastOne)
{
    auto p = makeDefaultPattern();
    EXPECT_EQ (longestLaneLength (p), 16);

    p.lanes[5].len = 29;
    EXPECT_EQ (longestLaneLength (p), 29);

    for (auto& lane : p.lanes)
        lane.len = 0;

    EXPECT_EQ (longestLaneLength (p), 1);
}

TEST (Pattern, EqualityComparesLengthsAndAllThirtyTwoValues)
{
    const auto base = numberedPattern();

    auto differentLength = base;
    differentLength.lanes[7].len = 15;

    auto differentHiddenValue = base; // beyond len, still part of the pattern
    differentHiddenValue.lanes[2].v[31] += 1.0f;

    auto nanBoth = base;
    nanBoth.lanes[4].v[3] = notANumber;

    auto signedZeroA = base;
    auto signedZeroB = base;
    signedZeroA.lanes[2].v[0] = 0.0f;
    signedZeroB.lanes[2].v[0] = -0.0f;

    EXPECT_TRUE (patternsEqual (base, base));
    EXPECT_TRUE (patternsEqual (base, Pattern (base)));
    EXPECT_FALSE (patternsEqual (base, differentLength));
    EXPECT_FALSE (patternsEqual (base, differentHiddenValue));
    EXPECT_FALSE (patternsEqual (nanBoth, nanBoth));
    EXPECT_FALSE (patternsEqual (base, nanBoth));
    EXPECT_TRUE (patternsEqual (signedZeroA, signedZeroB));
}

TEST (Pattern, StepLookupWrapsEachLaneOnItsOwnLength)
{
    struct Case
    {
        int len;
        int64_t counter;
        int expected;
    };

    const Case cases[] = {
        { 5, -1, 4 },  { 5, 0, 0 },   { 5, 4, 4 },   { 5, 5, 0 },    { 5, 12, 2 },
        { 0, 7, 0 },   { -4, 7, 0 },  { 1, -99, 0 }, { 32, 33, 1 },  { 40, 33, 1 },
        { 7, std::numeric_limits<int64_t>::min(), (int) (((std::numeric_limits<int64_t>::min() % 7) + 7) % 7) },
        { 7, std::numeric_limits<int64_t>::max(), (int) (std::numeric_limits<int64_t>::max() % 7) },
    };

    auto p = numberedPattern();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "len " << c.len << ", counter " << c.counter);
        p.lanes[LaneIndex::cutoff].len = c.len;
        EXPECT_EQ (laneStepIndex (p, LaneIndex::cutoff, c.counter), c.expected);
        EXPECT_EQ (laneValueAt (p, LaneIndex::cutoff, c.counter), (float) (400 + c.expected));
    }
}

TEST (Pattern, LaneValueText)
{
    struct Case
    {
        int lane;
        float value;
        const char* text;
    };

    const Case cases[] = {
        { 0, 1.0f, "ON" },     { 0, 0.5f, "OFF" },    { 0, 0.0f, "OFF" },
        { 1, 10.0f, "10" },    { 1, 0.5f, "0.5" },    { 1, 0.25f, "0.25" },  { 1, 0.75f, "0.75" },
        { 1, 1.5f, "1.5" },    { 1, 16.0f, "16" },    { 1, 1.25f, "1.25" },  { 1, 2.5f, "2.5" },
        { 1, 1.0f, "1" },      { 1, 3.00005f, "3" },
        { 2, 0.0f, "0" },      { 2, 5.0f, "+5" },     { 2, -12.0f, "-12" },  { 2, 7.0f, "+7" },
        { 4, 48.0f, "+48" },   { 4, -3.0f, "-3" },
        { 3, 100.0f, "100" },  { 3, 1.0f, "1" },
        { 5, 100.0f, "100%" }, { 6, 150.0f, "150%" }, { 7, 0.0f, "0%" },
        { -1, 42.0f, "42" },   { 8, 150.0f, "150" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "lane " << c.lane << ", value " << c.value);
        EXPECT_EQ (laneValueText (c.lane, c.value), juce::String (c.text));
    }
}
