#include "kits/DataFolderTestKit.h"

#include "model/ParameterTable.h"
#include "model/Pattern.h"
#include "model/PresetLibrary.h"
#include "model/UserPresetFile.h"
#include "model/Version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

/** A legal value of every parameter, most of them away from the default. */
ParameterValues spreadValues()
{
    ParameterValues values {};

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& spec = getParameterSpec (i);
        const float fraction = (float) ((i * 7) % 10) / 10.0f + 0.05f;
        values[(size_t) i] = sanitiseParameterValue (i, spec.minValue + fraction * (spec.maxValue - spec.minValue));
    }

    return values;
}

Pattern spreadPattern()
{
    auto pattern = makeDefaultPattern();

    for (int lane = 0; lane < laneCount; ++lane)
    {
        const auto& info = laneInfo (lane);
        pattern.lanes[(size_t) lane].len = 1 + (lane * 5) % maxLaneSteps;

        for (int step = 0; step < maxLaneSteps; ++step)
            setLaneStep (pattern, lane, step,
                         info.minValue + (info.maxValue - info.minValue) * (float) ((step * 3 + lane) % 11) / 10.0f);
    }

    return pattern;
}

/** A PKW_PRESET document around the given children, as version 1.0.2 wrote them: without a
    format version unless one is given. */
std::string presetDocument (const std::string& children, const std::string& tag = "PKW_PRESET",
                            const std::string& moreAttributes = "")
{
    return declaration + "<" + tag + " name=\"Hand\" category=\"Techno\" version=\"1.0.2\"" + moreAttributes + ">\r\n"
         + children + "</" + tag + ">\r\n";
}

std::string deepDocument (int depth, const std::string& open, const std::string& close)
{
    std::string text = "<PKW_PRESET>";

    for (int i = 0; i < depth; ++i)
        text += open;

    for (int i = 0; i < depth; ++i)
        text += close;

    return text + "</PKW_PRESET>";
}

void expectSameValues (const ParameterValues& actual, const ParameterValues& expected)
{
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_EQ (actual[(size_t) i], expected[(size_t) i]) << getParameterSpec (i).id;
}

PresetInfo userRecordFor (const juce::File& file)
{
    PresetInfo preset;
    preset.isFactory = false;
    preset.file = file;
    return preset;
}

constexpr float untouched = -12345.0f;

Pattern untouchedPattern()
{
    auto pattern = makeDefaultPattern();
    pattern.lanes[0].len = 3;
    return pattern;
}
} // namespace

//==============================================================================
TEST (MakePresetFileName, CleansTheNameIntoOneLegalFileName)
{
    const juce::String hundred = juce::String::repeatedString ("x", 100);
    const juce::String blankAt80 = juce::String::repeatedString ("y", 79) + " b";

    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "Deep Pad", "Deep Pad" },
        { "  Night/Drive?  ", "NightDrive" },
        { "...hidden", "hidden" },
        { " . ", "My Chords" },
        { "", "My Chords" },
        { ":::", "My Chords" },
        { "../../etc/passwd", "etcpasswd" },
        { "..\\..\\Windows", "Windows" },
        { "..", "My Chords" },
        { "a<b>c|d\"e*f", "abcdef" },
        { "Dub #1, take 2; @home", "Dub 1 take 2 home" },
        { "~root", "~root" },
        { "CON", "CON" },
        { "NUL", "NUL" },
        { juce::String::fromUTF8 ("Fl\xc3\xbcgel"), juce::String::fromUTF8 ("Fl\xc3\xbcgel") },
        { hundred, hundred.substring (0, 80) },
        { blankAt80, blankAt80.substring (0, 80) },
    };

    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (makePresetFileName (name), expected);
    }
}

//==============================================================================
class UserPresetFile : public DataFolderTest {};

