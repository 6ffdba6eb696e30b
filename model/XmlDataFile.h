#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** The instrument's small XML files on disk: a bounded, guarded reader and a writer that
    replaces a file whole or leaves it as it was. */

/** True when the XML text of size bytes nests deeper than 16 levels, by a single pass over
    the raw bytes that runs before any parser: "<" followed by anything but "/", "?" or "!"
    opens, "</" and "/>" close. It knows no comments, CDATA or quoting, and the count may go
    below zero, so on its own it is no proof of a shallow document (see parseXmlData). */
bool xmlNestingTooDeep (const char* data, size_t size) noexcept;

/** Parses an XML document held in memory. Refused, giving null: text that xmlNestingTooDeep
    refuses; bytes that are not UTF-8; a document whose real element nesting is deeper than
    16; and anything outside the plain XML that JUCE writes (elements, quoted attributes, the
    five named and the numeric character references, text, comments, CDATA, and processing
    instructions before the root), such as a DOCTYPE. A leading UTF-8 byte-order mark is skipped.
    Anything after the root element's end is ignored, as JUCE's parser ignores it. */
std::unique_ptr<juce::XmlElement> parseXmlData (const void* data, size_t size);

/** Reads a whole file of at most maxBytes bytes into out, never reading more than one byte
    beyond the limit (so a file that grows, or a device, cannot exhaust memory).
    False for a missing, unreadable or larger file. */
bool readFileUpTo (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out);

/** readFileUpTo, then parseXmlData; null on any failure. */
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes);

/** Writes element as a document in JUCE's default text format (XML declaration, attributes
    wrapped after 60 characters, CR LF line ends) to a temporary file beside target, checks
    that every byte arrived, then renames it over target. On any failure target is left as it
    was, the temporary file is removed and the result is false. The folder must exist. */
bool writeXmlFile (const juce::XmlElement& element, const juce::File& target);
