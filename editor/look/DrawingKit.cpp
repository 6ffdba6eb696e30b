#include "editor/look/DrawingKit.h"

#include "editor/look/EmbeddedTypeface.h"
#include "editor/look/Palette.h"
#include "editor/look/Skins.h"

#include "PlinkwellResources.h"

#include <cmath>

namespace theme
{
namespace
{
// Surface colours; each goes through tint so the skin can recolour it.
const juce::Colour panelTop { 0xff30343b };
const juce::Colour panelMiddle { 0xff1f2228 };
const juce::Colour panelBottom { 0xff13151a };
const juce::Colour backgroundTop { 0xff1b1d21 };
const juce::Colour backgroundMiddle { 0xff131417 };
const juce::Colour backgroundBottom { 0xff09090b };

// Screw heads.
const juce::Colour screwLight { 0xff8a8e96 };
const juce::Colour screwDark { 0xff1a1c20 };

// Engraved title: a bright face with a darker band across the middle.
const juce::Colour engraveTop { 0xffffffff };
const juce::Colour engraveUpperBand { 0xffa9adb3 };
const juce::Colour engraveLowerBand { 0xfff2f4f6 };
const juce::Colour engraveBottom { 0xffd5d8dc };

// Knob.
const juce::Colour skirtTop { 0xff3b3e45 };
const juce::Colour skirtBottom { 0xff050506 };
const juce::Colour capTop { 0xff50545c };
const juce::Colour capBottom { 0xff0b0c0e };
const juce::Colour faceTop { 0xff131417 };
const juce::Colour faceBottom { 0xff30333a };
const juce::Colour pointer { 0xfff4f5f7 };

const juce::Colour ledUnlitOuter { 0xff15171a };

// Displays and insets: near-black glass.
const juce::Colour displayTop { 0xff030405 };
const juce::Colour displayBottom { 0xff0d1014 };
const juce::Colour insetTop { 0xff040506 };
const juce::Colour insetBottom { 0xff0e1013 };

const juce::Colour sectionTitle { 0xf0e9ecf1 };
const juce::Colour headerLogoColour { 0xffeeeff1 };
const juce::Colour headerTagline { 0xe63fd0c9 };
const juce::Colour headerMaker { 0xffa0a5ad };

constexpr float pi = juce::MathConstants<float>::pi;

juce::Colour black (juce::uint32 alpha) { return juce::Colour (alpha << 24); }
juce::Colour white (juce::uint32 alpha) { return juce::Colour ((alpha << 24) | 0x00ffffffu); }

juce::ColourGradient vertical (juce::Colour top, float y1, juce::Colour bottom, float y2, float x = 0.0f)
{
    return juce::ColourGradient (top, x, y1, bottom, x, y2, false);
}

/** Each placed screw keeps a slot angle of its own, from where it sits. */
float screwAngle (juce::Point<float> centre)
{
    return std::fmod (0.91f * centre.y + 0.37f * centre.x, pi);
}

void strokeRoundLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float width,
                      const juce::AffineTransform& transform = {})
{
    juce::Path line;
    line.startNewSubPath (from);
    line.lineTo (to);
    g.strokePath (line, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  transform);
}

juce::Path arc (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path path;
    path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return path;
}

juce::Typeface::Ptr embeddedTypeface()
{
    static const juce::Typeface::Ptr typeface =
        createEmbeddedTypeface (BinaryData::LeagueSpartanBold_otf, (size_t) BinaryData::LeagueSpartanBold_otfSize);
    return typeface;
}
} // namespace

juce::Font font (float height)
{
    return juce::Font (embeddedTypeface()).withHeight (height);
}

juce::Image recolourDarkGreys (const juce::Image& source, juce::Colour colour)
{
    if (! source.isValid())
        return {};

    // The source may be the image cache's own copy; never write into that one.
    auto image = source.convertedToFormat (juce::Image::ARGB);
    image.duplicateIfShared();

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = pixels.getPixelColour (x, y);

            if (pixel.getAlpha() != 0 && pixel.getSaturation() < 0.2f && pixel.getBrightness() < 0.35f)
                pixels.setPixelColour (x, y, colour.withAlpha (pixel.getAlpha()));
        }
    }

    return image;
}

