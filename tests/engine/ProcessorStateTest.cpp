#include "kits/ProcessorTestKit.h"

#include "model/PresetLibrary.h"
#include "model/Version.h"

namespace
{
juce::MemoryBlock stateOf (PlinkwellProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** A state block around XML text, the way JUCE's copyXmlToBinary lays it out. */
juce::MemoryBlock blockOf (const juce::String& xmlText)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const auto utf8 = xmlText.toRawUTF8();
    const auto length = (int) std::strlen (utf8);
    out.writeInt (length);
    out.write (utf8, (size_t) length);
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String plinkwellXml (const juce::String& inner, const juce::String& attributes = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PLINKWELL " + attributes + ">" + inner + "</PLINKWELL>";
}

Pattern editedPattern()
{
    auto p = makePresetDefaultPattern();
    setLane (p, LaneIndex::note, 7, 5.0f);
    setLaneStep (p, LaneIndex::steps, 3, 1.0f);
    setLaneStep (p, LaneIndex::velocity, 31, 12.0f); // beyond the lane's length: kept too
    return p;
}
} // namespace

TEST (ProcessorState, RoundTripRestoresValuesNamePatternAndBaseline)
{
    PlinkwellProcessor source;
    source.setParameterValue (ParameterIndex::cutoff, 777.0f);
    source.setParameterValue (ParameterIndex::spaceDecay, 12.3f);
    source.setParameterValue (ParameterIndex::chord, 30.0f);
    source.setParameterValue (ParameterIndex::fat, 1.0f);
    source.setPattern (editedPattern());
    const auto block = stateOf (source);

    PlinkwellProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());

    for (int i = 0; i < parameterCount; ++i)
        EXPECT_FLOAT_EQ (target.getParameterValue (i), source.getParameterValue (i)) << getParameterSpec (i).id;

    EXPECT_EQ (target.getPresetName(), source.getPresetName());
    EXPECT_EQ (target.getPresetKey(), source.getPresetKey());
    EXPECT_TRUE (patternsEqual (target.getPattern(), editedPattern()));
    EXPECT_FALSE (target.isPresetModified()) << "the loaded sound is the new baseline";
}

TEST (ProcessorState, WritesTheDocumentHostsAndPresetsExpect)
{
    PlinkwellProcessor p;
    const auto block = stateOf (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PLINKWELL");
    EXPECT_EQ (xml->getStringAttribute ("version"), juce::String (productVersion));
    EXPECT_EQ (xml->getStringAttribute ("formatVersion"), "1");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), p.getPresetName());
    EXPECT_EQ (xml->getStringAttribute ("pattern"), patternToJson (p.getPattern()));
    EXPECT_EQ (xml->getNumChildElements(), parameterCount);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "chord");

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
}

TEST (ProcessorState, RejectedBlocksChangeNothing)
{
    PlinkwellProcessor p;
    p.setParameterValue (ParameterIndex::cutoff, 555.0f);
    const auto before = p.getAllParameterValues();

    juce::String deep;
    for (int i = 0; i < 17; ++i)
        deep << "<A>";
    auto deepBlock = blockOf (plinkwellXml (deep + "<PARAM id=\"cutoff\" value=\"99\"/>"));

    auto zeroLength = blockOf (plinkwellXml ("<PARAM id=\"cutoff\" value=\"99\"/>"));
    static_cast<juce::uint8*> (zeroLength.getData())[4] = 0;
    std::memset (static_cast<juce::uint8*> (zeroLength.getData()) + 4, 0, 4);
    auto topBit = blockOf (plinkwellXml ("<PARAM id=\"cutoff\" value=\"99\"/>"));
    static_cast<juce::uint8*> (topBit.getData())[7] |= 0x80;
    auto badMagic = blockOf (plinkwellXml ("<PARAM id=\"cutoff\" value=\"99\"/>"));
    static_cast<juce::uint8*> (badMagic.getData())[0] = 'X';
    const auto foreignRoot = blockOf ("<PKW_PRESET><PARAM id=\"cutoff\" value=\"99\"/></PKW_PRESET>");
    const auto notXml = blockOf ("this is not XML <<<");

    juce::MemoryBlock oversized (8u * 1024 * 1024 + 1, true);
    const juce::MemoryBlock eightBytes ("VC2!\x01\0\0\0", 8);

    const struct
    {
        const char* what;
        const juce::MemoryBlock* block;
    } cases[] = {
        { "17 levels deep", &deepBlock }, { "stored length 0", &zeroLength }, { "top bit of the length", &topBit },
        { "no magic", &badMagic },        { "a user preset file", &foreignRoot }, { "not XML", &notXml },
        { "one byte over 8 MiB", &oversized }, { "8 bytes", &eightBytes },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.setStateInformation (c.block->getData(), (int) c.block->getSize());
        EXPECT_EQ (p.getAllParameterValues(), before);
    }

    p.setStateInformation (nullptr, 100);
    p.setStateInformation (deepBlock.getData(), -5);
    EXPECT_EQ (p.getAllParameterValues(), before);
}

