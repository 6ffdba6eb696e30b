#include "editor/panel/MainPanelBackground.h"

#include "editor/look/DrawingKit.h"
#include "editor/look/Palette.h"
#include "editor/panel/PanelCards.h"
#include "model/ChordTypes.h"
#include "model/ParameterChoices.h"

#include <cmath>

namespace
{
namespace palette = theme::palette;

/** What each sound source does and what COLOR means for it; the first word is its name. */
juce::String engineHelpText (int source)
{
    switch (source)
    {
        case VoiceSource::pulse: return "PULSE  two pulses with a slow PWM: soft strings and pads. COLOR narrows them.";
        case VoiceSource::organ: return "ORGAN  drawbars, percussion and a key click: the Chicago organ stab. COLOR = brighter stops.";
        case VoiceSource::keys: return "KEYS  an FM electric piano that barks when you hit it. COLOR = how hard the tines are.";
        case VoiceSource::glass: return "GLASS  FM bells and glassy chords. COLOR = how metallic.";
        case VoiceSource::vox: return "VOX  saws through vowel formants: chords that sing. COLOR goes from oo to ee.";
        default: return "ANALOG  two saws through a warm ladder: the classic dub stab. COLOR blends towards square.";
    }
}

const char* const playHint = "Hold a key: the chord plays on it. SEQ ON: the sequencer plays it, the key sets the root.";

// The meter's caption in the title row, which belongs to no card.
const PanelLabel meterLabel { "OUT", 1182, 25, 32, palette::labelGrey, juce::Justification::centredRight, 9 };

int clampedChord (int chord)
{
    return juce::jlimit (0, chordTypeCount - 1, chord);
}

/** A caption engraved in a box font height + 3 tall, vertically centred. */
void drawLabel (juce::Graphics& g, const PanelLabel& label)
{
    theme::drawEngravedCaption (g, label.text, { label.x, label.y, label.width, label.fontHeight + 3.0f },
                                label.fontHeight, 1.2f, label.colour, label.justification);
}

void drawLabels (juce::Graphics& g, const PanelCard& card)
{
    for (const auto& label : card.labels)
        drawLabel (g, label);
}

void drawHelpText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour (palette::labelGrey);
    g.setFont (theme::font (10.5f));
    g.drawFittedText (text, area, juce::Justification::topLeft, 4, 0.9f);
}

bool isChordCard (const PanelCard& card)
{
    return &card == &panelCard (PanelCardId::chord);
}
} // namespace

int MainPanelBackground::keyFor (int chord, int source)
{
    return (int) chordTypes()[(size_t) clampedChord (chord)].family * 16 + source;
}

void MainPanelBackground::paint (juce::Graphics& g, juce::Rectangle<float> area, int chord, int source)
{
    const auto pixelScale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto key = keyFor (chord, source);

    if (backgroundCache.isNull() || std::abs (pixelScale - cachedScale) > 0.01f || key != cachedKey)
    {
        cachedScale = pixelScale;
        cachedKey = key;
        const auto width = juce::roundToInt ((float) panelCanvasWidth * pixelScale);
        const auto height = juce::roundToInt ((float) panelCanvasHeight * pixelScale);

        if (fixedLayer.isNull() || fixedLayerScale != pixelScale)
        {
            fixedLayerScale = pixelScale;
            fixedLayer = juce::Image (juce::Image::ARGB, width, height, true, juce::NativeImageType());
            juce::Graphics layerGraphics (fixedLayer);
            layerGraphics.addTransform (juce::AffineTransform::scale (pixelScale));
            drawFixedLayer (layerGraphics);
        }

        backgroundCache = fixedLayer.createCopy();
        juce::Graphics cacheGraphics (backgroundCache);
        cacheGraphics.addTransform (juce::AffineTransform::scale (pixelScale));
        drawChordAndSourceLayer (cacheGraphics, chord, source);
    }

    g.setOpacity (1.0f);
    g.drawImage (backgroundCache, area, juce::RectanglePlacement::stretchToFit);
}

void MainPanelBackground::invalidate()
{
    backgroundCache = {};
}

void MainPanelBackground::clear()
{
    fixedLayer = {};
    backgroundCache = {};
}

void MainPanelBackground::drawFixedLayer (juce::Graphics& g)
{
    theme::drawBackground (g, { 0.0f, 0.0f, (float) panelCanvasWidth, (float) panelCanvasHeight });
    theme::drawHeader (g, { 20.0f, 9.0f, 420.0f, 44.0f });

    for (const auto& card : panelCards())
        if (! isChordCard (card))
            theme::drawSection (g, card.area, card.title, *card.accent);

    drawLabel (g, meterLabel);

    for (const auto& card : panelCards())
        if (! isChordCard (card))
            drawLabels (g, card);

    // Etched dividers: a dark line with a faint light one a pixel below or to the right.
    for (const auto& card : panelCards())
    {
        for (const auto& divider : card.dividers)
        {
            const auto horizontal = divider.getStartY() == divider.getEndY();
            const auto light = horizontal ? juce::Point<float> (0.0f, 1.0f) : juce::Point<float> (1.0f, 0.0f);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
            g.drawLine (divider, 1.0f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
            g.drawLine ({ divider.getStart() + light, divider.getEnd() + light }, 1.0f);
        }
    }

    drawHelpText (g, playHint, panelCard (PanelCardId::play).helpArea);
}

// The CHORD card (shadow included) and the source's help text overlap nothing else of the
// picture, so drawing them last gives the same pixels as drawing the cards in their order.
void MainPanelBackground::drawChordAndSourceLayer (juce::Graphics& g, int chord, int source)
{
    const auto& card = panelCard (PanelCardId::chord);
    theme::drawSection (g, card.area, card.title, familyColour (chordTypes()[(size_t) clampedChord (chord)].family));
    drawLabels (g, card);
    drawHelpText (g, engineHelpText (source), panelCard (PanelCardId::sound).helpArea);
}
