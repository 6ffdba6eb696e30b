#include "kits/DataFolderTestKit.h"

#include "model/ChordTypes.h"
#include "model/ParameterTable.h"
#include "model/Pattern.h"
#include "model/PresetLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
PresetInfo record (const juce::String& category, const juce::String& name)
{
    PresetInfo preset;
    preset.category = category;
    preset.name = name;
    return preset;
}

int chordIndexOf (const char* symbol)
{
    const auto& types = chordTypes();

    for (size_t i = 0; i < types.size(); ++i)
        if (juce::String (types[i].symbol) == symbol)
            return (int) i;

    return -1;
}

float valueOf (const PresetInfo& preset, const char* id)
{
    return preset.values[(size_t) findParameterIndex (id)];
}

juce::var jsonOf (const char* text)
{
    return juce::JSON::parse (juce::String::fromUTF8 (text));
}

// The resource as it lies in the source tree, for checks of what the reader would repair.
juce::File resourceFile()
{
    return juce::File (PLINKWELL_SOURCE_DIR).getChildFile ("resources").getChildFile ("factory_presets.json");
}

/** True when the text names a choice of the parameter exactly as the reader matches it. */
bool namesAChoice (int index, const juce::String& text)
{
    const auto& spec = getParameterSpec (index);

    if (spec.choices.contains (text, true))
        return true;

    return index == ParameterIndex::chord && chordIndexOf (text.toRawUTF8()) >= 0;
}
} // namespace

//==============================================================================
TEST (PresetOrder, SortsByCategoryThenByNameNaturallyIgnoringCase)
{
    EXPECT_EQ (presetCategories(),
               juce::StringArray ({ "Dub Techno", "Deep House", "Minimal", "Techno", "Long Chords", "Chicago", "Other" }));

    // Each row sorts strictly before the next.
    const std::vector<PresetInfo> ascending {
        record ("Dub Techno", "Zinc"),
        record ("Deep House", "Amber"),
        record ("Techno", "pad 2"),
        record ("Techno", "Pad 9"),
        record ("Techno", "Pad 10"),
        record ("Techno", "Pad 10b"),
        record ("Techno", "Pad b"),
        record ("Chicago", "Jack"),
        record ("Other", "Alpha"),
    };

    for (size_t i = 0; i + 1 < ascending.size(); ++i)
    {
        SCOPED_TRACE (ascending[i].name + " / " + ascending[i + 1].name);
        EXPECT_TRUE (presetOrderLess (ascending[i], ascending[i + 1]));
        EXPECT_FALSE (presetOrderLess (ascending[i + 1], ascending[i]));
    }

    EXPECT_FALSE (presetOrderLess (record ("Techno", "Pad"), record ("Techno", "PAD")));
    EXPECT_FALSE (presetOrderLess (record ("Techno", "PAD"), record ("Techno", "Pad")));
}

