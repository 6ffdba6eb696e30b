#include "model/XmlDataFile.h"

#include <cstring>
#include <limits>
#include <string_view>

namespace
{
// Our files nest two deep (root, children); the limit leaves room for hand-made files while
// keeping JUCE's recursive parser far from the end of any thread's stack.
constexpr int maxXmlNesting = 16;

bool isBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The ASCII characters that JUCE's parser accepts in tag and attribute names. Its parser also
// takes non-ASCII letters; we refuse those, which can only refuse more, never less.
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

bool isDigit (char c) noexcept    { return c >= '0' && c <= '9'; }
bool isHexDigit (char c) noexcept { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/** Walks a document the way JUCE's parser does, through the part of XML that JUCE writes, and
    measures its real element depth. Comments, CDATA and quoted values are skipped as the parser
    skips them, so markup hidden inside them cannot fake closings. Whatever lies outside that
    part (a DOCTYPE, entities of a DTD, "<" inside a value, a bare "&", a stray quote, a
    processing instruction inside an element) is refused instead of guessed at: there JUCE's
    own error recovery would decide the depth, or loop. */
class XmlShapeCheck
{
public:
    XmlShapeCheck (const char* data, size_t size) noexcept
        : p (data), end (data + size)
    {
        // The parser sees text only up to the first zero byte.
        if (const auto* zero = static_cast<const char*> (std::memchr (data, 0, size)))
            end = zero;
    }

    /** True for a complete root element in that plain XML, nested at most 16 deep. */
    bool passes() noexcept
    {
        if (! skipMisc() || ! startsWith ("<") || ! isNameChar (peek (1)))
            return false;

        int depth = 0;

        for (;;)
        {
            // p is at the "<" of a start tag.
            ++p;
            skipName();

            if (++depth > maxXmlNesting)
                return false;

            bool selfClosing = false;

            if (! skipAttributes (selfClosing))
                return false;

            if (selfClosing && --depth == 0)
                return true;

            if (! skipContentToNextStartTag (depth))
                return false;

            if (depth == 0)
                return true;
        }
    }

private:
    const char* p;
    const char* end;

    char peek (size_t ahead = 0) const noexcept
    {
        return (size_t) (end - p) > ahead ? p[ahead] : '\0';
    }

    bool startsWith (std::string_view text) const noexcept
    {
        return (size_t) (end - p) >= text.size() && std::memcmp (p, text.data(), text.size()) == 0;
    }

    bool skipPast (std::string_view terminator) noexcept
    {
        const std::string_view rest (p, (size_t) (end - p));
        const auto at = rest.find (terminator);

        if (at == std::string_view::npos)
            return false;

        p += at + terminator.size();
        return true;
    }

    void skipBlanks() noexcept
    {
        while (p < end && isBlank (*p))
            ++p;
    }

    bool skipName() noexcept
    {
        const auto* start = p;

        while (p < end && isNameChar (*p))
            ++p;

        return p != start;
    }

    // Blanks, comments and processing instructions (the XML declaration among them).
    bool skipMisc() noexcept
    {
        for (;;)
        {
            skipBlanks();

            if (startsWith ("<!--"))
            {
                p += 4;

                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                p += 2;

                if (! skipPast ("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // The references that JUCE's reader consumes exactly up to their ";".
    bool skipReference() noexcept
    {
        for (auto name : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
        {
            if (startsWith (name))
            {
                p += std::strlen (name);
                return true;
            }
        }

        if (! startsWith ("&#"))
            return false;

        p += 2;
        const bool hex = peek() == 'x';
        p += hex ? 1 : 0;
        const int maxDigits = hex ? 8 : 12;
        int digits = 0;

        while (p < end && (hex ? isHexDigit (*p) : isDigit (*p)) && digits < maxDigits)
        {
            ++p;
            ++digits;
        }

        if (digits == 0 || peek() != ';')
            return false;

        ++p;
        return true;
    }

    bool skipQuotedValue() noexcept
    {
        const char quote = *p++;

        while (p < end)
        {
            const char c = *p;

            if (c == quote)
            {
                ++p;
                return true;
            }

            if (c == '<')
                return false;

            if (c == '&')
            {
                if (! skipReference())
                    return false;

                continue;
            }

            ++p;
        }

        return false;
    }

    // From after a start tag's name to after its ">" or "/>".
    bool skipAttributes (bool& selfClosing) noexcept
    {
        for (;;)
        {
            skipBlanks();

            if (startsWith ("/>"))
            {
                p += 2;
                selfClosing = true;
                return true;
            }

            if (startsWith (">"))
            {
                ++p;
                return true;
            }

            if (! skipName())
                return false;

            skipBlanks();

            if (peek() != '=')
                return false;

            ++p;
            skipBlanks();

            if (peek() != '"' && peek() != '\'')
                return false;

            if (! skipQuotedValue())
                return false;
        }
    }

    // Through text, comments, CDATA and end tags until the "<" of the next start tag, or until
    // the root element has ended (depth 0).
    bool skipContentToNextStartTag (int& depth) noexcept
    {
        while (p < end)
        {
            const char c = *p;

            if (c == '&')
            {
                if (! skipReference())
                    return false;
            }
            else if (c != '<')
            {
                ++p;
            }
            else if (startsWith ("<!--"))
            {
                p += 4;

                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                // JUCE's parser never gets past an instruction that is followed by text inside
                // an element: it skips it, rolls back to read the text and meets it again.
                return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                p += 9;

                if (! skipPast ("]]>"))
                    return false;
            }
            else if (startsWith ("</"))
            {
                p += 2;

                if (! skipName())
                    return false;

                skipBlanks();

                if (peek() != '>')
                    return false;

                ++p;

                if (--depth == 0)
                    return true;
            }
            else
            {
                return isNameChar (peek (1));
            }
        }

        return false; // the text ended inside an element
    }
};

constexpr std::string_view utf8ByteOrderMark ("\xEF\xBB\xBF");
} // namespace

bool xmlNestingTooDeep (const char* data, size_t size) noexcept
{
    if (data == nullptr || size < 2)
        return false;

    int depth = 0;

    for (size_t i = 0; i + 1 < size; ++i)
    {
        const char c = data[i];
        const char next = data[i + 1];

        if (c == '<')
        {
            if (next == '/')
                --depth;
            else if (next != '?' && next != '!' && ++depth > maxXmlNesting)
                return true;
        }
        else if (c == '/' && next == '>')
        {
            --depth;
        }
    }

    return false;
}

std::unique_ptr<juce::XmlElement> parseXmlData (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return {};

    auto* text = static_cast<const char*> (data);

    if (xmlNestingTooDeep (text, size))
        return {};

    if (std::string_view (text, size).substr (0, utf8ByteOrderMark.size()) == utf8ByteOrderMark)
    {
        text += utf8ByteOrderMark.size();
        size -= utf8ByteOrderMark.size();
    }

    // JUCE decodes invalid UTF-8 by reading past the end of a broken sequence, so it is
    // refused before it reaches the decoder.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return {};

    // The parser also reads overlong sequences as the characters they spell ("\xC0\xA6" is an
    // "&"), markup that the byte-wise shape check below never sees: only text that is its own
    // shortest UTF-8 goes on. Written out again from its characters, such text comes back the
    // same; like the parser, it ends at its first zero byte.
    const auto decoded = juce::String::fromUTF8 (text, (int) size);
    const juce::String reencoded (decoded.toUTF32());
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, size));
    const auto textBytes = zero != nullptr ? (size_t) (zero - text) : size;

    if (std::string_view (reencoded.toRawUTF8()) != std::string_view (text, textBytes))
        return {};

    if (! XmlShapeCheck (text, size).passes())
        return {};

    juce::XmlDocument document (decoded);
    return document.getDocumentElement();
}

bool readFileUpTo (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    out.reset();

    if (file == juce::File() || maxBytes < 0 || file.getSize() > maxBytes)
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    const auto count = in.readIntoMemoryBlock (out, (ssize_t) maxBytes + 1);

    if (in.getStatus().failed() || (juce::int64) count > maxBytes)
    {
        out.reset();
        return false;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes)
{
    juce::MemoryBlock data;

    if (! readFileUpTo (file, maxBytes, data))
        return {};

    return parseXmlData (data.getData(), data.getSize());
}

bool writeXmlFile (const juce::XmlElement& element, const juce::File& target)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        return false;

    juce::MemoryOutputStream text;
    element.writeTo (text, juce::XmlElement::TextFormat());

    // Named ".tmp" rather than with the target's extension, so that a temporary file left
    // behind by a crash is never listed as a preset.
    const auto temporary = folder.getNonexistentChildFile (target.getFileNameWithoutExtension() + "_temp"
                                                             + juce::String::toHexString (juce::Random().nextInt()),
                                                           ".tmp", false);
    const juce::TemporaryFile cleanup (target, temporary); // deletes the temporary file on every way out

    {
        juce::FileOutputStream out (temporary);

        if (! out.openedOk())
            return false;

        const bool written = out.write (text.getData(), text.getDataSize());
        out.flush(); // also syncs the file to disk before it replaces the old one

        if (! written || out.getStatus().failed())
            return false;
    }

    // A short write (a full disk) is not always reported as an error; the size is the proof.
    if (temporary.getSize() != (juce::int64) text.getDataSize())
        return false;

    return cleanup.overwriteTargetFileWithTemporary();
}
