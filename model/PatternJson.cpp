/*
 * Turns a Pattern into JSON text and back. Writing builds a juce::var tree, one object per lane
 * with its length and steps, and prints it with a serialiser kept here. Reading checks the
 * nesting, lets JUCE parse the text, then lays whatever is usable over the default pattern, so
 * damaged or partial input still yields a complete one. Both directions find a lane by its
 * laneInfo id, which makes those ids part of the stored format: after a rename, older data for
 * that lane would no longer be found and the lane would read as its default.
 */
#include "model/Pattern.h"

#include "model/JsonNesting.h"

#include <algorithm>
#include <cmath>
#include <limits>

juce::var patternToVar (const Pattern& pattern)
{
    auto* root = new juce::DynamicObject();
    // The var takes a reference to the new object at once and so owns it; root stays usable as a
    // plain pointer for as long as result lives.
    juce::var result (root);

    for (int i = 0; i < laneCount; ++i)
    {
        const auto& lane = pattern.lanes[(size_t) i];

        juce::Array<juce::var> values;
        values.ensureStorageAllocated (maxLaneSteps);

        // The whole step array is stored, not just the first len steps, so values beyond the
        // lane's length survive a round trip. They go in as doubles and print as 16.0, while len
        // stays an integer and prints as 16.
        for (auto value : lane.v)
            values.add ((double) value);

        auto* laneObject = new juce::DynamicObject();
        laneObject->setProperty ("len", (int) lane.len);
        laneObject->setProperty ("v", values);
        root->setProperty (laneInfo (i).id, juce::var (laneObject));
    }

    return result;
}

namespace
{
bool isNumber (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

// A double beyond float range has no float value (converting it is undefined); it reads as
// infinite, which quantising turns into the lane default like any other non-finite value.
float toFloat (double d)
{
    if (std::isfinite (d) && std::abs (d) <= (double) std::numeric_limits<float>::max())
        return (float) d;

    return std::numeric_limits<float>::infinity();
}

// A missing length arrives as a void var and gives 16, as text does. Numbers are clamped and then
// truncated: 0 gives 1, 7.9 gives 7, and infinity gives maxLaneSteps.
int readLaneLength (const juce::var& len)
{
    if (! isNumber (len))
        return 16;

    const auto d = (double) len;

    // NaN has no integer to truncate to; it counts as a malformed length. Clamping before the
    // conversion keeps huge values from overflowing an int and gives the same result as
    // truncating first.
    if (std::isnan (d))
        return 16;

    return (int) std::clamp (d, 1.0, (double) maxLaneSteps);
}

void readLane (Lane& lane, int laneIndex, const juce::DynamicObject& object)
{
    lane.len = readLaneLength (object.getProperty ("len"));

    const auto* values = object.getProperty ("v").getArray();

    // Without a step array the lane keeps its default steps, although its length has already been
    // taken from the object.
    if (values == nullptr)
        return;

    const auto fallback = laneInfo (laneIndex).defaultValue;
    // A short array leaves the remaining steps at their defaults, and surplus items are ignored.
    const int count = std::min (values->size(), maxLaneSteps);

    for (int k = 0; k < count; ++k)
    {
        const auto& item = values->getReference (k);
        // Booleans count as 1 or 0. Text is not converted, even if it looks like a number: it
        // gives the lane default, as null does.
        lane.v[(size_t) k] = (isNumber (item) || item.isBool())
                               ? quantizeLaneValue (laneIndex, toFloat ((double) item))
                               : fallback;
    }
}
} // namespace

Pattern patternFromVar (const juce::var& json)
{
    auto pattern = makeDefaultPattern();
    const auto* root = json.getDynamicObject();

    if (root == nullptr)
        return pattern;

    // A lane that is missing or is not an object stays as makeDefaultPattern made it; properties
    // with unknown names are never looked at.
    for (int i = 0; i < laneCount; ++i)
        if (const auto* laneObject = root->getProperty (laneInfo (i).id).getDynamicObject())
            readLane (pattern.lanes[(size_t) i], i, *laneObject);

    return pattern;
}

//==============================================================================
namespace
{
// The number form of JUCE's JSON writer, limited to 15 decimals: integral values keep one
// decimal (16.0), very large or small ones go scientific (1.0e7), others are fixed point with
// trailing zeros dropped. JUCE 7's writer ignores its decimal limit, so the text is made here.
juce::String trimFixedPoint (const juce::String& text)
{
    // Without this test the zeros of a whole number would be trimmed too, and "100" would become
    // "1".
    if (! text.containsChar ('.'))
        return text;

    // "0.2500" becomes "0.25"; "3.000" is first cut to "3." and then gets one zero back, as JSON
    // needs a digit after the point.
    auto trimmed = text.trimCharactersAtEnd ("0");
    return trimmed.endsWithChar ('.') ? trimmed + "0" : trimmed;
}

juce::String trimScientific (const juce::String& text)
{
    const int e = text.indexOfIgnoreCase ("e");

    if (e < 0)
        return trimFixedPoint (text);

    // Mantissa and exponent are trimmed apart: "1.500000e+07" becomes "1.5e7" and "2.000000e-06"
    // becomes "2.0e-6". An exponent of zeros ends up empty and is dropped along with its "e".
    const auto mantissa = trimFixedPoint (text.substring (0, e));
    auto exponent = text.substring (e + 1);
    const bool negative = exponent.startsWithChar ('-');
    exponent = exponent.trimCharactersAtStart ("+-").trimCharactersAtStart ("0");

    if (exponent.isEmpty())
        return mantissa;

    return mantissa + "e" + (negative ? "-" : "") + exponent;
}

// Gives fewer decimals as the integer part grows, which keeps about 16 significant digits: 15 for
// 5.25, 13 for 123.4. The caller caps the result at maxDecimalPlaces, so magnitudes below 1 print
// with 15.
int decimalsFor (double magnitude)
{
    if (magnitude < 1.0)
    {
        if (magnitude >= 1.0e-1) return 16;
        if (magnitude >= 1.0e-2) return 17;
        if (magnitude >= 1.0e-3) return 18;
        if (magnitude >= 1.0e-4) return 19;
        return 20;
    }

    if (magnitude < 1.0e1) return 15;
    if (magnitude < 1.0e2) return 14;
    if (magnitude < 1.0e3) return 13;
    if (magnitude < 1.0e4) return 12;
    if (magnitude < 1.0e5) return 11;
    return 10;
}

constexpr int maxDecimalPlaces = 15;

juce::String numberText (double x)
{
    // JSON has no text for NaN or infinity. readLane turns the null back into the lane default.
    if (! std::isfinite (x))
        return "null";

    const auto magnitude = std::abs (x);

    // This test comes before the integral one, so 2000000 prints as 2.0e6. Zero also passes
    // through here and comes out as "0.0", because its exponent is dropped.
    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        return trimScientific (juce::String (x, maxDecimalPlaces, true));

    if (std::floor (x) == x)
        return juce::String (x, 1);

    return trimFixedPoint (juce::String (x, std::min (decimalsFor (magnitude), maxDecimalPlaces)));
}

void writeString (juce::String& out, const juce::String& text)
{
    out << '"';

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        switch (c)
        {
            case '"':  out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\b': out << "\\b"; break;
            case '\f': out << "\\f"; break;
            case '\n': out << "\\n"; break;
            case '\r': out << "\\r"; break;
            case '\t': out << "\\t"; break;
            default:
                if (c < 32)
                    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                else
                    out << juce::String::charToString (c); // UTF-8 as it is
                break;
        }
    }

