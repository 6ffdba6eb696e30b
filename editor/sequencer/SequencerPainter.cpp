#include "editor/sequencer/SequencerPainter.h"

#include "editor/look/DrawingKit.h"
#include "editor/look/Palette.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
namespace palette = theme::palette;
using theme::box;

const juce::Colour offStep { 0xff23272e };
const juce::Colour gateBar = palette::orange;

// The step numbers sit in one row under the last lane, every fourth column.
constexpr float stepNumberTop = 251.0f;

juce::Colour white (int alpha) { return juce::Colours::white.withAlpha ((juce::uint8) alpha); }
juce::Colour black (int alpha) { return juce::Colours::black.withAlpha ((juce::uint8) alpha); }

int layerSize (int size, float pixelScale) { return juce::jmax (1, juce::roundToInt ((float) size * pixelScale)); }
} // namespace

bool SequencerPainter::isStale (float pixelScale, juce::Rectangle<int> bounds, int visibleSteps) const noexcept
{
    return staticLayer.isNull() || std::abs (pixelScale - staticLayerScale) > 0.01f || visibleSteps != staticLayerSteps
           || staticLayer.getWidth() != layerSize (bounds.getWidth(), pixelScale)
           || staticLayer.getHeight() != layerSize (bounds.getHeight(), pixelScale);
}

void SequencerPainter::paint (juce::Graphics& g, juce::Rectangle<int> bounds, const SequencerLayout& layout,
                              const Lanes& lanes, const Captions& captions)
{
    const auto visible = layout.visibleSteps();
    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());

    if (isStale (scale, bounds, visible))
    {
        staticLayerScale = scale;
        staticLayerSteps = visible;
        staticLayer = juce::Image (juce::Image::ARGB, layerSize (bounds.getWidth(), scale),
                                   layerSize (bounds.getHeight(), scale), true, juce::NativeImageType());
        juce::Graphics layer (staticLayer);
        layer.addTransform (juce::AffineTransform::scale (scale));
        drawStaticLayer (layer, bounds.toFloat(), layout, captions);
    }

    g.setOpacity (1.0f);
    g.drawImage (staticLayer, bounds.toFloat(), juce::RectanglePlacement::stretchToFit);

    // A playhead's move repaints a few cells only: lanes and cells outside them are skipped.
    const auto clip = g.getClipBounds().toFloat();

    for (int lane = 0; lane < laneCount; ++lane)
    {
        if (! clip.intersects (layout.laneBounds (lane).expanded (4.0f)))
            continue;

        drawLane (g, layout, lanes.pattern, lane, clip);

        if (lane == LaneIndex::steps)
            drawGateLengths (g, layout, lanes.pattern, clip);

        drawMarkers (g, layout, lanes, lane);
    }
}

void SequencerPainter::drawMarkers (juce::Graphics& g, const SequencerLayout& layout, const Lanes& lanes, int lane)
{
    const auto visible = layout.visibleSteps();
    const auto r = layout.laneBounds (lane);
    const auto area = layout.stepsArea (lane);
    const auto cw = layout.columnWidth();
    const auto colour = laneInfo (lane).colour;
    const auto length = lanes.pattern.lanes[(size_t) lane].len;

    if (length < visible)
    {
        const auto x = area.getX() + (float) length * cw;
        g.setColour (colour.withAlpha ((juce::uint8) 76));
        g.fillRect (box (x - 2.5f, r.getY() + 1.0f, 5.0f, r.getHeight() - 2.0f));
        g.setColour (colour);
        g.fillRect (box (x - 1.0f, r.getY() + 1.0f, 2.0f, r.getHeight() - 2.0f));
    }

    const auto p = lanes.playheads[(size_t) lane];

    if (lanes.running && p >= 0 && p < visible)
    {
        const auto head = box (area.getX() + (float) p * cw + 0.5f, r.getY() + 1.0f, cw - 1.0f, r.getHeight() - 2.0f);
        const auto isSteps = lane == LaneIndex::steps;
        g.setColour ((isSteps ? juce::Colours::white : colour).withAlpha ((juce::uint8) 46));
        g.fillRoundedRectangle (head.expanded (1.0f), 4.0f);
        g.setColour (isSteps ? juce::Colours::white : colour.brighter (0.5f));
        g.drawRoundedRectangle (head, 3.0f, 1.4f);
    }
}