//==============================================================================
TEST (ParamValueFromJson, ReadsNumbersTextsAndBooleansByKind)
{
    const int triad = chordIndexOf ("");
    ASSERT_GE (triad, 0);

    struct Case
    {
        const char* id;
        juce::var value;
        float expected;
    };

    const std::vector<Case> cases {
        { "chord", "Minor 9", 1.0f },
        { "chord", "mINOR 9", 1.0f },
        { "chord", "  Minor 9 ", 1.0f },
        { "chord", "m9", 1.0f },
        { "chord", "Maj7", 1.0f }, // symbols are case-sensitive: the default
        { "chord", "maj7", (float) chordIndexOf ("maj7") },
        { "chord", "dub m11", (float) chordIndexOf ("dub m11") },
        { "chord", "maj", (float) triad },
        { "chord", "MAJ", (float) triad },
        { "chord", "", (float) triad },
        { "chord", "   ", (float) triad },
        { "chord", 5, 5.0f },
        { "chord", 1000, 41.0f },
        { "seq_on", "TRUE", 1.0f },
        { "seq_on", "on", 1.0f },
        { "seq_on", "1", 0.0f },
        { "seq_on", "yes", 0.0f },
        { "seq_on", 1, 1.0f },
        { "seq_on", true, 1.0f },
        { "seq_on", false, 0.0f },
        { "source", 2, 2.0f },
        { "source", "organ", 2.0f },
        { "source", "TRUMPET", 0.0f },
        { "source", -3, 0.0f },
        { "cutoff", 50000, 18000.0f },
        { "cutoff", "900 Hz", 900.0f },
        { "cutoff", " 900", 900.0f },
        { "cutoff", "Hz 900", 30.0f }, // no leading number reads as 0, then clamps
        { "cutoff", juce::var(), 1400.0f },
        { "cutoff", juce::var (juce::Array<juce::var> { 900 }), 1400.0f },
        { "cutoff", true, 1.0f }, // booleans are taken as they are
        { "cutoff", 1.0e300, 18000.0f },
        { "cutoff", -1.0e300, 30.0f },
        { "cutoff", (juce::int64) 1 << 40, 18000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + juce::JSON::toString (c.value, true));
        const int index = findParameterIndex (c.id);
        ASSERT_GE (index, 0);
        EXPECT_EQ (paramValueFromJson (index, c.value), c.expected);
    }
}

TEST (ParseFactoryPresets, GivesNothingForTextThatHoldsNoPresetArray)
{
    for (const char* text : { "", "not json", "[1, 2]", "{\"presets\": {\"name\": \"A\"}}", "{\"presets\": 3}",
                              "{\"other\": []}", "{\"presets\": [{\"name\": \"A\"}" })
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (parseFactoryPresets (text).empty());
    }
}

TEST (ParseFactoryPresets, RepairsEntriesAndDropsThoseWithoutAName)
{
    const auto presets = parseFactoryPresets (R"({"presets": [
        {"name": "Full", "category": "Techno",
         "params": {"cutoff": 900, "bogus": 3, "CUTOFF": 100, "source": "GLASS", "cutoff": 2000},
         "pattern": {"steps": {"len": 8, "v": [1]}}},
        {"category": "Techno"},
        {"name": "", "category": "Techno"},
        {"name": "Lower case", "category": "dub techno", "pattern": [1, 2]},
        {"name": "No category", "params": "cutoff"},
        7,
        {"name": "Wrong type", "category": 3, "params": {"resonance": "loud", "drive": {}}}
    ]})");

    ASSERT_EQ (presets.size(), 4u);

    const auto& full = presets[0];
    EXPECT_EQ (full.key, "factory:Full");
    EXPECT_EQ (full.name, "Full");
    EXPECT_EQ (full.category, "Techno");
    EXPECT_TRUE (full.isFactory);
    EXPECT_EQ (full.file, juce::File());
    EXPECT_EQ (valueOf (full, "cutoff"), 2000.0f) << "a later member overrides";
    EXPECT_EQ (valueOf (full, "source"), 4.0f);

    auto expectedValues = defaultParameterValues();
    expectedValues[(size_t) ParameterIndex::cutoff] = 2000.0f;
    expectedValues[(size_t) ParameterIndex::source] = 4.0f;
    EXPECT_EQ (full.values, expectedValues) << "unlisted and unknown IDs leave the defaults";

    // A pattern object goes through the pattern reader: lanes it lacks take lane defaults.
    EXPECT_TRUE (patternsEqual (full.pattern, patternFromVar (jsonOf (R"({"steps": {"len": 8, "v": [1]}})"))));
    EXPECT_FALSE (patternsEqual (full.pattern, makePresetDefaultPattern()));

    EXPECT_EQ (presets[1].name, "Lower case");
    EXPECT_EQ (presets[1].category, "Other");
    EXPECT_TRUE (patternsEqual (presets[1].pattern, makePresetDefaultPattern()));

    EXPECT_EQ (presets[2].category, "Other");
    EXPECT_EQ (presets[2].values, defaultParameterValues());
    EXPECT_TRUE (patternsEqual (presets[2].pattern, makePresetDefaultPattern()));

    // A text where a number belongs reads its leading number (none: 0); an object gives the default.
    auto wrongTypeValues = defaultParameterValues();
    wrongTypeValues[(size_t) ParameterIndex::resonance] = sanitiseParameterValue (ParameterIndex::resonance, 0.0f);
    EXPECT_EQ (presets[3].category, "Other");
    EXPECT_EQ (presets[3].values, wrongTypeValues);
}