    out << '"';
}

// Recurses through the tree: for a pattern that is the root object, a lane object, its step array,
// then the numbers. Properties are written in their stored order, which for a pattern is lane
// order.
void writeValue (juce::String& out, const juce::var& v)
{
    if (auto* object = v.getDynamicObject())
    {
        out << '{';
        const auto& properties = object->getProperties();

        for (int i = 0; i < properties.size(); ++i)
        {
            if (i > 0)
                out << ", ";

            writeString (out, properties.getName (i).toString());
            out << ": ";
            writeValue (out, properties.getValueAt (i));
        }

        out << '}';
    }
    else if (auto* array = v.getArray())
    {
        out << '[';

        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out << ", ";

            writeValue (out, array->getReference (i));
        }

        out << ']';
    }
    else if (v.isDouble())
        out << numberText ((double) v);
    else if (v.isInt() || v.isInt64())
        out << juce::String ((juce::int64) v);
    else if (v.isBool())
        out << ((bool) v ? "true" : "false");
    else if (v.isString())
        writeString (out, v.toString());
    else
        out << "null";
}
} // namespace

juce::String patternToJson (const Pattern& pattern)
{
    juce::String text;
    text.preallocateBytes (2048);
    writeValue (text, patternToVar (pattern));
    return text;
}

Pattern patternFromJson (const juce::String& text)
{
    // This has to run before the parse, because JUCE's JSON parser recurses with the nesting and
    // very deep text could exhaust the stack.
    if (jsonNestingTooDeep (text))
        return makeDefaultPattern();

    // Text that fails to parse gives a void var, which patternFromVar answers with the default
    // pattern.
    return patternFromVar (juce::JSON::parse (text));
}