juce::Image logoImage (juce::Colour colour)
{
    return recolourDarkGreys (loadLogoImage(), colour);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float radius, juce::Colour accent, bool withScrews)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (black (0x29));

    for (int n = 4; n >= 1; --n)
    {
        const auto f = (float) n;
        g.fillRoundedRectangle (box (x - 0.7f * f, y + 0.2f * f, w + 1.4f * f, h + 1.4f * f), radius + f);
    }

    juce::Path outline;
    outline.addRoundedRectangle (area, radius);
    fillPanelSurface (g, outline, area, accent);

    g.setGradientFill (vertical (white (0x33), y, black (0x8c), y + h));
    g.drawRoundedRectangle (box (x + 0.75f, y + 0.75f, w - 1.5f, h - 1.5f), radius, 1.5f);

    g.setColour (black (0xd9));
    g.drawRoundedRectangle (area, radius, 0.9f);

    if (withScrews)
    {
        for (const auto centre : { juce::Point<float> (x + 8.5f, y + 8.5f), juce::Point<float> (x + w - 8.5f, y + 8.5f),
                                   juce::Point<float> (x + 8.5f, y + h - 8.5f), juce::Point<float> (x + w - 8.5f, y + h - 8.5f) })
            drawScrew (g, centre, 3.3f, screwAngle (centre));
    }
}

void fillPanelSurface (juce::Graphics& g, const juce::Path& outline, juce::Rectangle<float> area, juce::Colour accent)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (outline);

    const auto top = tint (panelTop).interpolatedWith (accent, 0.045f);
    const auto middle = tint (panelMiddle).interpolatedWith (accent, 0.04f);
    const auto bottom = tint (panelBottom).interpolatedWith (accent, 0.03f);

    auto body = vertical (top, y, bottom, y + h);
    body.addColour (0.42, middle);
    g.setGradientFill (body);
    g.fillPath (outline);

    g.setGradientFill (juce::ColourGradient (white (0x0e), x, y, white (0x00), x + w / 2.0f, y + h, false));
    g.fillPath (outline);

    g.setTiledImageFill (brushedTexture(), 0, 0, 0.6f);
    g.fillPath (outline);
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
{
    const auto cx = centre.x, cy = centre.y, r = radius;

    g.setColour (black (0x8c));
    g.fillEllipse (cx - r - 1.2f, cy - r - 0.6f, 2.0f * r + 2.4f, 2.0f * r + 2.4f);

    const auto head = box (cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.setGradientFill (juce::ColourGradient (screwLight, cx - 0.45f * r, cy - 0.55f * r,
                                             screwDark, cx + 0.9f * r, cy + 0.9f * r, true));
    g.fillEllipse (head);
    g.setColour (black (0x99));
    g.drawEllipse (head, 0.6f);

    const auto width = juce::jmax (0.28f * r, 0.8f);

    for (const auto t : { slotAngle, slotAngle + pi / 2.0f })
    {
        const auto dx = 0.62f * r * std::cos (t);
        const auto dy = 0.62f * r * std::sin (t);

        g.setColour (white (0x29));
        g.drawLine (cx - dx, cy - dy + 0.5f, cx + dx, cy + dy + 0.5f, width);
        g.setColour (black (0xb2));
        g.drawLine (cx - dx, cy - dy, cx + dx, cy + dy, width);
    }
}

juce::Path glyphOutline (const juce::Font& glyphFont, juce::juce_wchar character)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (glyphFont, juce::String::charToString (character), 0.0f, 0.0f);

    juce::Path outline;
    glyphs.createPath (outline);
    return outline;
}

float drawEngravedText (juce::Graphics& g, const juce::String& text, float x, float top, float capHeight, float spacing)
{
    // Scale the font so that a capital H is exactly capHeight tall, whatever the typeface's metrics.
    constexpr float referenceHeight = 40.0f;
    const auto reference = glyphOutline (font (referenceHeight), 'H').getBounds().getHeight();
    const auto height = reference > 0.0f ? juce::jlimit (0.1f, 10000.0f, referenceHeight * capHeight / reference)
                                         : referenceHeight;
    const auto textFont = font (height);
    const auto baseline = top + capHeight;
    constexpr juce::juce_wchar blank = ' ';

    auto face = vertical (engraveTop, top, engraveBottom, baseline);
    face.addColour (0.48, engraveUpperBand);
    face.addColour (0.56, engraveLowerBand);

    juce::juce_wchar previous = 0;
    bool first = true;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto character = p.getAndAdvance();

        if (character == blank)
        {
            x += 0.42f * capHeight;
        }
        else
        {
            if (! first && previous != blank)
                x += spacing;

            auto outline = glyphOutline (textFont, character);
            const auto ink = outline.getBounds();
            outline.applyTransform (juce::AffineTransform::translation (x - ink.getX(), baseline));

            g.setColour (black (0xbf));
            g.fillPath (outline, juce::AffineTransform::translation (0.0f, 1.3f));
            g.setGradientFill (face);
            g.fillPath (outline);

            x += ink.getWidth();
        }

        previous = character;
        first = false;
    }

    return x;
}

