#include "kits/PatternTestKit.h"

#include "model/Pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
Pattern randomQuantisedPattern (juce::Random& random)
{
    auto p = makeDefaultPattern();

    for (int lane = 0; lane < laneCount; ++lane)
    {
        const auto& info = laneInfo (lane);
        auto& l = p.lanes[(size_t) lane];
        l.len = random.nextInt (maxLaneSteps) + 1;

        // A little beyond the range on both sides, so that clamped ends are common too.
        const float span = info.maxValue - info.minValue;

        for (auto& value : l.v)
            value = quantizeLaneValue (lane, info.minValue - 0.1f * span + random.nextFloat() * 1.2f * span);
    }

    return p;
}

// "id": {"len": n, "v": [values...]} with the first values given and the rest repeated.
std::string laneText (const char* id, int len, std::vector<const char*> first, const char* rest)
{
    std::string text ("\"");
    text.append (id).append ("\": {\"len\": ").append (std::to_string (len)).append (", \"v\": [");

    for (int k = 0; k < maxLaneSteps; ++k)
    {
        if (k > 0)
            text += ", ";

        text += k < (int) first.size() ? first[(size_t) k] : rest;
    }

    return text.append ("]}");
}

juce::String firstStepText (float value)
{
    auto p = makeDefaultPattern();
    p.lanes[0].v[0] = value;
    const auto text = patternToJson (p);
    const juce::String prefix ("{\"steps\": {\"len\": 16, \"v\": [");

    if (! text.startsWith (prefix))
        return "<unexpected start>";

    return text.fromFirstOccurrenceOf (prefix, false, false).upToFirstOccurrenceOf (",", false, false);
}
} // namespace

TEST (PatternJson, WritesTheExactOneLineText)
{
    auto p = makeDefaultPattern();
    p.lanes[LaneIndex::steps].v[0] = 1.0f;
    p.lanes[LaneIndex::length].len = 1;
    p.lanes[LaneIndex::length].v[0] = 0.25f;
    p.lanes[LaneIndex::length].v[1] = 0.5f;
    p.lanes[LaneIndex::length].v[2] = 0.75f;
    p.lanes[LaneIndex::length].v[3] = 1.5f;
    p.lanes[LaneIndex::length].v[4] = 16.0f;
    p.lanes[LaneIndex::length].v[31] = 15.75f;
    p.lanes[LaneIndex::note].len = 32;
    p.lanes[LaneIndex::note].v[0] = -12.0f;
    p.lanes[LaneIndex::note].v[1] = 7.0f;
    p.lanes[LaneIndex::velocity].v[0] = 1.0f;
    p.lanes[LaneIndex::velocity].v[1] = 127.0f;
    p.lanes[LaneIndex::cutoff].v[0] = -48.0f;
    p.lanes[LaneIndex::delay].v[0] = 0.0f;
    p.lanes[LaneIndex::delay].v[1] = 200.0f;

    std::vector<const char*> lengthValues (32, "1.0");
    lengthValues[0] = "0.25";
    lengthValues[1] = "0.5";
    lengthValues[2] = "0.75";
    lengthValues[3] = "1.5";
    lengthValues[4] = "16.0";
    lengthValues[31] = "15.75";

    const std::vector<std::string> lanes = {
        laneText ("steps", 16, { "1.0" }, "0.0"),
        laneText ("length", 1, lengthValues, "1.0"),
        laneText ("note", 32, { "-12.0", "7.0" }, "0.0"),
        laneText ("velocity", 16, { "1.0", "127.0" }, "100.0"),
        laneText ("cutoff", 16, { "-48.0" }, "0.0"),
        laneText ("delay", 16, { "0.0", "200.0" }, "100.0"),
        laneText ("reverb", 16, {}, "100.0"),
        laneText ("chance", 16, {}, "100.0"),
    };

    std::string expected ("{");

    for (size_t i = 0; i < lanes.size(); ++i)
        expected.append (i == 0 ? "" : ", ").append (lanes[i]);

    expected.append ("}");

    const auto text = patternToJson (p);
    EXPECT_EQ (text.toStdString(), expected);
    EXPECT_TRUE (text.startsWith ("{\"steps\": {\"len\": 16, \"v\": [1.0, 0.0, 0.0, "));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
}