void SequencerPainter::drawLane (juce::Graphics& g, const SequencerLayout& layout, const Pattern& pattern, int lane,
                                 juce::Rectangle<float> clip)
{
    const auto visible = layout.visibleSteps();
    const auto r = layout.laneBounds (lane);
    const auto& info = laneInfo (lane);
    const auto colour = info.colour;
    const auto& laneData = pattern.lanes[(size_t) lane];

    const auto lengthBox = layout.lengthBoxBounds (lane);
    theme::drawText (g, juce::String (laneData.len), lengthBox, theme::font (12.0f),
                     laneData.len == maxLaneSteps / 2 ? palette::labelGrey : colour, juce::Justification::centred);
    const auto mid = lengthBox.getCentreY();
    g.setColour (palette::dimGrey);
    g.fillRect (box (lengthBox.getX() + 3.0f, mid - 0.5f, 3.0f, 1.0f));
    g.fillRect (box (lengthBox.getX() + 34.0f, mid - 0.5f, 3.0f, 1.0f));
    g.fillRect (box (lengthBox.getX() + 35.0f, mid - 1.5f, 1.0f, 3.0f));

    const auto area = layout.stepsArea (lane);
    const auto cw = layout.columnWidth();
    const auto showText = cw >= 22.0f;

    for (int s = 0; s < visible; ++s)
    {
        const auto left = area.getX() + (float) s * cw;
        const auto cell = box (left + 1.5f, r.getY() + 2.0f, cw - 3.0f, r.getHeight() - 4.0f);

        if (! clip.intersects (box (left, r.getY(), cw, r.getHeight()).expanded (2.0f)))
            continue;

        if (s >= laneData.len)
        {
            g.setColour (black (128));
            g.fillRect (cell);
            continue;
        }

        const auto v = laneData.v[(size_t) s];
        const auto midY = cell.getCentreY();

        switch (lane)
        {
            case LaneIndex::steps:
            {
                const auto on = v > 0.5f;

                if (on)
                {
                    g.setColour (colour.withAlpha ((juce::uint8) 64));
                    g.fillRoundedRectangle (cell.expanded (1.5f), 4.5f);
                }

                g.setColour (black (178));
                g.fillRoundedRectangle (cell.translated (0.0f, 1.2f), 3.5f);

                const auto base = on ? colour : offStep;
                g.setGradientFill (juce::ColourGradient::vertical (base.brighter (on ? 0.35f : 0.15f), cell.getY(),
                                                                   base.darker (on ? 0.25f : 0.4f), cell.getBottom()));
                g.fillRoundedRectangle (cell, 3.5f);

                if (on)
                {
                    g.setGradientFill (juce::ColourGradient (white (115), cell.getCentre(), white (0), cell.getTopLeft(), true));
                    g.fillRoundedRectangle (cell, 3.5f);
                }

                g.setColour (white (on ? 128 : 26));
                g.fillRoundedRectangle (box (cell.getX() + 3.0f, cell.getY() + 1.0f, cell.getWidth() - 6.0f, 1.0f), 0.5f);
                break;
            }

            case LaneIndex::length:
            {
                const auto k = (float) (SequencerLayout::nearestLengthIndex (v) + 1);
                const auto top = cell.getBottom() - cell.getHeight() * k / (float) SequencerLayout::lengthValues.size();
                drawStepCell (g, colour, box (cell.getX() + 1.0f, top, cell.getWidth() - 2.0f, cell.getBottom() - top), 0.8f);

                if (showText)
                {
                    g.setColour (palette::text);
                    g.setFont (theme::font (9.5f));
                    g.drawText (laneValueText (LaneIndex::length, v), cell, juce::Justification::centred, false);
                }
                break;
            }

            case LaneIndex::note:
            case LaneIndex::cutoff:
            {
                g.setColour (white (20));
                g.fillRect (box (cell.getX(), midY - 0.5f, cell.getWidth(), 1.0f));

                const auto ratio = juce::jlimit (-1.0f, 1.0f, v / info.maxValue);

                if (std::abs (ratio) > 0.001f)
                {
                    const auto height = cell.getHeight() / 2.0f * std::abs (ratio);
                    const auto top = ratio > 0.0f ? midY - height : midY;
                    const auto bar = box (cell.getX() + 1.0f, top, cell.getWidth() - 2.0f, height);
                    g.setGradientFill (juce::ColourGradient::vertical (colour.brighter (0.25f).withAlpha ((juce::uint8) 230), bar.getY(),
                                                                       colour.darker (0.45f).withAlpha ((juce::uint8) 230), bar.getBottom()));
                    g.fillRoundedRectangle (bar, 1.5f);
                    g.setColour (white (69));
                    g.fillRect (box (cell.getX() + 2.0f, top, cell.getWidth() - 4.0f, 1.0f));
                }

                if (lane == LaneIndex::note && showText && std::abs (v) > 0.5f)
                {
                    g.setColour (palette::text);
                    g.setFont (theme::font (10.0f));
                    g.drawText (laneValueText (LaneIndex::note, v), cell, juce::Justification::centred, false);
                }
                break;
            }

            default:
            {
                const auto n = juce::jlimit (0.0f, 1.0f, (v - info.minValue) / (info.maxValue - info.minValue));
                const auto top = cell.getBottom() - cell.getHeight() * n;
                const auto alpha = lane == LaneIndex::velocity ? 0.55f + 0.4f * n : 0.85f;
                drawStepCell (g, colour, box (cell.getX() + 1.0f, top, cell.getWidth() - 2.0f, cell.getBottom() - top), alpha);

                if (lane == LaneIndex::delay || lane == LaneIndex::reverb)
                {
                    g.setColour (white (46));
                    g.fillRect (box (cell.getX(), midY - 0.5f, cell.getWidth(), 1.0f));
                }
                break;
            }
        }
    }
}

