#pragma once

#include <juce_graphics/juce_graphics.h>

/** The typeface of an OpenType font held in memory, drawn at the same size on every platform:
    a font height spans the font's hhea ascender plus descender, as FreeType measures it on
    Linux, where the editor's layout was fitted. One implementation file per platform. */
juce::Typeface::Ptr createEmbeddedTypeface (const void* fontData, size_t fontDataSize);
