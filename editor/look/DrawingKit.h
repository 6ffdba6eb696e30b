#pragma once

#include "editor/look/Textures.h"

#include <juce_graphics/juce_graphics.h>

/** The editor's hardware look as stateless drawing functions: panels with screws, engraved
    title, inset displays, keycaps, LEDs and knobs, plus the embedded typeface, the two
    procedural textures and the recoloured logo, each built once per process. */
namespace theme
{

/** A rectangle whose sizes below 0 become 0, so an area shrunk past nothing draws nothing. */
inline juce::Rectangle<float> box (float x, float y, float w, float h)
{
    return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
}

/** The embedded typeface at a height in pixels. Every text of the editor uses it. */
juce::Font font (float height);

/** A copy of the maker's logo whose dark, unsaturated pixels take colour; null when the
    embedded logo cannot be decoded. */
juce::Image logoImage (juce::Colour colour);
/** An unshared ARGB copy of source in which every visible pixel of HSB saturation below 0.2 and
    brightness below 0.35 takes colour's red, green and blue, keeping its alpha. */
juce::Image recolourDarkGreys (const juce::Image& source, juce::Colour colour);

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float radius, juce::Colour accent, bool withScrews);
void fillPanelSurface (juce::Graphics& g, const juce::Path& outline, juce::Rectangle<float> area, juce::Colour accent);
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);
juce::Path glyphOutline (const juce::Font& glyphFont, juce::juce_wchar character);
/** Returns the pen position after the last glyph. */
float drawEngravedText (juce::Graphics& g, const juce::String& text, float x, float top, float capHeight, float spacing);
void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float angle, float startAngle, float endAngle,
               juce::Colour accent, bool bipolar, bool highlighted);
void drawLed (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, bool lit);
/** A glowing readout: four faint offset copies, then the text. */
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& textFont,
               juce::Colour colour, juce::Justification justification);
void fillDisplay (juce::Graphics& g, juce::Rectangle<float> area, float radius);
void drawDisplayGloss (juce::Graphics& g, juce::Rectangle<float> area, float radius);
void drawInset (juce::Graphics& g, juce::Rectangle<float> area, float radius);
/** Letter-spaced caption in the graphics' current colour; spacing in pixels between letters. */
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float fontHeight,
                  float spacing, juce::Justification justification);
/** A caption engraved into the panel: drawCaption in the shadow colour one pixel below, then in
    colour in place. */
void drawEngravedCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float fontHeight,
                          float spacing, juce::Colour colour, juce::Justification justification);
void drawSection (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, juce::Colour accent);
void drawHeader (juce::Graphics& g, juce::Rectangle<float> area);
void drawKeycap (juce::Graphics& g, juce::Rectangle<float> area, float radius, juce::Colour colour,
                 bool pressed, bool lit, bool enabled);
void drawBackground (juce::Graphics& g, juce::Rectangle<float> area);

/** Draws, centred in area at the size of a glyph of fontHeight, one of the symbols the
    embedded typeface has no glyph for: the favourite stars U+2605 and U+2606 and the gear
    U+2699. False, drawing nothing, for any other character. */
bool drawSymbol (juce::Graphics& g, juce::juce_wchar symbol, juce::Rectangle<float> area, float fontHeight,
                 juce::Colour colour);

} // namespace theme

/** The embedded logo PNG (512 x 512 RGBA) through JUCE's image cache. */
juce::Image loadLogoImage();