TEST_F (UserPresetFile, SaveWritesIntoTheCategoryFolderAndReturnsThePath)
{
    const auto values = spreadValues();
    const auto pattern = spreadPattern();

    const auto techno = saveUserPreset ("  Deep Pad ", "Techno", values.data(), pattern);
    EXPECT_EQ (techno, presetsFolder().getChildFile ("Techno/Deep Pad.pkwpreset").getFullPathName());

    // A category that is not exactly one of ours files the preset under Other but is kept in it.
    const auto ambient = saveUserPreset ("Deep Pad", "Ambient", values.data(), pattern);
    const auto lowerCase = saveUserPreset ("Deep Pad", "techno", values.data(), pattern);
    EXPECT_EQ (ambient, presetsFolder().getChildFile ("Other/Deep Pad.pkwpreset").getFullPathName());
    EXPECT_EQ (lowerCase, ambient);

    const auto technoXml = juce::parseXML (juce::File (techno));
    ASSERT_NE (technoXml, nullptr);
    EXPECT_EQ (technoXml->getStringAttribute ("name"), "Deep Pad");
    EXPECT_EQ (technoXml->getStringAttribute ("category"), "Techno");
    EXPECT_EQ (technoXml->getStringAttribute ("version"), juce::String (productVersion));
    EXPECT_EQ (technoXml->getStringAttribute ("formatVersion"), "1");

    const auto otherXml = juce::parseXML (juce::File (ambient));
    ASSERT_NE (otherXml, nullptr);
    EXPECT_EQ (otherXml->getStringAttribute ("category"), "techno");

    EXPECT_EQ (filesBelow (presetsFolder()), juce::StringArray ({ "Other/Deep Pad.pkwpreset", "Techno/Deep Pad.pkwpreset" }));
}

TEST_F (UserPresetFile, ASavedPresetReadsBackTheSameValuesAndPattern)
{
    auto values = spreadValues();
    const auto pattern = spreadPattern();
    ASSERT_NE (values, defaultParameterValues());

    ASSERT_TRUE (saveUserPreset ("Round Trip", "Minimal", values.data(), pattern).isNotEmpty());

    const auto listed = listPresets();
    const auto it = std::find_if (listed.begin(), listed.end(),
                                  [] (const PresetInfo& p) { return p.key == "user:Minimal/Round Trip.pkwpreset"; });
    ASSERT_NE (it, listed.end());

    ParameterValues loaded {};
    auto loadedPattern = makeDefaultPattern();
    ASSERT_TRUE (it->loadValues (loaded.data(), loadedPattern));
    expectSameValues (loaded, values);
    EXPECT_TRUE (patternsEqual (loadedPattern, pattern));

    // Values that no control can hold come back legal.
    values[(size_t) ParameterIndex::cutoff] = 50000.0f;
    values[(size_t) ParameterIndex::resonance] = std::numeric_limits<float>::quiet_NaN();
    values[(size_t) ParameterIndex::drive] = std::numeric_limits<float>::infinity();
    ASSERT_TRUE (saveUserPreset ("Round Trip", "Minimal", values.data(), pattern).isNotEmpty());
    ASSERT_TRUE (it->loadValues (loaded.data(), loadedPattern));
    EXPECT_EQ (loaded[(size_t) ParameterIndex::cutoff], 18000.0f);
    EXPECT_EQ (loaded[(size_t) ParameterIndex::resonance], getParameterSpec (ParameterIndex::resonance).defaultValue);
    EXPECT_EQ (loaded[(size_t) ParameterIndex::drive], getParameterSpec (ParameterIndex::drive).defaultValue);
}

