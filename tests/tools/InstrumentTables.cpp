// Prints the instrument's own tables as JSON for the data check of the factory presets
// (scripts/check_factory_presets.py), so that the check reads ids, kinds, ranges, steps,
// choice texts, chord symbols and lane values from the code the instrument runs rather than
// from a copy of its own.
//
//     plinkwell_instrument_tables [output.json]      (standard output without an argument)

#include "model/ChordTypes.h"
#include "model/ParameterTable.h"
#include "model/Pattern.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace
{
/** The shortest text that reads back as the same float: 0.3f gives 0.3, 41.0f gives 41. */
std::string number (float value)
{
    char text[32];
    const auto result = std::to_chars (std::begin (text), std::end (text), value);
    return std::string (text, result.ptr);
}

std::string quoted (const juce::String& text)
{
    std::string out = "\"";

    for (const char* c = text.toRawUTF8(); *c != 0; ++c)
    {
        const auto byte = (unsigned char) *c;

        if (byte == '"' || byte == '\\')
            out += '\\';

        if (byte < 0x20)
        {
            char escape[8];
            std::snprintf (escape, sizeof (escape), "\\u%04x", byte);
            out += escape;
        }
        else
        {
            out += *c;
        }
    }

    return out + "\"";
}

const char* kindName (ParameterKind kind)
{
    switch (kind)
    {
        case ParameterKind::Float: return "float";
        case ParameterKind::Int: return "int";
        case ParameterKind::Choice: return "choice";
        case ParameterKind::Bool: return "bool";
    }

    return "";
}

template <typename Range, typename Write>
std::string list (const Range& items, Write write)
{
    std::string out = "[";
    bool first = true;

    for (const auto& item : items)
    {
        out += first ? "" : ", ";
        out += write (item);
        first = false;
    }

    return out + "]";
}

/** Every value the pattern model keeps for a lane: what its quantiser gives on a grid finer
    than any lane's resolution (a quarter step is the finest). */
std::set<float> legalLaneValues (int lane)
{
    const auto& info = laneInfo (lane);
    std::set<float> values;
    const int points = (int) std::lround ((info.maxValue - info.minValue) * 64.0f);

    for (int i = 0; i <= points; ++i)
        values.insert (quantizeLaneValue (lane, info.minValue + (float) i / 64.0f));

    return values;
}

std::string tablesJson()
{
    std::ostringstream out;
    out << "{\n \"parameters\": [\n";

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& spec = getParameterSpec (i);
        out << "  {\"id\": " << quoted (spec.id) << ", \"kind\": \"" << kindName (spec.kind) << "\""
            << ", \"min\": " << number (spec.minValue) << ", \"max\": " << number (spec.maxValue)
            << ", \"default\": " << number (spec.defaultValue) << ", \"step\": " << number (spec.step)
            << ", \"choices\": " << list (spec.choices, [] (const juce::String& s) { return quoted (s); })
            << "}" << (i + 1 < parameterCount ? "," : "") << "\n";
    }

    out << " ],\n \"chordSymbols\": "
        << list (chordTypes(), [] (const ChordType& type) { return quoted (type.symbol); }) << ",\n";
    out << " \"lanes\": [\n";

    for (int lane = 0; lane < laneCount; ++lane)
    {
        const auto& info = laneInfo (lane);
        out << "  {\"id\": " << quoted (info.id) << ", \"min\": " << number (info.minValue)
            << ", \"max\": " << number (info.maxValue) << ", \"integer\": " << (info.isInteger ? "true" : "false")
            << ", \"values\": " << list (legalLaneValues (lane), number) << "}"
            << (lane + 1 < laneCount ? "," : "") << "\n";
    }

    out << " ]\n}\n";
    return out.str();
}
} // namespace

int main (int argc, char* argv[])
{
    const auto json = tablesJson();

    if (argc < 2)
    {
        std::cout << json;
        return std::cout.good() ? 0 : 1;
    }

    std::ofstream file (argv[1], std::ios::binary | std::ios::trunc);
    file << json;
    file.close();

    if (! file)
    {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }

    return 0;
}