void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float angle, float startAngle, float endAngle,
               juce::Colour accent, bool bipolar, bool highlighted)
{
    const auto centre = area.getCentre();
    const auto cx = centre.x, cy = centre.y;
    const auto diameter = juce::jmin (area.getWidth(), area.getHeight()) - 11.0f;
    const auto m = diameter / 2.0f;
    const auto trackRadius = m + 4.0f;
    const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::rounded;

    if (trackRadius > 0.0f)
    {
        const auto track = arc (centre, trackRadius, startAngle, endAngle);
        g.setColour (black (0xbf));
        g.strokePath (track, juce::PathStrokeType (3.6f, joint, cap));
        g.setColour (white (0x0f));
        g.strokePath (track, juce::PathStrokeType (3.6f, joint, cap), juce::AffineTransform::translation (0.0f, 0.8f));

        const auto origin = bipolar ? (startAngle + endAngle) / 2.0f : startAngle;

        if (std::abs (angle - origin) > 0.01f)
        {
            const auto value = arc (centre, trackRadius, juce::jmin (angle, origin), juce::jmax (angle, origin));
            g.setColour (accent.withAlpha ((juce::uint8) 0x38));
            g.strokePath (value, juce::PathStrokeType (7.0f, joint, cap));
            g.setColour (accent);
            g.strokePath (value, juce::PathStrokeType (2.6f, joint, cap));
        }
    }

    const auto body = box (cx - m + 1.0f, cy - m + 1.0f, diameter - 2.0f, diameter - 2.0f);

    // Too small a knob to show a body.
    if (body.isEmpty())
        return;

    const auto R = body.getWidth() / 2.0f;

    g.setColour (black (0x21));

    for (int n = 4; n >= 1; --n)
    {
        const auto f = (float) n;
        g.fillEllipse (body.getX() - 0.6f * f, body.getY() + f + 1.0f - 0.6f * f,
                       body.getWidth() + 1.2f * f, body.getHeight() + 1.2f * f);
    }

    g.setGradientFill (vertical (skirtTop, body.getY(), skirtBottom, body.getBottom()));
    g.fillEllipse (body);

    // Knurl: lit from the upper left.
    const auto ticks = juce::jlimit (24, 64, (int) (2.4f * R));

    for (int i = 0; i < ticks; ++i)
    {
        const auto t = (float) i * 2.0f * pi / (float) ticks;
        const auto c = std::cos (t), s = std::sin (t);
        const auto alpha = (0.5f - (s + c) * 0.5f * 0.7071f) * 0.24f + 0.03f;

        g.setColour (juce::Colours::white.withAlpha (alpha));
        strokeRoundLine (g, { cx + 0.84f * R * c, cy + 0.84f * R * s }, { cx + 0.98f * R * c, cy + 0.98f * R * s }, 0.9f);
    }

    const auto k = 0.17f * R;
    const auto capBox = box (body.getX() + k, body.getY() + k, body.getWidth() - 2.0f * k, body.getHeight() - 2.0f * k);
    const auto E = capBox.getWidth();

    g.setColour (black (0xa6));
    g.fillEllipse (capBox.getX() - 0.8f, capBox.getY(), E + 1.6f, E + 1.6f);
    g.setGradientFill (vertical (capTop, capBox.getY(), capBottom, capBox.getBottom()));
    g.fillEllipse (capBox);

    const auto face = capBox.reduced (0.09f * E);
    const auto H = face.getWidth();
    g.setGradientFill (vertical (faceTop, face.getY(), faceBottom, face.getBottom()));
    g.fillEllipse (face);

    g.setGradientFill (vertical (white (highlighted ? 0x80 : 0x4c), capBox.getY(), white (0x00), capBox.getY() + E / 2.0f));
    g.drawEllipse (box (capBox.getX() + 0.5f, capBox.getY() + 0.5f, E - 1.0f, E - 1.0f), 0.9f);

    g.setColour (white (0x12));
    g.fillEllipse (face.getX() + 0.18f * H, face.getY() + 0.1f * H, 0.34f * H, 0.2f * H);

    const auto J = E / 2.0f;
    const auto turn = juce::AffineTransform::rotation (angle).translated (cx, cy);
    g.setColour (black (0x99));
    strokeRoundLine (g, { 0.0f, -0.95f * J }, { 0.0f, -0.32f * J }, 3.2f, turn.translated (0.0f, 0.6f));
    g.setColour (pointer);
    strokeRoundLine (g, { 0.0f, -0.95f * J }, { 0.0f, -0.32f * J }, 2.0f, turn);
    g.setColour (accent);
    strokeRoundLine (g, { 0.0f, -0.95f * J }, { 0.0f, -0.72f * J }, 2.2f, turn);
}

