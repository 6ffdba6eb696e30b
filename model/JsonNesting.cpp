/*
 * Scans the text once, tracking bracket depth and quoted strings without recursion, and stops at
 * the seventeenth bracket open at once.
 */
#include "model/JsonNesting.h"

#include <algorithm>

bool jsonNestingTooDeep (const juce::String& text)
{
    int depth = 0;
    bool inString = false;
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (inString)
        {
            if (c == '\\')
            {
                if (p.isEmpty())
                    break;

                // Skips the escaped character, so that \" does not end the string.
                p.getAndAdvance();
            }
            else if (c == quote)
            {
                inString = false;
            }
        }
        else if (c == '"' || c == '\'')
        {
            inString = true;
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > maxJsonNesting)
                return true;
        }
        else if (c == '}' || c == ']')
        {
            // A stray closer cannot push the depth below zero and so offset later openers.
            depth = std::max (0, depth - 1);
        }
    }

    return false;
}