void SequencerPainter::drawGateLengths (juce::Graphics& g, const SequencerLayout& layout, const Pattern& pattern,
                                        juce::Rectangle<float> clip)
{
    const auto visible = layout.visibleSteps();
    const auto r = layout.laneBounds (LaneIndex::steps);
    const auto area = layout.stepsArea (LaneIndex::steps);
    const auto cw = layout.columnWidth();
    const auto& gates = pattern.lanes[LaneIndex::steps];
    const auto& lengths = pattern.lanes[LaneIndex::length];
    const auto lengthCount = std::clamp (lengths.len, 1, maxLaneSteps);
    const auto bottom = r.getBottom();

    for (int s = 0; s < juce::jmin (gates.len, visible); ++s)
    {
        if (! (gates.v[(size_t) s] > 0.5f))
            continue;

        const auto gate = lengths.v[(size_t) (((s % lengthCount) + lengthCount) % lengthCount)];
        const auto x0 = area.getX() + (float) s * cw;
        const auto x1 = juce::jmin (x0 + gate * cw, area.getRight() - 2.0f);
        const auto w = x1 - x0;

        if (! clip.intersects (box (x0, bottom - 8.0f, juce::jmax (w, 4.0f) + 2.0f, 7.0f)))
            continue;

        g.setColour (gateBar.withAlpha ((juce::uint8) 64));
        g.fillRoundedRectangle (box (x0 + 1.0f, bottom - 7.0f, juce::jmax (w - 1.0f, 4.0f), 5.0f), 2.5f);
        g.setColour (gateBar);
        g.fillRoundedRectangle (box (x0 + 2.0f, bottom - 6.0f, juce::jmax (w - 3.0f, 3.0f), 3.0f), 1.5f);
    }
}