void drawLed (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, bool lit)
{
    const auto cx = centre.x, cy = centre.y, r = radius;
    const auto lens = box (cx - r, cy - r, 2.0f * r, 2.0f * r);

    if (lit)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x2e));
        g.fillEllipse (lens.expanded (1.6f * r));
        g.setColour (colour.withAlpha ((juce::uint8) 0x4c));
        g.fillEllipse (lens.expanded (0.7f * r));
    }

    g.setColour (black (0xb2));
    g.fillEllipse (lens.expanded (1.0f));

    const auto inner = lit ? colour.brighter (0.9f) : colour.withSaturation (0.3f).darker (1.6f);
    const auto outer = lit ? colour.darker (0.2f) : ledUnlitOuter;
    g.setGradientFill (juce::ColourGradient (inner, cx - 0.4f * r, cy - 0.5f * r, outer, cx + r, cy + r, true));
    g.fillEllipse (lens);

    g.setColour (white (lit ? 0xb2 : 0x26));
    g.fillEllipse (cx - r + 0.45f * r, cy - r + 0.35f * r, 0.6f * r, 0.45f * r);
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& textFont,
               juce::Colour colour, juce::Justification justification)
{
    g.setFont (textFont);
    g.setColour (colour.withAlpha ((juce::uint8) 0x29));

    for (const auto offset : { juce::Point<float> (-1.2f, 0.0f), juce::Point<float> (1.2f, 0.0f),
                               juce::Point<float> (0.0f, -1.2f), juce::Point<float> (0.0f, 1.2f) })
        g.drawText (text, area + offset, justification, false);

    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

void fillDisplay (juce::Graphics& g, juce::Rectangle<float> area, float radius)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (white (0x17));
    g.fillRoundedRectangle (box (x - 1.0f, y + 0.2f, w + 2.0f, h + 2.0f), radius + 1.0f);
    g.setColour (black (0xcc));
    g.fillRoundedRectangle (box (x - 1.0f, y - 1.8f, w + 2.0f, h + 2.0f), radius + 1.0f);

    g.setGradientFill (vertical (displayTop, y, displayBottom, y + h));
    g.fillRoundedRectangle (area, radius);

    g.setGradientFill (vertical (black (0xd9), y, black (0x00), y + 7.0f));
    g.fillRoundedRectangle (box (x, y, w, juce::jlimit (0.0f, 7.0f, h)), radius);
}

void drawDisplayGloss (juce::Graphics& g, juce::Rectangle<float> area, float radius)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setGradientFill (vertical (white (0x12), y, white (0x00), y + h / 2.0f));
    g.fillRoundedRectangle (box (x + 1.5f, y + 1.5f, w - 3.0f, h / 2.0f), juce::jmax (radius - 1.0f, 1.0f));
}

void drawInset (juce::Graphics& g, juce::Rectangle<float> area, float radius)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (white (0x12));
    g.fillRoundedRectangle (box (x, y + 1.0f, w, h), radius);

    g.setGradientFill (vertical (insetTop, y, insetBottom, y + h));
    g.fillRoundedRectangle (area, radius);

    g.setGradientFill (vertical (black (0xbf), y, black (0x00), y + 5.0f));
    g.fillRoundedRectangle (box (x, y, w, juce::jlimit (0.0f, 5.0f, h)), radius);
}

