#include "editor/updates/Release.h"

#include "model/JsonNesting.h"

#include <limits>

namespace pkw::updates
{
namespace
{
constexpr int maxVersionLength = 20;
constexpr int maxAddressLength = 500;

/** Blank, quote and angle brackets would break out of the places an address is written.
    Backquote and backslash have no place in an address either (it carries them
    percent-encoded), and browsers read a backslash as a slash, which can move where the host
    part ends. A "$" is legal in an address and stays: no shell ever sees one. */
const char* const refusedAddressCharacters = " \"<>`\\";

bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || c == 0x7f;
}

/** Walks the dot-separated parts of a trimmed version text. An empty text has no parts;
    two dots in a row give an empty part, which reads as 0. */
class VersionParts
{
public:
    explicit VersionParts (const juce::String& version)
        : text (version.trim()), p (text.getCharPointer()), done (text.isEmpty())
    {
    }

    bool atEnd() const noexcept { return done; }

    /** The next part's value; 0 once the parts are used up. */
    juce::int64 next() noexcept
    {
        if (done)
            return 0;

        const auto value = readPart();

        while (! p.isEmpty() && *p != '.')
            ++p;

        if (p.isEmpty())
            done = true;
        else
            ++p;

        return value;
    }

private:
    /** The part at p as a decimal integer read from its start: blanks, an optional sign, then
        digits up to the first other character. Saturates instead of overflowing. */
    juce::int64 readPart() noexcept
    {
        auto q = p;

        while (! q.isEmpty() && *q != '.' && juce::CharacterFunctions::isWhitespace (*q))
            ++q;

        bool negative = false;

        if (*q == '-' || *q == '+')
        {
            negative = *q == '-';
            ++q;
        }

        constexpr auto limit = std::numeric_limits<juce::int64>::max();
        juce::int64 value = 0;

        for (; *q >= '0' && *q <= '9'; ++q)
        {
            const auto digit = (juce::int64) (*q - '0');
            value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
        }

        return negative ? -value : value;
    }

    juce::String text;
    juce::String::CharPointerType p;
    bool done;
};
} // namespace

bool isCleanVersion (const juce::String& version)
{
    return version.isNotEmpty()
        && version.length() <= maxVersionLength
        && version.containsOnly ("0123456789.")
        && version.containsChar ('.');
}

bool isCleanAddress (const juce::String& address)
{
    if (address.length() > maxAddressLength
        || ! address.startsWithIgnoreCase ("https://")
        || address.containsAnyOf (refusedAddressCharacters))
        return false;

    for (auto p = address.getCharPointer(); ! p.isEmpty();)
        if (isControlCharacter (p.getAndAdvance()))
            return false;

    return true;
}

Release Release::sanitised() const
{
    const auto cleanAddress = [] (const juce::String& text)
    {
        const auto trimmed = text.trim();
        return isCleanAddress (trimmed) ? trimmed : juce::String();
    };

    const auto trimmedVersion = version.trim();

    return { isCleanVersion (trimmedVersion) ? trimmedVersion : juce::String(),
             cleanAddress (page),
             cleanAddress (mac),
             cleanAddress (windows) };
}

juce::String Release::downloadUrl() const
{
    return windows.isNotEmpty() ? windows : page;
}

Release parseRelease (const juce::String& text, const juce::String& key)
{
    if (key.isEmpty() || jsonNestingTooDeep (text))
        return {};

    const auto root = juce::JSON::parse (text);

    if (! root.isObject())
        return {};

    const auto* object = root.getProperty (juce::Identifier (key), {}).getDynamicObject();

    if (object == nullptr)
        return {};

    const auto field = [object] (const char* name) { return object->getProperty (name).toString(); };

    return Release { field ("version"), field ("page"), field ("mac"), field ("windows") }.sanitised();
}

Release releaseFromBody (const void* data, size_t size)
{
    // The cap on an answer is far below this; a larger block is not an answer.
    if (data == nullptr || size > (size_t) std::numeric_limits<int>::max())
        return {};

    // JUCE's decoder reads the byte after an empty text (a body of just a byte-order mark):
    // a copy ending in a zero byte gives it one to read.
    juce::MemoryBlock bytes (data, size);
    bytes.append ("", 1);
    return parseRelease (juce::String::createStringFromData (bytes.getData(), (int) size), "plinkwell");
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    VersionParts left (a), right (b);

    while (! left.atEnd() || ! right.atEnd())
    {
        const auto x = left.next();
        const auto y = right.next();

        if (x != y)
            return x < y ? -1 : 1;
    }

    return 0;
}

} // namespace pkw::updates