//==============================================================================
TEST (FactoryPresets, HoldTheShippedNamesInTheirCategoriesInListOrder)
{
    const std::map<juce::String, juce::StringArray> expected {
        { "Dub Techno", { "Breathing Plate", "Chrome Signal", "Cinder Ripple", "Cloudy Subway Plate", "Dirty Lo-Fi Tape",
                          "Drifting Station", "Dusky Delay", "Early Warehouse Tunnel", "Faded Room", "Fading Plate",
                          "Falling Warehouse Harbour", "Golden Ripple", "Light Ripple", "Lost Drift", "Lush Harbour Current",
                          "Mellow Current", "Narrow Ripple", "Ochre Wave", "Round Detroit Plate", "Secret Station",
                          "Silk Wave", "Sober Wave", "Spinning Shelter", "Stark Signal", "Stretched Shelter",
                          "Submerged Plate", "Tape Rooftop Drift", "Vintage Transmission", "Wandering Pressing",
                          "Wooden Current" } },
        { "Deep House", { "Amber Journey", "Analogue Hour", "Bare Memory", "Chrome Terrace", "Dawning Groove",
                          "Early Promise", "Found Feeling", "Hushed Afterhours Glow", "Jade Lounge", "Light Moment",
                          "Lonely Evening", "Plush Garden", "Pulsing Keys", "Quiet Window", "Ringing Midnight Soul",
                          "Sandy Evening", "Secret Moment", "Singing Afterhours Corner", "Stark Groove", "Teal Keys",
                          "Tidal Groove", "Twilight Afterhours Garden", "Velvet Sunrise", "Washed Balcony",
                          "Weightless Story" } },
        { "Minimal", { "Analogue Spark", "Bare Seed", "Drifting Trace", "Early Crumb", "Echoing Crumb", "Elastic Needle",
                       "Floating Crumb", "Folded Seed", "Golden Pebble", "Layered Chip", "Liquid Shard", "Ochre Tick",
                       "Open Click", "Sandy Click", "Shadowed Berlin Shard", "Sharp Pebble", "Silver Basement Shard",
                       "Static Needle", "Twilight Fleck", "Woven Tick" } },
        { "Techno", { "Bleached Circuit", "Blunt Pressure", "Blurred Reactor", "Chrome Factory", "Cinder Furnace",
                      "Clouded Engine", "Drifting Pressure", "Ivory Subway Motor", "Lonely System", "Lush Conveyor",
                      "Narrow Reactor", "Open Pylon", "Sandy Factory", "Slow Pylon", "Wide System" } },
        { "Long Chords", { "Amber Rooftop Glacier", "Brass Expanse", "Crisp Dusk", "Folded Detroit Mirage",
                           "Humming Glacier", "Hushed Nebula", "Jade Sky", "Light Glacier", "Magnetic Expanse",
                           "Mirrored Glacier", "Ringing Field", "Rolling Bloom", "Rubber Aurora", "Sacred Field",
                           "Secret Expanse", "Spinning Cloud", "Stark Lake", "Steel Expanse", "Tilted Sky",
                           "Wistful Glacier" } },
        { "Chicago", { "Amber Berlin Groove", "Ancient Jack", "Bare Basement", "Burnt Block", "Dawning Warehouse Steps",
                       "Drifting Block", "Indigo Groove", "Lonely Jack", "Lost Track", "Nocturnal Groove", "Stormy Juke",
                       "Velvet Track" } },
    };

    std::vector<std::pair<juce::String, juce::String>> expectedList, actualList;

    for (const auto& category : presetCategories())
        if (auto it = expected.find (category); it != expected.end())
            for (const auto& name : it->second)
                expectedList.emplace_back (category, name);

    for (const auto& preset : factoryPresets())
        actualList.emplace_back (preset.category, preset.name);

    EXPECT_EQ (expectedList.size(), 122u);
    EXPECT_EQ (actualList, expectedList);
}

