#include "kits/PatternTestKit.h"

#include "model/PatternGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{
constexpr juce::int64 referenceSeed = 12345;

std::vector<int> lengthsOf (const Pattern& p)
{
    std::vector<int> lengths;

    for (const auto& lane : p.lanes)
        lengths.push_back (lane.len);

    return lengths;
}

std::vector<int> stepsOn (const Pattern& p)
{
    std::vector<int> on;

    for (int k = 0; k < maxLaneSteps; ++k)
        if (p.lanes[LaneIndex::steps].v[(size_t) k] > 0.5f)
            on.push_back (k);

    return on;
}

std::vector<float> valuesOf (const Pattern& p, int lane)
{
    const auto& v = p.lanes[(size_t) lane].v;
    return { v.begin(), v.end() };
}

// Consecutive small seeds start JUCE's generator on nearly the same first draws; spreading
// them over the 48-bit state gives loops over seeds a fair sample of every choice.
juce::int64 spreadSeed (juce::int64 i)
{
    return (juce::int64) (((juce::uint64) i * 0x9E3779B97F4A7C15ull) >> 16);
}

Pattern generateFrom (juce::int64 seed, int style, bool minorFlavour, int* rate = nullptr)
{
    juce::Random random (seed);
    return generatePattern (style, random, minorFlavour, rate);
}
} // namespace

TEST (PatternGenerator, ReferenceResultsForSeed12345)
{
    struct Case
    {
        int style;
        int rate;
        std::vector<int> lengths;
        std::vector<int> stepsOn;
    };

    const Case cases[] = {
        { 1, 2, { 16, 16, 32, 16, 16, 16, 16, 16 }, { 0, 3, 6, 10, 13 } },
        { 2, 2, { 16, 7, 7, 5, 5, 6, 3, 16 }, { 1, 10, 14 } },
        { 3, 2, { 16, 16, 16, 3, 16, 5, 16, 16 }, { 0, 3, 6, 9, 12 } },
        { 4, 4, { 8, 8, 32, 16, 32, 16, 16, 16 }, { 0 } },
        { 5, 2, { 16, 16, 32, 16, 16, 16, 16, 16 }, { 0, 3, 6, 8, 11, 14 } },
    };

    for (const auto& c : cases)
    {
        for (bool minor : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "style " << c.style << (minor ? ", minor" : ""));
            int rate = 2;
            const auto p = generateFrom (referenceSeed, c.style, minor, &rate);
            EXPECT_EQ (rate, c.rate);
            EXPECT_EQ (lengthsOf (p), c.lengths);
            EXPECT_EQ (stepsOn (p), c.stepsOn);
        }
    }
}

TEST (PatternGenerator, ReferenceTechnoPatternValueForValue)
{
    const auto p = generateFrom (referenceSeed, 3, false);

    std::vector<float> steps (32, 0.0f);
    for (int k : { 0, 3, 6, 9, 12 })
        steps[(size_t) k] = 1.0f;

    std::vector<float> notes (32, 0.0f);
    notes[15] = 12.0f;

    std::vector<float> cutoff = { -16, -14, -12, -10, -7, -5, -3, -1, 1, 3, 5, 7, 10, 12, 14, 16 };
    cutoff.insert (cutoff.end(), cutoff.begin(), cutoff.end());

    const std::vector<float> expected[laneCount] = {
        steps,
        { 1, 0.5f, 0.75f, 0.5f, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 1, 0.5f, 0.75f, 1, 1, 0.5f,
          0.5f, 0.75f, 0.75f, 0.5f, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1, 1, 0.75f, 0.5f, 0.5f, 0.5f },
        notes,
        { 116, 97, 113, 101, 117, 103, 98, 114, 118, 113, 97, 106, 117, 105, 113, 97,
          113, 90, 88, 93, 111, 112, 113, 116, 116, 100, 111, 90, 115, 90, 97, 99 },
        cutoff,
        { 185, 76, 77, 80, 80, 102, 77, 82, 90, 86, 78, 83, 99, 73, 104, 101,
          74, 88, 89, 103, 95, 72, 91, 92, 87, 104, 82, 101, 85, 82, 89, 80 },
        { 105, 102, 107, 80, 96, 108, 110, 84, 115, 80, 70, 89, 80, 95, 119, 86,
          75, 117, 72, 93, 79, 117, 107, 110, 88, 110, 115, 86, 97, 119, 110, 94 },
        std::vector<float> (32, 100.0f),
    };

    const int lengths[laneCount] = { 16, 16, 16, 3, 16, 5, 16, 16 };

    for (int lane = 0; lane < laneCount; ++lane)
    {
        SCOPED_TRACE (laneInfo (lane).id);
        EXPECT_EQ (p.lanes[(size_t) lane].len, lengths[lane]);
        EXPECT_EQ (valuesOf (p, lane), expected[lane]);
    }
}