TEST_F (UserPresetFile, WritesTheDocumentInJucesTextFormat)
{
    struct NumberCase
    {
        int index;
        float value;
        const char* text;
    };

    // Values are written as given (the reader makes them legal), so any float shows the format.
    const std::vector<NumberCase> numbers {
        { ParameterIndex::cutoff, 1400.0f, "1400.0" },
        { ParameterIndex::attack, 0.0f, "0.0" },
        { ParameterIndex::volume, -2.0f, "-2.0" },
        { ParameterIndex::spaceDecay, 6.3f, "6.300000190734863" },
        { ParameterIndex::glide, 4.5f, "4.5" },
        { ParameterIndex::swing, 0.75f, "0.75" },
        { ParameterIndex::decay, 2500000.0f, "2.5e6" },
        { ParameterIndex::release, 0.000001f, "9.999999974752427e-7" },
    };

    auto values = defaultParameterValues();

    for (const auto& n : numbers)
        values[(size_t) n.index] = n.value;

    const auto pattern = spreadPattern();
    const juce::File file (saveUserPreset ("Format", "Chicago", values.data(), pattern));
    const auto bytes = readBytes (file);

    const auto opening = declaration + "<PKW_PRESET name=\"Format\" category=\"Chicago\" version=\"" + productVersion
                       + "\" formatVersion=\"1\">\r\n  <PARAM id=\"chord\"";
    EXPECT_EQ (bytes.substr (0, opening.size()), opening);
    EXPECT_EQ (bytes.substr (bytes.size() - 15), "</PKW_PRESET>\r\n");

    for (size_t i = bytes.find ('\n'); i != std::string::npos; i = bytes.find ('\n', i + 1))
        ASSERT_TRUE (i > 0 && bytes[i - 1] == '\r') << "a line end without CR at byte " << i;

    const auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), parameterCount + 1);

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto* param = root->getChildElement (i);
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_EQ (param->getStringAttribute ("id"), getParameterSpec (i).id);
    }

    for (const auto& n : numbers)
        EXPECT_EQ (root->getChildElement (n.index)->getStringAttribute ("value"), n.text) << getParameterSpec (n.index).id;

    const auto* patternElement = root->getChildElement (parameterCount);
    EXPECT_EQ (patternElement->getTagName(), "PATTERN");
    EXPECT_EQ (patternElement->getStringAttribute ("json"), patternToJson (pattern));
    EXPECT_NE (bytes.find ("json=\"{&quot;steps&quot;: {&quot;len&quot;: 1, &quot;v&quot;: ["), std::string::npos);
}

TEST_F (UserPresetFile, SavingAgainReplacesTheFileWhole)
{
    const auto first = spreadValues();
    const auto second = defaultParameterValues();

    const auto path = saveUserPreset ("Deep Pad", "Techno", first.data(), spreadPattern());
    EXPECT_EQ (saveUserPreset ("Deep Pad", "Techno", second.data(), makePresetDefaultPattern()), path);

    ParameterValues loaded {};
    auto pattern = makeDefaultPattern();
    ASSERT_TRUE (userRecordFor (juce::File (path)).loadValues (loaded.data(), pattern));
    // Every value comes back as the legal value the reader makes of it.
    auto legal = second;
    for (int i = 0; i < parameterCount; ++i)
        legal[(size_t) i] = sanitiseParameterValue (i, second[(size_t) i]);
    expectSameValues (loaded, legal);
    EXPECT_TRUE (patternsEqual (pattern, makePresetDefaultPattern()));
    EXPECT_EQ (filesBelow (presetsFolder()), juce::StringArray ({ "Techno/Deep Pad.pkwpreset" }));
}

TEST_F (UserPresetFile, AFailedWriteKeepsTheEarlierFileAndLeavesNoOtherFile)
{
    const auto values = spreadValues();
    const auto path = saveUserPreset ("Deep Pad", "Techno", values.data(), spreadPattern());
    ASSERT_TRUE (path.isNotEmpty());
    const auto before = readBytes (juce::File (path));
    ASSERT_GT (before.size(), 2048u);

    juce::String result;
    {
        const FileSizeLimit fullDisk (1024);
        const auto other = defaultParameterValues();
        result = saveUserPreset ("Deep Pad", "Techno", other.data(), makeDefaultPattern());
    }

    EXPECT_EQ (result, juce::String());
    EXPECT_EQ (readBytes (juce::File (path)), before);
    EXPECT_EQ (filesBelow (presetsFolder()), juce::StringArray ({ "Techno/Deep Pad.pkwpreset" }));

    // A new preset on the same full disk leaves nothing behind at all.
    {
        const FileSizeLimit fullDisk (1024);
        result = saveUserPreset ("Fresh", "Techno", values.data(), spreadPattern());
    }

    EXPECT_EQ (result, juce::String());
    EXPECT_EQ (filesBelow (presetsFolder()), juce::StringArray ({ "Techno/Deep Pad.pkwpreset" }));
}