TEST (FactoryPresets, EveryPresetIsAFactoryRecordWithLegalValuesAndPattern)
{
    ASSERT_FALSE (factoryPresets().empty());

    for (const auto& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        EXPECT_EQ (preset.key, "factory:" + preset.name);
        EXPECT_TRUE (preset.isFactory);
        EXPECT_EQ (preset.file, juce::File());
        EXPECT_NE (preset.category, "Other");

        for (int i = 0; i < parameterCount; ++i)
            EXPECT_EQ (preset.values[(size_t) i], sanitiseParameterValue (i, preset.values[(size_t) i]))
                << getParameterSpec (i).id;

        for (int lane = 0; lane < laneCount; ++lane)
        {
            const auto& l = preset.pattern.lanes[(size_t) lane];
            EXPECT_GE (l.len, 1);
            EXPECT_LE (l.len, maxLaneSteps);

            for (auto v : l.v)
                EXPECT_EQ (v, quantizeLaneValue (lane, v)) << laneInfo (lane).id;
        }

        float values[parameterCount] {};
        auto pattern = makeDefaultPattern();
        ASSERT_TRUE (preset.loadValues (values, pattern));
        EXPECT_TRUE (std::equal (std::begin (values), std::end (values), preset.values.begin()));
        EXPECT_TRUE (patternsEqual (pattern, preset.pattern));
    }
}

// The reader repairs bad entries silently (unknown IDs, unknown choice texts, values out of
// range, short lanes), so the shipped text itself is checked for anything it would repair.
TEST (FactoryPresets, ResourceNeedsNoRepairByTheReader)
{
    ASSERT_TRUE (resourceFile().existsAsFile()) << resourceFile().getFullPathName();
    const auto root = juce::JSON::parse (resourceFile().loadFileAsString());
    const auto* entries = root.getProperty ("presets", {}).getArray();
    ASSERT_NE (entries, nullptr);
    EXPECT_EQ (entries->size(), 122);

    for (const auto& entry : *entries)
    {
        const auto name = entry.getProperty ("name", {}).toString();
        SCOPED_TRACE (name);
        EXPECT_TRUE (presetCategories().contains (entry.getProperty ("category", {}).toString()));

        auto* params = entry.getProperty ("params", {}).getDynamicObject();
        ASSERT_NE (params, nullptr);

        for (const auto& member : params->getProperties())
        {
            const auto id = member.name.toString();
            const int index = findParameterIndex (id);
            ASSERT_GE (index, 0) << id;

            if (member.value.isString())
            {
                EXPECT_TRUE (namesAChoice (index, member.value.toString())) << id << " = " << member.value.toString();
            }
            else
            {
                ASSERT_TRUE (member.value.isInt() || member.value.isDouble()) << id;
                // Snapping to a step of 0.1 may move a float by an ulp; anything more is a repair.
                const auto number = (float) (double) member.value;
                const auto& spec = getParameterSpec (index);
                EXPECT_NEAR (sanitiseParameterValue (index, number), number, 1.0e-6f * (spec.maxValue - spec.minValue)) << id;
            }
        }

        const auto pattern = entry.getProperty ("pattern", {});
        ASSERT_TRUE (pattern.isObject());

        for (int lane = 0; lane < laneCount; ++lane)
        {
            const auto laneJson = pattern.getProperty (laneInfo (lane).id, {});
            const auto len = laneJson.getProperty ("len", {});
            const auto* steps = laneJson.getProperty ("v", {}).getArray();
            SCOPED_TRACE (laneInfo (lane).id);

            ASSERT_TRUE (len.isInt());
            EXPECT_GE ((int) len, 1);
            EXPECT_LE ((int) len, maxLaneSteps);
            ASSERT_NE (steps, nullptr);
            ASSERT_EQ (steps->size(), maxLaneSteps);

            for (const auto& step : *steps)
                EXPECT_EQ (quantizeLaneValue (lane, (float) (double) step), (float) (double) step);
        }
    }
}

