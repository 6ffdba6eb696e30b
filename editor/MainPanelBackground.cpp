#include "editor/MainPanel.h"

#include "editor/DrawingKit.h"
#include "editor/Palette.h"
#include "model/ChordTypes.h"
#include "model/ParameterChoices.h"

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

struct Card
{
    const char* title;
    juce::Rectangle<float> area;
};

struct GroupLabel
{
    const char* text;
    float x, y, width;
    juce::Colour colour;
    juce::Justification justification;
    float fontHeight;
    bool onChordCard; // drawn with the card, which changes with the chord's family
};

const juce::Justification left = juce::Justification::centredLeft;
const juce::Justification right = juce::Justification::centredRight;
const juce::Justification centred = juce::Justification::centred;

// x and y give the top left of the caption's box, not the baseline: OUT, at y 25 with font height
// 9, fills 25 to 37. A caption lying on the CHORD card needs true in the last column; with false
// it would be drawn before the card that then goes over it.
const GroupLabel groupLabels[] {
    { "OUT", 1182, 25, 32, palette::labelGrey, right, 9, false },
    { "VOICING", 28, 266, 200, palette::labelGrey, left, 9, true },
    { "LOW ROOT", 372, 266, 200, palette::labelGrey, left, 9, true },
    { "PLAY", 350, 322, 200, palette::labelGrey, left, 9, true },
    { "CHORUS", 1098, 232, 132, palette::labelGrey, centred, 9, false },
    { "FILTER", 28, 703, 64, palette::labelGrey, centred, 9, false },
    { "CHARACTER", 96, 703, 84, palette::labelGrey, centred, 9, false },
    { "AMP", 494, 829, 160, palette::labelGrey, left, 9, false },
    { "VINTAGE", 930, 798, 66, palette::labelGrey, centred, 9, false },
    { "TAPE", 716, 722, 64, palette::teal, left, 11, false },
    { "ECHO", 716, 738, 64, palette::teal, left, 11, false },
    { "SPACE", 716, 826, 64, palette::purple, left, 11, false },
};

void drawHelpText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    // Breaks the text over at most four lines and may squeeze it to 90% of its width. Colour and
    // font come from the graphics context, so the caller sets both first.
    g.drawFittedText (text, area, juce::Justification::topLeft, 4, 0.9f);
}
} // namespace

void MainPanel::drawGroupLabel (juce::Graphics& g, const juce::String& text, float x, float y, float width,
                                juce::Colour colour, juce::Justification justification, float fontHeight)
{
    // The cast picks the withAlpha overload that counts from 0 to 255, so 0x99 (153) is 60%
    // opaque. The shadow is drawn one unit lower and before the caption, which then covers all but
    // its lower edge.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    theme::drawCaption (g, text, { x, y + 1.0f, width, fontHeight + 3.0f }, fontHeight, 1.2f, justification);
    g.setColour (colour);
    theme::drawCaption (g, text, { x, y, width, fontHeight + 3.0f }, fontHeight, 1.2f, justification);
}

void MainPanel::drawBackground (juce::Graphics& g) const
{
    drawFixedLayer (g);
    drawChordAndSourceLayer (g);
}

// Being static, this pass can't read the processor. Whatever depends on a parameter belongs in
// drawChordAndSourceLayer().
void MainPanel::drawFixedLayer (juce::Graphics& g)
{
    theme::drawBackground (g, { 0.0f, 0.0f, (float) canvasWidth, (float) canvasHeight });
    theme::drawHeader (g, { 20.0f, 9.0f, 420.0f, 44.0f });
    // Rectangles are x, y, width, height. Neighbouring cards keep a gap of 10: PLAY ends at 594 +
    // 406 = 1000 and SOUND starts at 1010.
    theme::drawSection (g, { 594, 68, 406, 322 }, "PLAY", palette::gold);
    theme::drawSection (g, { 1010, 68, 376, 322 }, "SOUND", palette::blue);
    theme::drawSection (g, { 14, 672, 676, 218 }, "TONE", palette::orange);
    theme::drawSection (g, { 700, 672, 686, 218 }, "DUB STATION", palette::teal);

    for (const auto& label : groupLabels)
        if (! label.onChordCard)
            drawGroupLabel (g, label.text, label.x, label.y, label.width, label.colour, label.justification, label.fontHeight);

    // Etched dividers: a dark line with a faint light one a pixel below or to the right.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    // The horizontal divider parts ECHO from SPACE on the DUB STATION card; the vertical one
    // stands on the TONE card.
    g.drawLine (716.0f, 787.0f, 1372.0f, 787.0f, 1.0f);
    g.drawLine (480.0f, 706.0f, 480.0f, 772.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
    g.drawLine (716.0f, 788.0f, 1372.0f, 788.0f, 1.0f);
    g.drawLine (481.0f, 706.0f, 481.0f, 772.0f, 1.0f);

    g.setColour (palette::labelGrey);
    g.setFont (theme::font (10.5f));
    // This box, 770 to 984 across and 316 to 374 down, lies on the PLAY card, so the card must be
    // drawn before it.
    drawHelpText (g, playHint, { 770, 316, 214, 58 });
}

// The CHORD card (shadow included) and the source's help text overlap nothing else of the
// picture, so drawing them last gives the same pixels as drawing the cards in their order.
void MainPanel::drawChordAndSourceLayer (juce::Graphics& g) const
{
    const auto chord = juce::jlimit (0, chordTypeCount - 1, juce::roundToInt (link.value (ParameterIndex::chord)));
    theme::drawSection (g, { 14, 68, 570, 322 }, "CHORD", familyColour (chordTypes()[(size_t) chord].family));

    for (const auto& label : groupLabels)
        if (label.onChordCard)
            drawGroupLabel (g, label.text, label.x, label.y, label.width, label.colour, label.justification, label.fontHeight);

    g.setColour (palette::labelGrey);
    g.setFont (theme::font (10.5f));
    drawHelpText (g, engineHelpText (juce::roundToInt (link.value (ParameterIndex::source))), { 1024, 312, 270, 60 });
}