TEST (PatternGenerator, ReferenceChicagoNotesFollowTheFlavour)
{
    const auto blocks = [] (float a, float b, float c, float d)
    {
        std::vector<float> v;

        for (float x : { a, b, c, d })
            v.insert (v.end(), 8, x);

        return v;
    };

    EXPECT_EQ (valuesOf (generateFrom (referenceSeed, 5, false), LaneIndex::note), blocks (0, 5, 7, 5));
    EXPECT_EQ (valuesOf (generateFrom (referenceSeed, 5, true), LaneIndex::note), blocks (0, -2, -4, -2));
}

TEST (PatternGenerator, ReferenceDiceStepsAndPolyLengths)
{
    {
        juce::Random random (referenceSeed);
        auto p = makeDefaultPattern();
        diceLane (p, LaneIndex::steps, random, false);
        EXPECT_EQ (stepsOn (p), (std::vector<int> { 0, 2, 4, 7, 10, 18, 20, 22, 23, 26, 30 }));

        juce::Random afterThirtyTwo (referenceSeed);
        for (int i = 0; i < 32; ++i)
            afterThirtyTwo.nextInt();
        EXPECT_EQ (random.getSeed(), afterThirtyTwo.getSeed());
    }

    {
        juce::Random random (referenceSeed);
        auto p = makeDefaultPattern();
        randomizeLaneLengths (p, random);
        EXPECT_EQ (lengthsOf (p), (std::vector<int> { 16, 16, 3, 12, 3, 32, 16, 5 }));

        juce::Random afterEight (referenceSeed);
        for (int i = 0; i < 8; ++i)
            afterEight.nextInt();
        EXPECT_EQ (random.getSeed(), afterEight.getSeed());
    }
}

TEST (PatternGenerator, EveryStyleIsLegalAndRepeatable)
{
    for (int style : { 0, 1, 2, 3, 4, 5 })
    {
        for (bool minor : { false, true })
        {
            for (juce::int64 seed = 1; seed <= 300; ++seed)
            {
                SCOPED_TRACE (testing::Message() << "style " << style << (minor ? ", minor" : "") << ", seed " << seed);
                juce::Random a (spreadSeed (seed));
                juce::Random b (spreadSeed (seed));
                const auto first = generatePattern (style, a, minor, nullptr);
                const auto second = generatePattern (style, b, minor, nullptr);

                ASSERT_TRUE (isLegal (first));
                ASSERT_TRUE (patternsEqual (first, second));
                ASSERT_EQ (a.getSeed(), b.getSeed());
            }
        }
    }
}

TEST (PatternGenerator, ASecondCallContinuesTheSequence)
{
    for (int style = 0; style < 6; ++style)
    {
        SCOPED_TRACE (style);
        juce::Random shared (referenceSeed);
        generatePattern (style, shared, false, nullptr);
        const auto seedBetween = shared.getSeed();
        const auto second = generatePattern (style, shared, false, nullptr);

        juce::Random resumed (seedBetween);
        EXPECT_TRUE (patternsEqual (generatePattern (style, resumed, false, nullptr), second));
        EXPECT_FALSE (patternsEqual (second, generateFrom (referenceSeed, style, false)));
    }
}

TEST (PatternGenerator, UnknownStylesAreChicagoAndOnlyLongChordsAsksForEighths)
{
    for (int style : { 6, -1, 100, -1000 })
    {
        SCOPED_TRACE (style);
        int rate = 0;
        EXPECT_TRUE (patternsEqual (generateFrom (99, style, true, &rate), generateFrom (99, 5, true)));
        EXPECT_EQ (rate, 2);
    }

    for (int style = 0; style < 6; ++style)
    {
        SCOPED_TRACE (style);
        int rate = 2;
        generateFrom (99, style, false, &rate);
        EXPECT_EQ (rate, style == 4 ? 4 : 2);
    }
}