TEST (ProcessorState, BlockOfExactlyEightMegabytesIsRead)
{
    PlinkwellProcessor p;
    auto text = plinkwellXml ("<PARAM id=\"cutoff\" value=\"640\"/>");
    auto block = blockOf (text);
    // Pad with zero bytes after the document: the stored length still names only the XML.
    block.setSize (8u * 1024 * 1024, true);
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (p.getParameterValue (ParameterIndex::cutoff), 640.0f);
}

TEST (ProcessorState, StoredLengthBeyondTheBlockIsCutToTheBytesPresent)
{
    PlinkwellProcessor p;
    auto block = blockOf (plinkwellXml ("<PARAM id=\"cutoff\" value=\"640\"/>"));
    block.setSize (block.getSize() - 1); // drop the closing zero
    static_cast<juce::uint8*> (block.getData())[5] = 0x70; // claim far more text than there is
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (p.getParameterValue (ParameterIndex::cutoff), 640.0f);
}

TEST (ProcessorState, MissingValuesTakeDefaultsAndOldStatesGetTheirFilterCharacter)
{
    const struct
    {
        const char* what;
        const char* params;
        float filterType, filterCharacter;
    } cases[] = {
        { "LP 12 without character", "<PARAM id=\"filter_type\" value=\"1\"/>", 1.0f, 3.0f },
        { "LP 24 without character", "<PARAM id=\"filter_type\" value=\"0\"/>", 0.0f, 1.0f },
        { "neither", "", 0.0f, 1.0f },
        { "character stored", "<PARAM id=\"filter_type\" value=\"2\"/><PARAM id=\"filter_character\" value=\"2\"/>", 2.0f, 2.0f },
        { "non-finite character", "<PARAM id=\"filter_type\" value=\"3\"/><PARAM id=\"filter_character\" value=\"nan\"/>", 3.0f, 3.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlinkwellProcessor p;
        p.setParameterValue (ParameterIndex::cutoff, 555.0f);
        const auto block = blockOf (plinkwellXml (c.params));
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (p.getParameterValue (ParameterIndex::filterType), c.filterType);
        EXPECT_FLOAT_EQ (p.getParameterValue (ParameterIndex::filterCharacter), c.filterCharacter);
        EXPECT_FLOAT_EQ (p.getParameterValue (ParameterIndex::cutoff), 1400.0f) << "missing values take defaults";
        EXPECT_EQ (p.getPresetName(), "Init");
        EXPECT_EQ (p.getPresetKey(), "");
        EXPECT_FALSE (p.isPresetModified()) << "no key: never modified";
        EXPECT_TRUE (patternsEqual (p.getPattern(), makePresetDefaultPattern())) << "no pattern attribute";
    }
}

TEST (ProcessorState, FilterCharacterComesOutTheSameWhateverOrderTheStateListsItsValuesIn)
{
    // The character of a state without one follows the filter type as loaded, however the XML orders
    // its children and whatever filter the processor had before.
    const struct
    {
        const char* what;
        const char* rightOrder;
        const char* otherOrder;
        float filterType, filterCharacter;
    } cases[] = {
        { "character stored",
          "<PARAM id=\"filter_type\" value=\"1\"/><PARAM id=\"filter_character\" value=\"2\"/>",
          "<PARAM id=\"filter_character\" value=\"2\"/><PARAM id=\"filter_type\" value=\"1\"/>", 1.0f, 2.0f },
        { "CLEAN stored with LP 24",
          "<PARAM id=\"filter_type\" value=\"0\"/><PARAM id=\"cutoff\" value=\"900\"/><PARAM id=\"filter_character\" value=\"0\"/>",
          "<PARAM id=\"filter_character\" value=\"0\"/><PARAM id=\"cutoff\" value=\"900\"/><PARAM id=\"filter_type\" value=\"0\"/>",
          0.0f, 0.0f },
        { "no character, BAND",
          "<PARAM id=\"filter_type\" value=\"2\"/><PARAM id=\"cutoff\" value=\"900\"/>",
          "<PARAM id=\"cutoff\" value=\"900\"/><PARAM id=\"filter_type\" value=\"2\"/>", 2.0f, 3.0f },
        { "no character, LP 24",
          "<PARAM id=\"filter_type\" value=\"0\"/><PARAM id=\"cutoff\" value=\"900\"/>",
          "<PARAM id=\"cutoff\" value=\"900\"/><PARAM id=\"filter_type\" value=\"0\"/>", 0.0f, 1.0f },
        { "unreadable character before HIGH",
          "<PARAM id=\"filter_type\" value=\"3\"/><PARAM id=\"filter_character\" value=\"inf\"/>",
          "<PARAM id=\"filter_character\" value=\"inf\"/><PARAM id=\"filter_type\" value=\"3\"/>", 3.0f, 3.0f },
        { "no filter at all", "<PARAM id=\"cutoff\" value=\"900\"/>", "<PARAM id=\"cutoff\" value=\"900\"/>", 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        for (const auto previousType : { 0.0f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << c.what << ", filter type " << previousType << " before");
            PlinkwellProcessor right, other;
            for (auto* p : { &right, &other })
            {
                p->setParameterValue (ParameterIndex::filterType, previousType);
                p->setParameterValue (ParameterIndex::filterCharacter, 2.0f);
            }

            const auto rightBlock = blockOf (plinkwellXml (c.rightOrder));
            const auto otherBlock = blockOf (plinkwellXml (c.otherOrder));
            right.setStateInformation (rightBlock.getData(), (int) rightBlock.getSize());
            other.setStateInformation (otherBlock.getData(), (int) otherBlock.getSize());

            EXPECT_FLOAT_EQ (other.getParameterValue (ParameterIndex::filterType), c.filterType);
            EXPECT_FLOAT_EQ (other.getParameterValue (ParameterIndex::filterCharacter), c.filterCharacter);
            EXPECT_EQ (other.getAllParameterValues(), right.getAllParameterValues());
        }
    }
}

TEST (ProcessorState, InvalidPatternTextGivesLaneDefaults)
{
    PlinkwellProcessor p;
    const auto block = blockOf (plinkwellXml ("", "pattern=\"{not json\" presetKey=\"factory:Golden Ripple\""));
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_TRUE (patternsEqual (p.getPattern(), makeDefaultPattern()));
    EXPECT_EQ (p.getPresetKey(), "factory:Golden Ripple");
}

TEST (ProcessorState, LoadedPatternReachesTheAudioThread)
{
    ProcessorRig rig;
    auto pattern = makeDefaultPattern();
    setLane (pattern, LaneIndex::steps, 4, 1.0f);

    PlinkwellProcessor source;
    source.setPattern (pattern);
    source.setParameterValue (ParameterIndex::seqOn, 1.0f);
    source.setParameterValue (ParameterIndex::seqTrigger, 1.0f);
    const auto block = stateOf (source);
    rig.processor.setStateInformation (block.getData(), (int) block.getSize());

    const auto out = rig.render ({ { 0, ProcessorRig::on (60) } });
    EXPECT_FALSE (ProcessorRig::notesOf (out, true).empty()) << "step 0 of the loaded pattern plays";
}

TEST (ProcessorState, AttributesComeInTheirOrderWithTheFormatVersionLast)
{
    PlinkwellProcessor p;
    const auto block = stateOf (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);

    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));

    EXPECT_EQ (names.joinIntoString (" "), "presetName presetKey pattern version formatVersion");
}

TEST (ProcessorState, StatesWithoutAFormatVersionLoadAsFormatOne)
{
    // Every state written before the format version existed lacks it.
    const char* const attributes[] = { "version=\"1.0.2\"", "version=\"1.0.2\" formatVersion=\"1\"" };

    for (const auto* attribute : attributes)
    {
        SCOPED_TRACE (attribute);
        PlinkwellProcessor p;
        const auto block = blockOf (plinkwellXml ("<PARAM id=\"cutoff\" value=\"777\"/><PARAM id=\"chord\" value=\"30\"/>",
                                                  juce::String ("presetName=\"Kept\" ") + attribute));
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (p.getParameterValue (ParameterIndex::cutoff), 777.0f);
        EXPECT_FLOAT_EQ (p.getParameterValue (ParameterIndex::chord), 30.0f);
        EXPECT_EQ (p.getPresetName(), "Kept");
    }
}