TEST (FactoryPresets, GoldenRippleIsShippedAsDesigned)
{
    const PresetInfo* golden = nullptr;

    for (const auto& preset : factoryPresets())
        if (preset.key == "factory:Golden Ripple")
            golden = &preset;

    ASSERT_NE (golden, nullptr);
    EXPECT_EQ (golden->category, "Dub Techno");

    const auto params = jsonOf (R"json({
        "source": "KEYS", "color": 16, "detune": 23, "drift": 51, "width": 67, "filter_type": "LP 12",
        "cutoff": 1497, "resonance": 47, "env_amount": 18, "snap": 188, "attack": 2, "decay": 637,
        "sustain": 18, "release": 209, "chord": "m(add9)", "voicing": "WIDE", "human": 13, "strum": 0,
        "echo_send": 39, "echo_time": "1/8", "echo_heads": "1", "echo_feedback": 52, "echo_tone": 36,
        "echo_wow": 49, "echo_width": 62, "echo_to_space": 55, "space_send": 31, "space_mode": "CLOUD",
        "space_decay": 6.3, "space_size": 81, "space_predelay": 12, "space_tone": 40, "space_mod": 49,
        "move": 18, "move_rate": "4 BARS", "chorus": "OFF", "drive": 34, "pump": 18, "seq_on": 1,
        "seq_rate": "1/16", "swing": 14, "volume": 1.7, "filter_character": "VINTAGE"})json");

    auto expected = defaultParameterValues();

    for (const auto& member : params.getDynamicObject()->getProperties())
    {
        const int index = findParameterIndex (member.name.toString());
        ASSERT_GE (index, 0);
        ASSERT_TRUE (member.value.isDouble() || member.value.isInt() || namesAChoice (index, member.value.toString()));
        expected[(size_t) index] = paramValueFromJson (index, member.value);
    }

    for (int i = 0; i < parameterCount; ++i)
        EXPECT_EQ (golden->values[(size_t) i], expected[(size_t) i]) << getParameterSpec (i).id;

    auto pattern = makeDefaultPattern();
    auto setLaneValues = [&pattern] (int lane, int len, std::vector<float> values)
    {
        pattern.lanes[(size_t) lane].len = len;

        for (size_t k = 0; k < (size_t) maxLaneSteps; ++k)
            pattern.lanes[(size_t) lane].v[k] = values[k % values.size()];
    };

    std::vector<float> steps (32, 0.0f);
    for (int k : { 1, 2, 6, 9, 14 })
        steps[(size_t) k] = 1.0f;

    std::vector<float> velocity (32, 104.0f), chance (32, 100.0f), delay (32, 100.0f);
    velocity[1] = 66.0f;
    chance[1] = 50.0f;
    for (int k : { 9, 19, 29 })
        delay[(size_t) k] = 200.0f;

    setLaneValues (LaneIndex::steps, 16, steps);
    setLaneValues (LaneIndex::length, 16, { 0.75f });
    setLaneValues (LaneIndex::note, 1, { 0.0f });
    setLaneValues (LaneIndex::velocity, 16, velocity);
    setLaneValues (LaneIndex::cutoff, 9, { 0, 3, 7, 12, 7, 3, 0, -4, -8 });
    setLaneValues (LaneIndex::delay, 10, delay);
    setLaneValues (LaneIndex::reverb, 5, { 100, 140, 85, 120, 95 });
    setLaneValues (LaneIndex::chance, 16, chance);

    EXPECT_TRUE (patternsEqual (golden->pattern, pattern)) << patternToJson (golden->pattern);
}

//==============================================================================
class ListPresets : public DataFolderTest
{
protected:
    static void touch (const juce::String& relativePath)
    {
        writeBytes (presetsFolder().getChildFile (relativePath), "<PKW_PRESET/>");
    }