TEST (PatternGenerator, MinimalHitsLieBelowTheGateLength)
{
    const std::set<int> candidates = { 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14 };
    std::set<int> gateLengths;

    for (juce::int64 seed = 1; seed <= 2000; ++seed)
    {
        SCOPED_TRACE (seed);
        const auto p = generateFrom (spreadSeed (seed), 2, false);
        const int gate = p.lanes[LaneIndex::steps].len;
        gateLengths.insert (gate);

        const auto on = stepsOn (p);
        ASSERT_FALSE (on.empty());

        for (int step : on)
        {
            EXPECT_LT (step, gate);
            EXPECT_TRUE (candidates.count (step) == 1);
        }
    }

    EXPECT_EQ (gateLengths, (std::set<int> { 7, 10, 12, 14, 15, 16 }));
}

TEST (PatternGenerator, DubTechnoGhostHitIsTheOnlyChangeToItsGateList)
{
    const std::vector<std::vector<int>> gateLists = {
        { 2, 6, 10, 14 }, { 2, 6, 10, 11, 14 }, { 3, 6, 11, 14 }, { 2, 7, 10, 13 }, { 2, 5, 10, 13 },
        { 6, 14 },        { 2, 6, 9, 14 },      { 2, 6, 10, 13, 15 }, { 3, 7, 10, 14 },
    };

    int withGhost = 0;

    for (juce::int64 seed = 1; seed <= 500; ++seed)
    {
        SCOPED_TRACE (seed);
        const auto p = generateFrom (spreadSeed (seed), 0, true);
        auto on = stepsOn (p);

        std::vector<int> ghosts;

        for (int k = 0; k < maxLaneSteps; ++k)
            if (p.lanes[LaneIndex::chance].v[(size_t) k] != 100.0f)
                ghosts.push_back (k);

        ASSERT_LE (ghosts.size(), 1u);

        if (ghosts.size() == 1)
        {
            ++withGhost;
            const int ghost = ghosts[0];
            EXPECT_TRUE (ghost == 1 || ghost == 5 || ghost == 9 || ghost == 13 || ghost == 15);
            EXPECT_GE (p.lanes[LaneIndex::chance].v[(size_t) ghost], 35.0f);
            EXPECT_LE (p.lanes[LaneIndex::chance].v[(size_t) ghost], 60.0f);
            EXPECT_GE (p.lanes[LaneIndex::velocity].v[(size_t) ghost], 60.0f);
            EXPECT_LE (p.lanes[LaneIndex::velocity].v[(size_t) ghost], 75.0f);

            // The ghost may land on a step that its gate list already holds.
            const auto withoutGhost = [&] (const std::vector<int>& list)
            {
                auto merged = list;
                if (std::find (merged.begin(), merged.end(), ghost) == merged.end())
                    merged.push_back (ghost);
                std::sort (merged.begin(), merged.end());
                return merged == on;
            };
            EXPECT_TRUE (std::any_of (gateLists.begin(), gateLists.end(), withoutGhost));
        }
        else
        {
            const auto same = [&] (std::vector<int> list) { std::sort (list.begin(), list.end()); return list == on; };
            EXPECT_TRUE (std::any_of (gateLists.begin(), gateLists.end(), same));
        }
    }

    EXPECT_GT (withGhost, 100);
    EXPECT_LT (withGhost, 400);
}