void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float fontHeight,
                  float spacing, juce::Justification justification)
{
    // JUCE's kerning factor is a fraction of the font height; callers think in pixels.
    g.setFont (font (fontHeight).withExtraKerningFactor (spacing / juce::jmax (fontHeight, 1.0f)));
    g.drawText (text, area, justification, false);
}

void drawEngravedCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float fontHeight,
                          float spacing, juce::Colour colour, juce::Justification justification)
{
    g.setColour (palette::engraveShadow);
    drawCaption (g, text, area.translated (0.0f, 1.0f), fontHeight, spacing, justification);
    g.setColour (colour);
    drawCaption (g, text, area, fontHeight, spacing, justification);
}

void drawSection (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, juce::Colour accent)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth();

    drawPanel (g, area, 9.0f, accent, true);

    if (title.isEmpty())
        return;

    drawLed (g, { x + 26.0f, y + 16.5f }, 3.4f, accent, true);

    drawEngravedCaption (g, title, box (x + 37.0f, y + 8.0f, w - 60.0f, 18.0f), 11.5f, 2.4f, sectionTitle,
                         juce::Justification::centredLeft);
}

void drawHeader (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto cy = y + h / 2.0f;

    drawPanel (g, area, 5.0f, palette::teal, false);

    for (const auto centre : { juce::Point<float> (x + 7.0f, cy), juce::Point<float> (x + w - 7.0f, cy) })
        drawScrew (g, centre, 2.8f, std::fmod (0.13f * centre.x, pi));

    const auto inset = box (x + 15.0f, y + 4.5f, w - 30.0f, h - 9.0f);
    g.setColour (black (0x99));
    g.drawRoundedRectangle (inset, 3.0f, 1.0f);
    g.setColour (white (0x0f));
    g.drawRoundedRectangle (inset.translated (0.0f, 0.8f), 3.0f, 1.0f);

    // Built once; it no longer depends on the image cache afterwards.
    static const juce::Image logo = logoImage (headerLogoColour);

    constexpr float logoSide = 26.35f;
    constexpr float logoCentre = 38.26f;

    if (logo.isValid())
    {
        g.setOpacity (1.0f);
        g.drawImage (logo, juce::Rectangle<float> (logoSide, logoSide).withCentre ({ x + logoCentre, cy }),
                     juce::RectanglePlacement::centred);
    }

    // The title keeps its place whether or not the logo could be drawn.
    const auto titleEnd = drawEngravedText (g, "PLINKWELL", x + logoCentre + logoSide / 2.0f + 10.0f, cy - 8.5f, 17.0f, 2.21f);

    const auto left = titleEnd + 12.0f;
    const auto width = (x + w - 17.0f) - left;
    g.setFont (font (8.0f));

    const auto drawTagline = [&] (const juce::String& text, float top, juce::Colour colour)
    {
        g.setColour (white (0x14));
        g.drawText (text, box (left, top + 0.8f, width, 11.0f), juce::Justification::centredLeft, true);
        g.setColour (colour);
        g.drawText (text, box (left, top, width, 11.0f), juce::Justification::centredLeft, true);
    };

    drawTagline ("DUB  DEEP  MINIMAL", cy - 11.5f, headerTagline);
    drawTagline ("BY CORVESSA", cy + 0.5f, headerMaker);
}

