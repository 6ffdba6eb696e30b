#pragma once

#include <juce_core/juce_core.h>

/** The guard every JSON text passes before JUCE's recursive parser sees it: the pattern text
    of states and presets and the update service's answer alike. */

/** Deeper nesting than any text of ours needs; far enough from what would exhaust the stack. */
inline constexpr int maxJsonNesting = 16;

/** True when text opens more than maxJsonNesting objects or arrays at once. Brackets inside
    quoted strings (single or double quotes, with backslash escapes) do not count. */
bool jsonNestingTooDeep (const juce::String& text);
