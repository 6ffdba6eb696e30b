#include "engine/PlinkwellProcessor.h"

#include "model/UserPresetFile.h"
#include "model/Version.h"

#include <cmath>

namespace
{
constexpr size_t minimumStateBytes = 9;              // magic, length and the closing zero
constexpr size_t maximumStateBytes = 8u * 1024 * 1024;
constexpr juce::uint32 binaryXmlMagic = 0x21324356;  // "VC2!", JUCE's binary XML block

const juce::Identifier presetNameProperty ("presetName");
const juce::Identifier presetKeyProperty ("presetKey");
const juce::Identifier patternProperty ("pattern");
const juce::Identifier versionProperty ("version");
const juce::Identifier formatVersionProperty ("formatVersion");
// The layout of the state itself, apart from the program's version: raised only when the
// meaning of what is stored changes. States without it, all those written before it
// existed, are format 1.
constexpr int stateFormatVersion = 1;

/** The document of a binary XML block, or null when the header is not ours or the XML is
    unusable (the guarded parser also refuses broken UTF-8 and real nesting beyond 16). */
std::unique_ptr<juce::XmlElement> documentOfBinaryXml (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return nullptr;

    const auto storedLength = juce::ByteOrder::littleEndianInt (bytes + 4);

    if (storedLength == 0 || (storedLength & 0x80000000u) != 0)
        return nullptr;

    // A stored length beyond the block is cut to the bytes present; a trailing zero is not text.
    auto length = juce::jmin ((size_t) storedLength, size - 8);

    while (length > 0 && bytes[8 + length - 1] == 0)
        --length;

    return parseXmlData (bytes + 8, length);
}

/** Writes JUCE's binary XML block ("VC2!", length, text, zero byte) around the document in
    JUCE's default text format; JUCE 7's own copyXmlToBinary writes it on a single line. */
void writeBinaryXml (const juce::XmlElement& xml, juce::MemoryBlock& destData)
{
    destData.reset();

    {
        juce::MemoryOutputStream out (destData, false);
        out.writeInt ((int) binaryXmlMagic);
        out.writeInt (0);
        xml.writeTo (out);
        out.writeByte (0);
    }

    const auto length = (juce::uint32) (destData.getSize() - 9);
    auto* bytes = static_cast<juce::uint8*> (destData.getData());
    bytes[4] = (juce::uint8) (length & 0xff);
    bytes[5] = (juce::uint8) ((length >> 8) & 0xff);
    bytes[6] = (juce::uint8) ((length >> 16) & 0xff);
    bytes[7] = (juce::uint8) ((length >> 24) & 0xff);
}

/** Orders the PARAM children as the parameter table does; anything else keeps its place after them. */
struct TableOrder
{
    static int rank (const juce::ValueTree& child)
    {
        const auto index = findParameterIndex (child.getProperty ("id").toString());
        return child.getType().toString() == "PARAM" && index >= 0 ? index : parameterCount;
    }

    int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
    {
        return rank (a) - rank (b);
    }
};

/** The first PARAM child (tag in any case) whose id is the given one. */
juce::ValueTree findParamChild (const juce::ValueTree& state, const juce::String& id)
{
    for (const auto& child : state)
        if (child.getType().toString().equalsIgnoreCase ("PARAM") && child.getProperty ("id").toString() == id)
            return child;

    return {};
}
} // namespace

void PlinkwellProcessor::setStateProperty (const juce::Identifier& name, const juce::var& value)
{
    const juce::ScopedLock sl (stateTreeLock);
    valueTreeState.state.setProperty (name, value, nullptr);
}

juce::var PlinkwellProcessor::getStateProperty (const juce::Identifier& name, const juce::var& defaultValue) const
{
    const juce::ScopedLock sl (stateTreeLock);
    return valueTreeState.state.getProperty (name, defaultValue);
}

void PlinkwellProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state;

    {
        const juce::ScopedLock sl (stateTreeLock);
        state = valueTreeState.copyState();
    }

    TableOrder order;
    state.sort (order, nullptr, true);

    juce::String name, key;
    Pattern pattern;

    {
        // The host may save from its own thread while the editor commits a pattern or applies a
        // preset: name, key and pattern are taken from one moment.
        const juce::ScopedLock sl (presetStateLock);
        name = getPresetName();
        key = getPresetKey();
        pattern = editablePattern;
    }

    state.setProperty (presetNameProperty, name, nullptr);
    state.setProperty (presetKeyProperty, key, nullptr);
    state.setProperty (patternProperty, patternToJson (pattern), nullptr);
    state.setProperty (versionProperty, productVersion, nullptr);
    state.setProperty (formatVersionProperty, stateFormatVersion, nullptr);

    if (auto xml = state.createXml())
        writeBinaryXml (*xml, destData);
}

void PlinkwellProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 0)
        return;

    const auto size = (size_t) sizeInBytes;

    if (size < minimumStateBytes || size > maximumStateBytes)
        return;

    // The nesting scan runs before any parser sees the bytes, so a hostile block costs one pass.
    if (xmlNestingTooDeep (static_cast<const char*> (data), size))
        return;

    const auto xml = documentOfBinaryXml (data, size);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("PLINKWELL"))
        return;

    // Keep the tree's type canonical whatever case the file used. The parameter tree fills in
    // children of its own once it holds the copy, so what was stored is read from `loaded`.
    const auto loaded = juce::ValueTree::fromXml (*xml);
    juce::ValueTree state (valueTreeState.state.getType());
    state.copyPropertiesAndChildrenFrom (loaded.createCopy(), nullptr);

    {
        const juce::ScopedLock sl (stateTreeLock);
        valueTreeState.replaceState (state);
    }

    const auto restore = [this] (int index, float value)
    {
        const auto& spec = getParameterSpec (index);

        if (auto* parameter = valueTreeState.getParameter (spec.id))
        {
            const auto& range = valueTreeState.getParameterRange (spec.id);
            parameter->setValueNotifyingHost (
                range.convertTo0to1 (range.snapToLegalValue (sanitiseParameterValue (index, value))));
        }
    };

    bool characterStored = false;

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& spec = getParameterSpec (i);
        auto value = spec.defaultValue;
        bool loadedValue = false;

        if (const auto child = findParamChild (loaded, spec.id); child.isValid() && child.hasProperty ("value"))
        {
            const auto stored = (double) child.getProperty ("value");
            loadedValue = std::isfinite (stored);
            value = loadedValue ? (float) stored : value;
        }

        if (i == ParameterIndex::filterCharacter)
        {
            characterStored = loadedValue;

            if (! loadedValue)
                continue;
        }

        restore (i, value);
    }

    // States from before the filter character existed: LP 24 kept its ladder, the others the vintage
    // sound. Decided once every stored value is in, from the filter type as loaded.
    if (! characterStored)
        restore (ParameterIndex::filterCharacter,
                 juce::roundToInt (getParameterValue (ParameterIndex::filterType)) != FilterType::lp24
                     ? (float) FilterCharacter::vintage
                     : (float) FilterCharacter::ladder);

    const auto patternText = loaded.getProperty (patternProperty).toString();
    const auto pattern = patternText.isNotEmpty() ? patternFromJson (patternText) : makePresetDefaultPattern();

    {
        const juce::ScopedLock sl (presetStateLock);
        setPresetNameAndKey (loaded.getProperty (presetNameProperty, "Init").toString(),
                             loaded.getProperty (presetKeyProperty, {}).toString());
        handOverPattern (pattern);
        baselineValues = getAllParameterValues();
        baselinePattern = pattern;
    }

    patternBroadcaster.sendChangeMessage();
}