TEST_F (UserPresetFile, SaveFailsQuietlyWhereItCannotWrite)
{
    const auto values = spreadValues();

    // The target name is taken by a folder.
    ASSERT_TRUE (presetsFolder().getChildFile ("Techno/Deep Pad.pkwpreset").createDirectory().wasOk());
    EXPECT_EQ (saveUserPreset ("Deep Pad", "Techno", values.data(), spreadPattern()), juce::String());
    EXPECT_TRUE (filesBelow (presetsFolder()).isEmpty());

    // The Presets folder cannot be made: a plain file is in the way.
    presetsFolder().deleteRecursively();
    writeBytes (presetsFolder(), "in the way");
    EXPECT_EQ (saveUserPreset ("Deep Pad", "Techno", values.data(), spreadPattern()), juce::String());
    EXPECT_EQ (readBytes (presetsFolder()), "in the way");

    EXPECT_EQ (saveUserPreset ("Deep Pad", "Techno", nullptr, spreadPattern()), juce::String());
}

TEST_F (UserPresetFile, HostileNamesAndCategoriesStayInsideThePresetsFolder)
{
    const juce::File home (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    const auto before = filesBelow (home);
    const auto values = spreadValues();

    const std::vector<std::pair<const char*, const char*>> cases {
        { "../../../escaped", "Techno" },
        { "..\\..\\escaped", "Techno" },
        { "/tmp/escaped", "Techno" },
        { "~root", "Techno" },
        { "~/escaped", "Techno" },
        { "..", "Techno" },
        { "CON", "Techno" },
        { "Deep Pad", "../../.." },
        { "Deep Pad", "/tmp" },
        { "Deep Pad", "Techno/../../.." },
        { "Deep Pad", "~" },
        { "Deep Pad", "" },
    };

    for (const auto& [name, category] : cases)
    {
        SCOPED_TRACE (juce::String (name) + " in " + category);
        const juce::File written (saveUserPreset (name, category, values.data(), spreadPattern()));
        EXPECT_TRUE (written.existsAsFile());
        EXPECT_TRUE (presetCategories().contains (written.getParentDirectory().getFileName()));
        EXPECT_EQ (written.getParentDirectory().getParentDirectory(), presetsFolder());
    }

    for (const auto& path : filesBelow (home))
    {
        if (! before.contains (path))
        {
            EXPECT_TRUE (home.getChildFile (path).isAChildOf (presetsFolder())) << path;
        }
    }
}

//==============================================================================
TEST_F (UserPresetFile, LoadReadsHandWrittenFilesAndRefusesForeignOnes)
{
    enum class Outcome { refused, presetDefaultPattern, defaultPattern, ownPattern };

    struct Case
    {
        const char* what;
        std::string bytes;
        Outcome outcome;
        float cutoff = 1400.0f;
    };

    const auto ownPatternJson = patternToJson (spreadPattern()).replace ("\"", "&quot;").toStdString();

    const std::vector<Case> cases {
        { "minimal", presetDocument (""), Outcome::presetDefaultPattern },
        { "values and pattern",
          presetDocument ("<PARAM id=\"cutoff\" value=\"900.0\"/><PATTERN json=\"" + ownPatternJson + "\"/>"),
          Outcome::ownPattern, 900.0f },
        { "values and pattern with the format version",
          presetDocument ("<PARAM id=\"cutoff\" value=\"900.0\"/><PATTERN json=\"" + ownPatternJson + "\"/>",
                          "PKW_PRESET", " formatVersion=\"1\""),
          Outcome::ownPattern, 900.0f },
        { "root in lower case", presetDocument ("<PARAM id=\"cutoff\" value=\"700\"/>", "pkw_preset"),
          Outcome::presetDefaultPattern, 700.0f },
        { "element names in lower case", presetDocument ("<param id=\"cutoff\" value=\"700\"/><pattern json=\"\"/>"),
          Outcome::defaultPattern, 700.0f },
        { "ID in other case", presetDocument ("<PARAM id=\"CUTOFF\" value=\"700\"/>"), Outcome::presetDefaultPattern },
        { "value out of range", presetDocument ("<PARAM id=\"cutoff\" value=\"20000\"/>"), Outcome::presetDefaultPattern, 18000.0f },
        { "value not a number", presetDocument ("<PARAM id=\"cutoff\" value=\"abc\"/>"), Outcome::presetDefaultPattern, 30.0f },
        { "value beyond float range", presetDocument ("<PARAM id=\"cutoff\" value=\"1e300\"/>"), Outcome::presetDefaultPattern, 18000.0f },
        { "value missing", presetDocument ("<PARAM id=\"cutoff\"/>"), Outcome::presetDefaultPattern },
        { "later PARAM wins", presetDocument ("<PARAM id=\"cutoff\" value=\"500\"/><PARAM id=\"cutoff\" value=\"600\"/>"),
          Outcome::presetDefaultPattern, 600.0f },
        { "unknown elements and IDs", presetDocument ("<PARAM id=\"bogus\" value=\"1\"/><EXTRA/>text"), Outcome::presetDefaultPattern },
        { "empty pattern text", presetDocument ("<PATTERN json=\"\"/>"), Outcome::defaultPattern },
        { "pattern not JSON", presetDocument ("<PATTERN json=\"{steps\"/>"), Outcome::defaultPattern },
        { "pattern nested deep", presetDocument ("<PATTERN json=\"" + std::string (5000, '[') + "\"/>"), Outcome::defaultPattern },
        { "first PATTERN counts", presetDocument ("<PATTERN json=\"\"/><PATTERN json=\"" + ownPatternJson + "\"/>"),
          Outcome::defaultPattern },
        { "byte-order mark", "\xEF\xBB\xBF" + presetDocument (""), Outcome::presetDefaultPattern },
        { "other root", presetDocument ("", "PRESET"), Outcome::refused },
        { "empty", "", Outcome::refused },
        { "truncated", presetDocument ("<PARAM id=\"cutoff\" value=\"900.0\"/>").substr (0, 120), Outcome::refused },
        { "binary", std::string ("\x7f" "ELF\x02\x01\x01\x00<<</\xff", 13), Outcome::refused },
        { "invalid UTF-8", presetDocument ("<PARAM id=\"cutoff\" value=\"\xF8\x88\x80\x80\x80\"/>"), Outcome::refused },
        { "UTF-16", std::string ("\xff\xfe<\0P\0K\0W\0_\0P\0R\0E\0S\0E\0T\0/\0>\0", 28), Outcome::refused },
        { "document type with a looping entity",
          "<!DOCTYPE PKW_PRESET [<!ENTITY e \"&e;\">]><PKW_PRESET>&e;</PKW_PRESET>", Outcome::refused },
        { "bare ampersand", presetDocument ("<PARAM id=\"a&b\"/>"), Outcome::refused },
        // JUCE's parser would loop for ever on this one.
        { "instruction followed by text inside the root", presetDocument ("<?note x?>text"), Outcome::refused },
        { "instruction before the root", "<?note x?>" + presetDocument (""), Outcome::presetDefaultPattern },
        // Overlong forms of "&": to the decoder an entity that swallows the root's closing tag,
        // after which the instruction and text above would loop the parser.
        { "two-byte overlong ampersand", presetDocument ("\xC0\xA6x </PKW_PRESET>;<?note x?>text"), Outcome::refused },
        { "three-byte overlong ampersand", presetDocument ("\xE0\x80\xA6x </PKW_PRESET>;<?note x?>text"), Outcome::refused },
        { "characters beyond ASCII", presetDocument ("<PARAM id=\"cutoff\" value=\"700\"/>\xC3\xA9t\xC3\xA9"),
          Outcome::presetDefaultPattern, 700.0f },
        { "comment followed by text inside the root", presetDocument ("<!-- c -->text"), Outcome::presetDefaultPattern },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = presetsFolder().getChildFile ("Techno/Hand.pkwpreset");
        writeBytes (file, c.bytes);

        ParameterValues values;
        values.fill (untouched);
        auto pattern = untouchedPattern();
        const bool ok = userRecordFor (file).loadValues (values.data(), pattern);

        if (c.outcome == Outcome::refused)
        {
            EXPECT_FALSE (ok);
            EXPECT_TRUE (std::all_of (values.begin(), values.end(), [] (float v) { return v == untouched; }));
            EXPECT_TRUE (patternsEqual (pattern, untouchedPattern()));
            continue;
        }

        ASSERT_TRUE (ok);
        auto expected = defaultParameterValues();
        expected[(size_t) ParameterIndex::cutoff] = c.cutoff;
        expectSameValues (values, expected);

        const auto expectedPattern = c.outcome == Outcome::ownPattern ? spreadPattern()
                                   : c.outcome == Outcome::defaultPattern ? makeDefaultPattern()
                                                                          : makePresetDefaultPattern();
        EXPECT_TRUE (patternsEqual (pattern, expectedPattern));
    }
}

TEST_F (UserPresetFile, LoadRefusesMissingFilesFoldersAndFilesOverOneMebibyte)
{
    const auto file = presetsFolder().getChildFile ("Techno/Big.pkwpreset");
    auto document = presetDocument ("<PARAM id=\"cutoff\" value=\"900\"/>");
    const size_t limit = 1024 * 1024;

    ParameterValues values {};
    auto pattern = makeDefaultPattern();

    // Blanks after the root element are read and ignored.
    writeBytes (file, document + std::string (limit - document.size(), ' '));
    EXPECT_TRUE (userRecordFor (file).loadValues (values.data(), pattern));
    EXPECT_EQ (values[(size_t) ParameterIndex::cutoff], 900.0f);

    writeBytes (file, document + std::string (limit + 1 - document.size(), ' '));
    EXPECT_FALSE (userRecordFor (file).loadValues (values.data(), pattern));

    EXPECT_FALSE (userRecordFor (presetsFolder().getChildFile ("Techno/Missing.pkwpreset")).loadValues (values.data(), pattern));
    EXPECT_FALSE (userRecordFor (presetsFolder().getChildFile ("Techno")).loadValues (values.data(), pattern));
    EXPECT_FALSE (userRecordFor (juce::File()).loadValues (values.data(), pattern));
    EXPECT_FALSE (userRecordFor (file).loadValues (nullptr, pattern));
}

//==============================================================================
TEST (XmlNestingTooDeep, CountsOpeningsAndClosingsOfTheRawText)
{
    auto nested = [] (int depth, const std::string& inner = {})
    {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<a>";
        text += inner;
        for (int i = 0; i < depth; ++i) text += "</a>";
        return text;
    };

    const std::vector<std::pair<std::string, bool>> cases {
        { nested (16), false },
        { nested (17), true },
        { nested (15, "<b/>"), false },
        { nested (16, "<b/>"), true },
        { "<?xml version=\"1.0\"?><!-- note -->" + nested (16), false },
        { nested (1, std::string (40, ' ') + [] { std::string s; for (int i = 0; i < 40; ++i) s += "<b/>"; return s; }()), false },
        { "<", false },
        { "", false },
        { "<a", false },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (xmlNestingTooDeep (text.data(), text.size()), expected);
    }
}

// The raw count can be fooled by closings inside values and text; the reader still refuses
// such documents rather than handing a deep tree to JUCE's recursive parser.
TEST (PresetData, NestingHiddenFromTheRawCountIsRefused)
{
    const std::vector<std::pair<const char*, std::string>> cases {
        { "closings in values", deepDocument (17, "<a x=\"/>/>\">", "</a>") },
        { "closings in text", deepDocument (17, "<a>/>/>", "</a>") },
        { "closings in comments", deepDocument (17, "<a><!--/>/>-->", "</a>") },
        // Deep enough to run any thread's stack out inside the parser.
        { "two hundred thousand levels", deepDocument (200000, "<a>/>", "") },
    };

    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE (what);
        EXPECT_FALSE (xmlNestingTooDeep (text.data(), text.size()));

        ParameterValues values {};
        auto pattern = makeDefaultPattern();
        EXPECT_FALSE (parseUserPresetData (text.data(), text.size(), values.data(), pattern));
    }

    const auto shallow = deepDocument (15, "<a x=\"/>\">", "</a>");
    ParameterValues values {};
    auto pattern = makeDefaultPattern();
    EXPECT_TRUE (parseUserPresetData (shallow.data(), shallow.size(), values.data(), pattern));
}