TEST (PatternJson, DefaultPatternTextWritesVelocityAs100Point0)
{
    const auto text = patternToJson (makeDefaultPattern());
    EXPECT_TRUE (text.startsWith ("{\"steps\": "));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("\"velocity\": {\"len\": 16, \"v\": [100.0, 100.0, "));
}

TEST (PatternJson, NumbersHaveAtMostFifteenDecimals)
{
    // Values that quantising never makes, but fillLane can store.
    struct Case
    {
        float value;
        const char* text;
    };

    const Case cases[] = {
        { 0.0f, "0.0" },
        { -0.0f, "-0.0" },
        { 3.0f, "3.0" },
        { 0.1f, "0.100000001490116" },  // JUCE 7 alone writes 16 decimals here
        { -0.3f, "-0.300000011920929" },
        { 2.2f, "2.200000047683716" },
        { 1.0e7f, "1.0e7" },
        { 1234567.0f, "1.234567e6" },
        { 123456.5f, "123456.5" },
        { std::numeric_limits<float>::quiet_NaN(), "null" },
        { std::numeric_limits<float>::infinity(), "null" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (firstStepText (c.value), juce::String (c.text));
    }
}

TEST (PatternJson, RandomQuantisedPatternsSurviveTheRoundTrip)
{
    juce::Random random (20240611);

    for (int i = 0; i < 300; ++i)
    {
        SCOPED_TRACE (i);
        const auto p = randomQuantisedPattern (random);
        ASSERT_TRUE (isLegal (p));

        const auto text = patternToJson (p);
        EXPECT_TRUE (patternsEqual (patternFromJson (text), p));
        EXPECT_TRUE (patternsEqual (patternFromVar (juce::JSON::parse (text)), p));
        EXPECT_TRUE (patternsEqual (patternFromVar (patternToVar (p)), p));

        // JUCE's own one-line writer agrees wherever it keeps to 15 decimals, which every
        // quantised value does.
        EXPECT_EQ (text, juce::JSON::toString (patternToVar (p), true, 15));
    }
}

TEST (PatternJson, NonObjectsGiveTheDefaultPatternWithEveryStepOff)
{
    const char* texts[] = {
        "[]", "[{\"steps\": {\"len\": 3}}]", "42", "\"steps\"", "", "not json", "{", "{\"steps\": ",
        "null", "true",
    };

    for (auto* text : texts)
    {
        SCOPED_TRACE (text);
        const auto p = patternFromJson (text);
        EXPECT_TRUE (patternsEqual (p, makeDefaultPattern()));
        EXPECT_FALSE (patternsEqual (p, makePresetDefaultPattern()));
    }

    EXPECT_TRUE (patternsEqual (patternFromVar (juce::var()), makeDefaultPattern()));
    EXPECT_TRUE (patternsEqual (patternFromVar (juce::var (3.5)), makeDefaultPattern()));
    EXPECT_TRUE (patternsEqual (patternFromVar (juce::var ("{}")), makeDefaultPattern()));
}

TEST (PatternJson, MalformedLanesFallBackLaneByLane)
{
    using Check = std::function<void (const Pattern&)>;

    struct Case
    {
        const char* what;
        std::string json;
        Check check;
    };

    const auto lenIs = [] (int lane, int len) -> Check
    {
        return [=] (const Pattern& p) { EXPECT_EQ (p.lanes[(size_t) lane].len, len); };
    };

    const auto isDefault = [] (const Pattern& p) { EXPECT_TRUE (patternsEqual (p, makeDefaultPattern())); };

    const Case cases[] = {
        { "len above 32", R"({"steps": {"len": 40}})", lenIs (0, 32) },
        { "len 0", R"({"steps": {"len": 0}})", lenIs (0, 1) },
        { "len negative", R"({"steps": {"len": -3}})", lenIs (0, 1) },
        { "len truncates", R"({"note": {"len": 7.9}})", lenIs (2, 7) },
        { "len just below 1", R"({"note": {"len": 0.9}})", lenIs (2, 1) },
        { "len as text", R"({"steps": {"len": "12"}})", lenIs (0, 16) },
        { "len as bool", R"({"steps": {"len": true}})", lenIs (0, 16) },
        { "len as object", R"({"steps": {"len": {"a": 1}}})", lenIs (0, 16) },
        { "len null", R"({"steps": {"len": null}})", lenIs (0, 16) },
        { "len int64", R"({"cutoff": {"len": 99999999999}})", lenIs (4, 32) },
        { "len negative int64", R"({"cutoff": {"len": -99999999999}})", lenIs (4, 1) },
        { "len huge double", R"({"cutoff": {"len": 1e300}})", lenIs (4, 32) },
        { "len infinite", R"({"cutoff": {"len": 1e999}})", lenIs (4, 32) },
        { "len minus infinite", R"({"cutoff": {"len": -1e999}})", lenIs (4, 1) },
        { "lane as array", R"({"steps": [1, 1, 1], "note": {"len": 4}})",
          [] (const Pattern& p) { EXPECT_EQ (p.lanes[0].len, 16); EXPECT_EQ (p.lanes[0].v[0], 0.0f); EXPECT_EQ (p.lanes[2].len, 4); } },
        { "lane as number", R"({"velocity": 5})", isDefault },
        { "lane as text", R"({"velocity": "loud"})", isDefault },
        { "no lanes at all", R"({"foo": {"len": 3}, "STEPS": {"len": 3}})", isDefault },
        { "short v", R"({"note": {"len": 3, "v": [5, -7, 30]}})",
          [] (const Pattern& p)
          {
              const float expected[] = { 5, -7, 24 };
              for (int k = 0; k < maxLaneSteps; ++k)
                  EXPECT_EQ (p.lanes[2].v[(size_t) k], k < 3 ? expected[k] : 0.0f) << k;
              EXPECT_EQ (p.lanes[2].len, 3);
          } },
        { "v text item", R"({"velocity": {"v": [50, "abc", 60]}})",
          [] (const Pattern& p) { EXPECT_EQ (p.lanes[3].v[0], 50.0f); EXPECT_EQ (p.lanes[3].v[1], 100.0f); EXPECT_EQ (p.lanes[3].v[2], 60.0f); } },
        { "v null, array and object items", R"({"velocity": {"v": [null, [50], {"x": 50}, 70]}})",
          [] (const Pattern& p) { EXPECT_EQ (p.lanes[3].v[0], 100.0f); EXPECT_EQ (p.lanes[3].v[1], 100.0f); EXPECT_EQ (p.lanes[3].v[2], 100.0f); EXPECT_EQ (p.lanes[3].v[3], 70.0f); } },
        { "v bools", R"({"steps": {"v": [true, false, true]}})",
          [] (const Pattern& p) { EXPECT_EQ (p.lanes[0].v[0], 1.0f); EXPECT_EQ (p.lanes[0].v[1], 0.0f); EXPECT_EQ (p.lanes[0].v[2], 1.0f); } },
        { "v non-finite and beyond float", R"({"velocity": {"v": [1e999, -1e999, 1e300, -1e300, 1e-300, 20]}})",
          [] (const Pattern& p)
          {
              // Beyond float range counts as infinite (the default), not as the end of the range.
              const float expected[] = { 100, 100, 100, 100, 1, 20 };
              for (int k = 0; k < 6; ++k)
                  EXPECT_EQ (p.lanes[3].v[(size_t) k], expected[k]) << k;
          } },
        { "v unquantised values", R"({"length": {"v": [0.3, 99, -1, 0.375]}})",
          [] (const Pattern& p) { EXPECT_EQ (p.lanes[1].v[0], 0.25f); EXPECT_EQ (p.lanes[1].v[1], 16.0f); EXPECT_EQ (p.lanes[1].v[2], 0.25f); EXPECT_EQ (p.lanes[1].v[3], 0.5f); } },
        { "v as object", R"({"delay": {"len": 5, "v": {"0": 10}}})",
          [] (const Pattern& p) { EXPECT_EQ (p.lanes[5].len, 5); EXPECT_EQ (p.lanes[5].v[0], 100.0f); } },
        { "v as text", R"({"delay": {"v": "[1, 2]"}})", isDefault },
        { "nesting within bounds", R"({"steps": {"len": 4, "v": [[[1]], 1]}, "x": [[[[[[[[1]]]]]]]]})",
          [] (const Pattern& p) { EXPECT_EQ (p.lanes[0].len, 4); EXPECT_EQ (p.lanes[0].v[0], 0.0f); EXPECT_EQ (p.lanes[0].v[1], 1.0f); } },
        { "brackets inside strings do not nest",
          std::string (R"({"x": ")") + std::string (100, '[') + R"(\"{{{{{{{{{{{{{{{{{{{{{{{{", "steps": {"len": 5}})",
          lenIs (0, 5) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto p = patternFromJson (juce::String (c.json));
        EXPECT_TRUE (isLegal (p));
        c.check (p);
    }
}

TEST (PatternJson, OversizedInputIsReadSafely)
{
    // A v array far longer than 32 items: the first 32 count.
    std::string longArray ("{\"note\": {\"len\": 32, \"v\": [");

    for (int k = 0; k < 100000; ++k)
        longArray.append (k == 0 ? "" : ", ").append (std::to_string (k % 7));

    longArray.append ("]}}");
    const auto fromLong = patternFromJson (juce::String (longArray));
    ASSERT_TRUE (isLegal (fromLong));

    for (int k = 0; k < maxLaneSteps; ++k)
        EXPECT_EQ (fromLong.lanes[LaneIndex::note].v[(size_t) k], (float) (k % 7));

    // Nesting that would run JUCE's recursive parser out of stack gives the default pattern.
    const auto deepArray = juce::String::repeatedString ("[", 1000000);
    EXPECT_TRUE (patternsEqual (patternFromJson (deepArray), makeDefaultPattern()));

    const auto deepInsideLane = "{\"steps\": {\"len\": 4, \"v\": " + juce::String::repeatedString ("[", 200000)
                                + juce::String::repeatedString ("]", 200000) + "}}";
    EXPECT_TRUE (patternsEqual (patternFromJson (deepInsideLane), makeDefaultPattern()));
}

TEST (PatternJson, NonFiniteValuesInAVarFallBackToDefaults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    auto* lane = new juce::DynamicObject();
    lane->setProperty ("len", nan);
    lane->setProperty ("v", juce::Array<juce::var> { nan, inf, -inf, 120.0 });

    auto* root = new juce::DynamicObject();
    root->setProperty ("velocity", juce::var (lane));

    const auto p = patternFromVar (juce::var (root));
    ASSERT_TRUE (isLegal (p));
    EXPECT_EQ (p.lanes[LaneIndex::velocity].len, 16);
    EXPECT_EQ (p.lanes[LaneIndex::velocity].v[0], 100.0f);
    EXPECT_EQ (p.lanes[LaneIndex::velocity].v[1], 100.0f);
    EXPECT_EQ (p.lanes[LaneIndex::velocity].v[2], 100.0f);
    EXPECT_EQ (p.lanes[LaneIndex::velocity].v[3], 120.0f);

    // A NaN stored without quantising is written as null and read back as the default.
    auto unquantised = makeDefaultPattern();
    unquantised.lanes[LaneIndex::chance].v[5] = std::numeric_limits<float>::quiet_NaN();
    const auto back = patternFromJson (patternToJson (unquantised));
    EXPECT_TRUE (patternsEqual (back, makeDefaultPattern()));
}

TEST (PatternJson, VarHoldsLanesInOrderWithIntegerLengths)
{
    auto p = makeDefaultPattern();
    p.lanes[3].len = 5;
    const auto v = patternToVar (p);
    auto* root = v.getDynamicObject();
    ASSERT_NE (root, nullptr);

    const auto& props = root->getProperties();
    ASSERT_EQ (props.size(), laneCount);

    for (int i = 0; i < laneCount; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (props.getName (i).toString(), juce::String (laneTable()[(size_t) i].id));

        const auto& laneVar = props.getValueAt (i);
        EXPECT_TRUE (laneVar["len"].isInt());
        EXPECT_EQ ((int) laneVar["len"], i == 3 ? 5 : 16);
        ASSERT_TRUE (laneVar["v"].isArray());
        EXPECT_EQ (laneVar["v"].size(), maxLaneSteps);
        EXPECT_TRUE (laneVar["v"][0].isDouble());
    }
}