TEST (PatternGenerator, TechnoThreeStepGateAndLongChordsTwoHits)
{
    bool sawTechnoThree = false;
    bool sawLongChordsSixteen = false;

    for (juce::int64 seed = 1; seed <= 200 && ! (sawTechnoThree && sawLongChordsSixteen); ++seed)
    {
        SCOPED_TRACE (seed);
        const auto techno = generateFrom (spreadSeed (seed), 3, false);

        if (techno.lanes[LaneIndex::steps].len == 3)
        {
            sawTechnoThree = true;
            EXPECT_EQ (stepsOn (techno), std::vector<int> { 0 });
        }

        const auto longChords = generateFrom (spreadSeed (seed), 4, false);

        if (longChords.lanes[LaneIndex::steps].len == 16)
        {
            sawLongChordsSixteen = true;
            EXPECT_EQ (stepsOn (longChords), (std::vector<int> { 0, 10 }));
            EXPECT_EQ (longChords.lanes[LaneIndex::length].len, 16);

            for (int k = 0; k < maxLaneSteps; ++k)
                EXPECT_EQ (longChords.lanes[LaneIndex::length].v[(size_t) k], k == 10 ? 5.75f : 9.75f) << k;
        }
    }

    EXPECT_TRUE (sawTechnoThree);
    EXPECT_TRUE (sawLongChordsSixteen);
}

TEST (PatternGenerator, FillNoteLaneSharesTheStepsOut)
{
    struct Case
    {
        std::vector<int> progression;
        int count;
        int expectedLength;
        std::vector<float> expectedStart;
    };

    std::vector<float> eightEach;
    for (float x : { 0.0f, 5.0f, 3.0f, -2.0f })
        eightEach.insert (eightEach.end(), 8, x);

    const Case cases[] = {
        { { 0, 5, 3, -2 }, 32, 32, eightEach },
        { { 0, 5, 3, -2 }, 5, 5, { 0, 5, 3, -2, -2 } },
        { { 0, -4 }, 3, 3, { 0, -4, -4 } },
        { { 0, -4 }, 16, 16, { 0, 0, 0, 0, 0, 0, 0, 0, -4, -4, -4, -4, -4, -4, -4, -4 } },
        { { 0, 5, 3, -2 }, 0, 1, { 0 } },
        { { 7, 5, 3, -2 }, 40, 32, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "count " << c.count << ", " << c.progression.size() << " entries");
        auto p = makeDefaultPattern();
        fillLane (p.lanes[LaneIndex::note], 9.0f);
        fillNoteLane (p, c.progression, c.count);

        const auto& lane = p.lanes[LaneIndex::note];
        EXPECT_EQ (lane.len, c.expectedLength);

        for (int k = 0; k < (int) c.expectedStart.size(); ++k)
            EXPECT_EQ (lane.v[(size_t) k], c.expectedStart[(size_t) k]) << k;

        for (int k = c.expectedLength; k < maxLaneSteps; ++k)
            EXPECT_EQ (lane.v[(size_t) k], 0.0f) << k;
    }
}

TEST (PatternGenerator, DiceRewritesOneLaneOnlyAndKeepsItsLength)
{
    for (int lane = 0; lane < laneCount; ++lane)
    {
        for (bool minor : { false, true })
        {
            for (juce::int64 seed = 1; seed <= 200; ++seed)
            {
                SCOPED_TRACE (testing::Message() << laneInfo (lane).id << (minor ? ", minor" : "") << ", seed " << seed);
                juce::Random setup (spreadSeed (seed));
                auto before = generatePattern ((int) (seed % 6), setup, minor, nullptr);
                randomizeLaneLengths (before, setup);

                auto once = before;
                auto twice = before;
                juce::Random a (spreadSeed (seed + 1000));
                juce::Random b (spreadSeed (seed + 1000));
                diceLane (once, lane, a, minor);
                diceLane (twice, lane, b, minor);

                ASSERT_TRUE (isLegal (once));
                ASSERT_TRUE (patternsEqual (once, twice));

                for (int other = 0; other < laneCount; ++other)
                {
                    ASSERT_EQ (once.lanes[(size_t) other].len, before.lanes[(size_t) other].len);

                    if (other != lane)
                    {
                        ASSERT_EQ (once.lanes[(size_t) other].v, before.lanes[(size_t) other].v);
                    }
                }
            }
        }
    }
}

TEST (PatternGenerator, DiceOutsideTheLanesChangesAndDrawsNothing)
{
    const auto before = makePresetDefaultPattern();

    for (int lane : { -1, 8, 1000 })
    {
        SCOPED_TRACE (lane);
        auto p = before;
        juce::Random random (referenceSeed);
        diceLane (p, lane, random, false);
        EXPECT_TRUE (patternsEqual (p, before));
        EXPECT_EQ (random.getSeed(), referenceSeed);
    }
}