void SequencerPainter::drawStepCell (juce::Graphics& g, juce::Colour laneColour, juce::Rectangle<float> rect, float alpha)
{
    if (rect.getHeight() <= 0.0f)
        return;

    const auto a = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0f));
    g.setGradientFill (juce::ColourGradient::vertical (laneColour.brighter (0.25f).withAlpha (a), rect.getY(),
                                                       laneColour.darker (0.45f).withAlpha (a), rect.getBottom()));
    g.fillRoundedRectangle (rect, 1.5f);
    g.setColour (white (juce::jlimit (0, 255, juce::roundToInt (0.3f * alpha * 255.0f))));
    g.fillRect (box (rect.getX() + 1.0f, rect.getY(), rect.getWidth() - 2.0f, 1.0f));
}

void SequencerPainter::drawStaticLayer (juce::Graphics& g, juce::Rectangle<float> bounds, const SequencerLayout& layout,
                                        const Captions& captions)
{
    constexpr auto captionSpacing = 1.2f;
    theme::drawSection (g, bounds, "SEQUENCER", palette::gold);

    const auto visible = layout.visibleSteps();
    const auto cw = layout.columnWidth();

    for (const auto& caption : captions)
        theme::drawEngravedCaption (g, caption.text,
                                    box (caption.control.getX() - 4.0f - caption.width, caption.control.getY(),
                                         caption.width, caption.control.getHeight()),
                                    9.0f, captionSpacing, palette::labelGrey, juce::Justification::centredRight);

    for (int lane = 0; lane < laneCount; ++lane)
    {
        const auto r = layout.laneBounds (lane);
        const auto& info = laneInfo (lane);

        theme::drawEngravedCaption (g, info.label, layout.labelBounds (lane), 9.0f, captionSpacing, info.colour,
                                    juce::Justification::centredLeft);
        theme::fillDisplay (g, layout.lengthBoxBounds (lane), 3.0f);

        const auto dice = layout.diceButtonBounds (lane);
        const auto s = dice.getWidth();
        const auto faceHeight = juce::jmax (s - 1.5f, 0.0f);
        theme::drawKeycap (g, dice.withHeight (faceHeight), 4.0f, palette::keycap, false, false, true);
        g.setColour (info.colour.withAlpha ((juce::uint8) 0xd9));

        for (const auto& [fx, fy] : { std::pair { 0.3f, 0.3f }, { 0.7f, 0.7f }, { 0.5f, 0.5f }, { 0.7f, 0.3f }, { 0.3f, 0.7f } })
        {
            const auto diameter = 0.15f * s;
            g.fillEllipse (box (dice.getX() + fx * s - diameter / 2.0f, dice.getY() + fy * faceHeight - diameter / 2.0f,
                                diameter, diameter));
        }

        const auto area = layout.stepsArea (lane);
        theme::drawInset (g, area.expanded (1.0f), 4.0f);

        // The beat bands lie under the cells and depend only on the columns: drawn once here.
        g.setColour (white (8));

        for (int column = 0; column < visible; column += 4)
            g.fillRect (box (area.getX() + (float) column * cw + 0.5f, r.getY() + 1.0f, 4.0f * cw - 1.0f, r.getHeight() - 2.0f));
    }

    const auto area = layout.stepsArea (laneCount - 1);

    for (int n = 0; n < visible; n += 4)
        theme::drawEngravedCaption (g, juce::String (n + 1),
                                    box (area.getX() + (float) n * cw + 3.0f, stepNumberTop, 30.0f, 10.0f), 8.5f,
                                    captionSpacing, palette::dimGrey, juce::Justification::centredLeft);
}
