#include "editor/look/EmbeddedTypeface.h"

juce::Typeface::Ptr createEmbeddedTypeface (const void* fontData, size_t fontDataSize)
{
    // JUCE's FreeType typeface already scales its outlines by the hhea ascender plus descender.
    return juce::Typeface::createSystemTypefaceFor (fontData, fontDataSize);
}