TEST (PatternGenerator, DiceValuesStayInEachLanesRecipeRange)
{
    // For each lane, the values a dice may produce at a step.
    const auto inRange = [] (float x, float lo, float hi) { return x >= lo && x <= hi; };
    const std::set<float> diceLengths = { 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f };
    const std::set<float> minorNotes = { 0, -2, -4, -5, 3, 5, 7, -7, 12 };
    const std::set<float> otherNotes = { 0, 2, 5, 7, -3, -5, 4, -7, 12, -1 };

    for (juce::int64 seed = 1; seed <= 300; ++seed)
    {
        for (bool minor : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "seed " << seed << (minor ? ", minor" : ""));
            juce::Random random (spreadSeed (seed));
            auto p = makeDefaultPattern();

            for (int lane = 0; lane < laneCount; ++lane)
                diceLane (p, lane, random, minor);

            const auto& notes = minor ? minorNotes : otherNotes;

            for (int k = 0; k < maxLaneSteps; ++k)
            {
                SCOPED_TRACE (k);
                const auto v = [&] (int lane) { return p.lanes[(size_t) lane].v[(size_t) k]; };

                EXPECT_TRUE (diceLengths.count (v (LaneIndex::length)) == 1);
                EXPECT_TRUE (notes.count (v (LaneIndex::note)) == 1);
                EXPECT_TRUE (k % 4 == 2 ? inRange (v (LaneIndex::velocity), 100, 124) : inRange (v (LaneIndex::velocity), 70, 124));
                EXPECT_TRUE (inRange (v (LaneIndex::cutoff), -20, 20));
                EXPECT_TRUE (v (LaneIndex::delay) == 0 || inRange (v (LaneIndex::delay), 55, 115) || inRange (v (LaneIndex::delay), 175, 200));
                EXPECT_TRUE (inRange (v (LaneIndex::reverb), 60, 140) || inRange (v (LaneIndex::reverb), 170, 200));
                EXPECT_TRUE (v (LaneIndex::chance) == 100 || inRange (v (LaneIndex::chance), 40, 90));
            }
        }
    }
}

TEST (PatternGenerator, DiceStepsFavoursTheOffbeats)
{
    // Hit rates by step class; 4000 patterns give 32000 to 64000 trials per class, so the
    // observed rate lies within 0.02 of the recipe's probability.
    int hits[3] = {};
    int trials[3] = {};
    juce::Random random (7);

    for (int i = 0; i < 4000; ++i)
    {
        auto p = makeDefaultPattern();
        diceLane (p, LaneIndex::steps, random, false);

        for (int k = 0; k < maxLaneSteps; ++k)
        {
            const int cls = (k % 4 == 2) ? 0 : (k % 2 == 1 ? 1 : 2);
            ++trials[cls];
            hits[cls] += p.lanes[LaneIndex::steps].v[(size_t) k] > 0.5f ? 1 : 0;
        }
    }

    EXPECT_NEAR ((double) hits[0] / trials[0], 0.7, 0.02);
    EXPECT_NEAR ((double) hits[1] / trials[1], 0.22, 0.02);
    EXPECT_NEAR ((double) hits[2] / trials[2], 0.15, 0.02);
}

TEST (PatternGenerator, PolyLengthsDrawsFromItsTablesAndKeepsValues)
{
    std::set<int> stepsLengths;
    std::set<int> otherLengths;
    juce::Random random (31337);

    for (int i = 0; i < 1000; ++i)
    {
        auto p = generatePattern (i % 6, random, false, nullptr);
        const auto before = p;
        randomizeLaneLengths (p, random);

        stepsLengths.insert (p.lanes[0].len);

        for (int lane = 1; lane < laneCount; ++lane)
            otherLengths.insert (p.lanes[(size_t) lane].len);

        for (int lane = 0; lane < laneCount; ++lane)
            ASSERT_EQ (p.lanes[(size_t) lane].v, before.lanes[(size_t) lane].v);
    }

    EXPECT_EQ (stepsLengths, (std::set<int> { 7, 8, 12, 14, 15, 16 }));
    EXPECT_EQ (otherLengths, (std::set<int> { 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 16, 32 }));
}