void drawKeycap (juce::Graphics& g, juce::Rectangle<float> area, float radius, juce::Colour colour,
                 bool pressed, bool lit, bool enabled)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto r = radius;

    if (lit)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x38));
        g.fillRoundedRectangle (box (x - 2.5f, y - 2.5f, w + 5.0f, h + 5.0f), r + 2.5f);
    }

    const auto drop = pressed ? 0.8f : 2.4f;
    g.setColour (black (enabled ? 0xb2 : 0x4c));
    g.fillRoundedRectangle (box (x - 0.5f, y + drop - 0.5f, w + 1.0f, h + 1.0f), r + 0.5f);

    const auto key = pressed ? area.translated (0.0f, 1.0f) : area;

    if (! enabled)
        colour = colour.withMultipliedSaturation (0.3f).darker (0.4f);

    g.setGradientFill (vertical (colour.brighter (lit ? 0.35f : 0.22f), key.getY(),
                                 colour.darker (lit ? 0.15f : 0.35f), key.getBottom()));
    g.fillRoundedRectangle (key, r);

    if (lit)
    {
        g.setGradientFill (juce::ColourGradient (white (0x59), key.getCentre(), white (0x00), key.getTopLeft(), true));
        g.fillRoundedRectangle (key, r);
    }

    g.setColour (white (pressed ? 0x14 : (lit ? 0x99 : 0x2e)));
    g.fillRoundedRectangle (box (key.getX() + 0.6f * r, key.getY() + 1.0f, key.getWidth() - 1.2f * r, 1.0f), 0.5f);

    g.setColour (black (0xd9));
    g.drawRoundedRectangle (key, r, 0.9f);
}

void drawBackground (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto cx = x + w / 2.0f;

    auto wash = vertical (tint (backgroundTop), y, tint (backgroundBottom), y + h, cx);
    wash.addColour (0.35, tint (backgroundMiddle));
    g.setGradientFill (wash);
    g.fillRect (area);

    g.setTiledImageFill (grainTexture(), 0, 0, 1.0f);
    g.fillRect (area);

    g.setGradientFill (juce::ColourGradient (black (0x00), cx, y + 0.4f * h, black (0x73), x, y, true));
    g.fillRect (area);

    g.setColour (black (0xcc));
    g.drawRoundedRectangle (box (x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f), 10.0f, 1.0f);

    g.setGradientFill (vertical (white (0x29), y, white (0x05), y + h));
    g.drawRoundedRectangle (box (x + 2.0f, y + 2.0f, w - 4.0f, h - 4.0f), 9.0f, 1.2f);

    for (const auto centre : { juce::Point<float> (x + 9.0f, y + 9.0f), juce::Point<float> (x + w - 9.0f, y + 9.0f),
                               juce::Point<float> (x + 9.0f, y + h - 9.0f), juce::Point<float> (x + w - 9.0f, y + h - 9.0f) })
        drawScrew (g, centre, 4.2f, screwAngle (centre));
}

bool drawSymbol (juce::Graphics& g, juce::juce_wchar symbol, juce::Rectangle<float> area, float fontHeight,
                 juce::Colour colour)
{
    constexpr juce::juce_wchar filledStar = 0x2605, hollowStar = 0x2606, gear = 0x2699;

    if (symbol != filledStar && symbol != hollowStar && symbol != gear)
        return false;

    const auto size = fontHeight * 0.9f;
    const auto centre = area.getCentre();
    juce::Path path;
    g.setColour (colour);

    if (symbol == gear)
    {
        constexpr int teeth = 8;
        const auto outer = size * 0.5f, inner = size * 0.36f, hole = size * 0.16f;

        // Flat-topped teeth: alternate arcs of the outer and the inner radius, joined square.
        for (int i = 0; i < teeth * 2; ++i)
        {
            const auto radius = i % 2 == 0 ? outer : inner;
            const auto a0 = juce::MathConstants<float>::twoPi * ((float) i - 0.5f) / (float) (teeth * 2);
            const auto a1 = juce::MathConstants<float>::twoPi * ((float) i + 0.5f) / (float) (teeth * 2);
            const auto p0 = centre.getPointOnCircumference (radius, a0);

            if (i == 0)
                path.startNewSubPath (p0);
            else
                path.lineTo (p0);

            path.lineTo (centre.getPointOnCircumference (radius, a1));
        }

        path.closeSubPath();
        path.addEllipse (centre.x - hole, centre.y - hole, hole * 2.0f, hole * 2.0f);
        path.setUsingNonZeroWinding (false);
        g.fillPath (path);
        return true;
    }

    path.addStar (centre, 5, size * 0.24f, size * 0.56f);

    if (symbol == filledStar)
        g.fillPath (path);
    else
        g.strokePath (path, juce::PathStrokeType (juce::jmax (1.0f, size * 0.09f), juce::PathStrokeType::curved));

    return true;
}

} // namespace theme

juce::Image loadLogoImage()
{
    return juce::ImageCache::getFromMemory (BinaryData::CorvessaLogo_png, BinaryData::CorvessaLogo_pngSize);
}