    /** The user records of listPresets(), after checking that the factory list comes first. */
    static std::vector<PresetInfo> userRecords()
    {
        const auto all = listPresets();
        const auto& factory = factoryPresets();
        EXPECT_GE (all.size(), factory.size());

        for (size_t i = 0; i < factory.size() && i < all.size(); ++i)
            EXPECT_EQ (all[i].key, factory[i].key);

        return { all.begin() + (std::ptrdiff_t) std::min (factory.size(), all.size()), all.end() };
    }
};

TEST_F (ListPresets, WithoutAPresetsFolderListsTheFactoryPresetsOnly)
{
    EXPECT_TRUE (userRecords().empty());
}

TEST_F (ListPresets, NamesAndFilesUserPresetsByTheirPath)
{
    touch ("Techno/Night Drive.pkwpreset");
    touch ("Loose.pkwpreset");
    touch ("Techno/Old/Deeper.pkwpreset");
    touch ("techno/Lower.pkwpreset");
    touch ("Deep House/A.B.pkwpreset");
    touch ("Minimal/Shout.PKWPRESET");
    touch ("Minimal/.Hidden.pkwpreset");
    touch ("Minimal/notes.txt");
    touch ("Minimal/Pad_temp1a2b.tmp");
    touch ("Minimal/Pad.pkwpreset.bak");

    struct Expected
    {
        const char* key;
        const char* name;
        const char* category;
    };

    const std::vector<Expected> expected {
        { "user:Deep House/A.B.pkwpreset", "A.B", "Deep House" },
        { "user:Minimal/.Hidden.pkwpreset", ".Hidden", "Minimal" },
        { "user:Minimal/Shout.PKWPRESET", "Shout", "Minimal" },
        { "user:Techno/Night Drive.pkwpreset", "Night Drive", "Techno" },
        { "user:Techno/Old/Deeper.pkwpreset", "Deeper", "Other" },
        { "user:Loose.pkwpreset", "Loose", "Other" },
        { "user:techno/Lower.pkwpreset", "Lower", "Other" },
    };

    const auto user = userRecords();
    ASSERT_EQ (user.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].key);
        EXPECT_EQ (user[i].key, expected[i].key);
        EXPECT_EQ (user[i].name, expected[i].name);
        EXPECT_EQ (user[i].category, expected[i].category);
        EXPECT_FALSE (user[i].isFactory);
        EXPECT_EQ (user[i].file, presetsFolder().getChildFile (juce::String (expected[i].key).fromFirstOccurrenceOf (":", false, false)));
        EXPECT_EQ (userPresetKey (user[i].file), expected[i].key); // what a save makes current
        EXPECT_EQ (user[i].values, ParameterValues {});
        EXPECT_TRUE (patternsEqual (user[i].pattern, Pattern {}));
    }
}

TEST_F (ListPresets, SortsUserPresetsAfterAllFactoryPresets)
{
    touch ("Techno/Pad 10.pkwpreset");
    touch ("Techno/pad 2.pkwpreset");
    touch ("Techno/Pad 9.pkwpreset");
    touch ("Dub Techno/Zed.pkwpreset");

    std::vector<juce::String> names;

    for (const auto& preset : userRecords())
        names.push_back (preset.name);

    EXPECT_EQ (names, (std::vector<juce::String> { "Zed", "pad 2", "Pad 9", "Pad 10" }));
}

TEST_F (ListPresets, FinishesOnALinkThatLoopsBackUp)
{
    touch ("Techno/Loop Pad.pkwpreset");
    ASSERT_TRUE (presetsFolder().createSymbolicLink (presetsFolder().getChildFile ("Techno/back"), true));

    // The link may be walked once before the loop is seen; it must not be walked again.
    const auto user = userRecords();
    ASSERT_GE (user.size(), 1u);
    EXPECT_LE (user.size(), 2u);
    EXPECT_TRUE (std::any_of (user.begin(), user.end(),
                              [] (const PresetInfo& p) { return p.key == "user:Techno/Loop Pad.pkwpreset"; }));
}
