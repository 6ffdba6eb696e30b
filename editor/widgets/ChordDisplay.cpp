#include "editor/widgets/ChordDisplay.h"

#include "editor/look/DrawingKit.h"
#include "editor/look/Palette.h"
#include "model/ChordTypes.h"
#include "model/ParameterLayout.h"

#include <algorithm>

namespace
{
constexpr int keyCount = 60;
constexpr float previewVelocity = 0.85f;
constexpr int previewChannel = 1;

// Black keys in proportion to the white-key width.
constexpr float blackKeyWidth = 0.64f;
constexpr float blackKeyOffset = 0.32f;
constexpr float blackKeyHeight = 0.6f;

const juce::Colour whiteKey { 0xffe9ebee };
const juce::Colour blackKey { 0xff1b1d22 };
const juce::Colour octaveLabel { 0xff6a7180 };
// The narrowest an octave label is squeezed to on its white key.
constexpr float minimumLabelScale = 0.7f;
const juce::Colour noteListText { 0xffa0a6b2 };
const juce::Colour scanLine { 0x29000000 };      // black at 0.16
const juce::Colour keyFootShade { 0x40000000 };
const juce::Colour blackKeyShadow { 0x80000000 };

bool isBlackKey (int note) noexcept
{
    return ((0x54a >> (note % 12)) & 1) != 0;
}

int whiteKeysIn (int low, int high) noexcept
{
    int n = 0;
    for (int j = low; j <= high; ++j)
        if (! isBlackKey (j))
            ++n;
    return n;
}

/** The chord the processor triggered last: at most 8 slots, negative entries skipped. */
struct TriggeredChord
{
    std::array<int, 8> notes {};
    int count = 0;

    explicit TriggeredChord (const ChordFeedback& chord)
    {
        const auto slots = juce::jlimit (0, ChordFeedback::maxNotes, chord.noteCount);
        for (int i = 0; i < slots; ++i)
            if (const auto n = chord.notes[(size_t) i]; n >= 0)
                notes[(size_t) count++] = n;
    }

    bool operator== (const TriggeredChord& other) const noexcept
    {
        return count == other.count && std::equal (notes.begin(), notes.begin() + count, other.notes.begin());
    }

    bool contains (int note) const noexcept
    {
        return note >= 0 && note <= 127 && std::find (notes.begin(), notes.begin() + count, note) != notes.begin() + count;
    }
};
} // namespace

ChordDisplay::ChordDisplay (const EditorLink& link)
    : feedback (link.feedback),
      keyboardState (link.keyboardState),
      chordValue (*link.rawValues[(size_t) ParameterIndex::chord])
{
}

ChordDisplay::~ChordDisplay()
{
    // A held preview must never outlive the editor, or the chord would hang.
    releasePreview();
}

juce::Rectangle<float> ChordDisplay::textArea() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    return { 2.0f, 2.0f, std::max (w - 4.0f, 0.0f), std::max (h / 2.0f, 0.0f) };
}

juce::Rectangle<float> ChordDisplay::keyboardArea() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto k = std::min (h, 0.44f * h);
    return { 6.0f, h - k + 5.0f, std::max (w - 12.0f, 0.0f), std::max (k - 10.0f, 0.0f) };
}

int ChordDisplay::keyAt (float px, float py) const
{
    const auto keys = keyboardArea();
    if (px < keys.getX() || py < keys.getY() || px >= keys.getRight() || py >= keys.getBottom())
        return -1;

    const auto whiteCount = whiteKeysIn (lowKey, highKey);
    if (whiteCount <= 0)
        return -1;

    const auto d = keys.getWidth() / (float) whiteCount;

    if (py < keys.getY() + blackKeyHeight * keys.getHeight())
    {
        int whitesBefore = 0;
        for (int j = lowKey; j <= highKey; ++j)
        {
            if (! isBlackKey (j))
            {
                ++whitesBefore;
                continue;
            }

            const auto left = 6.0f + (float) whitesBefore * d - blackKeyOffset * d;
            if (px >= left && px < left + blackKeyWidth * d)
                return j;
        }
    }

    int q = 0;
    for (int j = lowKey; j <= highKey; ++j)
    {
        if (isBlackKey (j))
            continue;

        if (px >= 6.0f + (float) q * d && px < 6.0f + (float) (q + 1) * d)
            return j;

        ++q;
    }

    return -1;
}

bool ChordDisplay::isNoteSounding (int note) const
{
    if (note < 0 || note > 127)
        return false;

    return ((seenSounding[(size_t) (note / 64)] >> (note % 64)) & 1u) != 0;
}

int ChordDisplay::currentChord() const
{
    return juce::roundToInt (chordValue.load());
}

void ChordDisplay::refresh()
{
    // One read of each published group per tick; paint draws what was read here.
    const auto played = feedback.currentChord.read();
    const auto sounding = feedback.soundingNotes.read().words;
    const auto chord = currentChord();

    if (played.changeCount == seenChangeCount && sounding == seenSounding && chord == seenChord)
        return;

    const TriggeredChord triggered (played);
    seenChangeCount = played.changeCount;

    // A sequencer re-triggers the same chord on every step: when the root, the notes, the
    // sounding keys and the chosen chord all look as they did, there is nothing to redraw.
    if (sounding == seenSounding && chord == seenChord && played.root == shownChord.root
        && triggered == TriggeredChord (shownChord))
        return;

    shownChord = played;

    const auto lowest = triggered.count > 0 ? *std::min_element (triggered.notes.begin(),
                                                                 triggered.notes.begin() + triggered.count)
                                            : 127;

    // The C of the lowest note's octave, kept to the three windows that fit every chord.
    lowKey = juce::jlimit (12, 36, 12 * (lowest / 12));
    highKey = lowKey + keyCount - 1;

    seenChord = chord;
    seenSounding = sounding;
    repaint();
}

void ChordDisplay::releasePreview()
{
    if (previewNote >= 0)
        keyboardState.noteOff (previewChannel, previewNote, 0.0f);

    previewNote = -1;
}

void ChordDisplay::mouseDown (const juce::MouseEvent& e)
{
    auto n = keyAt (e.position.x, e.position.y);

    if (n < 0 && textArea().contains (e.position))
        n = shownChord.root;

    if (n < 0 || n > 127)
        return;

    // A second press (another finger) must not leave the first note hanging.
    releasePreview();
    previewNote = n;
    keyboardState.noteOn (previewChannel, n, previewVelocity);
}

void ChordDisplay::mouseUp (const juce::MouseEvent&)
{
    releasePreview();
}

void ChordDisplay::paint (juce::Graphics& g)
{
    const auto W = std::max ((float) getWidth() - 4.0f, 0.0f);
    const auto H = std::max ((float) getHeight() / 2.0f, 0.0f);
    const juce::Rectangle<float> screen (2.0f, 2.0f, W, H);

    theme::fillDisplay (g, screen, 7.0f);

    const auto chord = juce::jlimit (0, chordTypeCount - 1, currentChord());
    const auto& type = chordTypes()[(size_t) chord];
    const auto accent = familyColour (type.family);
    const auto lit = seenSounding[0] != 0 || seenSounding[1] != 0;
    const TriggeredChord triggered (shownChord);

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (3, 3, juce::roundToInt (std::max (W - 2.0f, 0.0f)), juce::roundToInt (std::max (H - 2.0f, 0.0f)));

        g.setGradientFill (juce::ColourGradient (accent.withAlpha (lit ? 0.24f : 0.08f), W / 2.0f + 2.0f, H / 2.0f + 8.0f,
                                                 accent.withAlpha (0.0f), 2.0f, 2.0f, true));
        g.fillRect (screen);

        g.setColour (scanLine);
        for (auto y = 4.0f; y < H + 2.0f; y += 3.0f)
            g.fillRect (2.0f, y, W, 1.0f);
    }

    const auto columnX = 16.0f;
    const auto t = std::max (W - 28.0f, 0.0f);
    auto a = std::max (H - 16.0f, 0.0f);

    const auto titleHeight = std::min (a, 13.0f);
    g.setColour (theme::palette::labelGrey);
    theme::drawCaption (g, "NOW PLAYING", { columnX, 10.0f, t, titleHeight }, 8.5f, 1.8f, juce::Justification::centredLeft);
    a -= titleHeight;
    const auto y1 = titleHeight + 10.0f;

    const auto s = std::min (a, 0.66f * a);
    const auto rootText = noteName (shownChord.root, false);
    const juce::String symbol (type.symbol);
    const auto rootFont = theme::font (std::min (0.98f * s, 56.0f));
    const auto symbolFont = theme::font (std::min (0.56f * s, 32.0f));
    const auto rw = rootFont.getStringWidthFloat (rootText);
    const auto sw = symbolFont.getStringWidthFloat (symbol);
    const auto x0 = columnX + t / 2.0f - (rw + 8.0f + sw) / 2.0f; // root and symbol centred as one line

    theme::drawText (g, rootText, { x0, y1, rw + 4.0f, s }, rootFont, theme::palette::text, juce::Justification::centredLeft);
    theme::drawText (g, symbol, { x0 + rw + 8.0f, y1 + 0.12f * s, sw + 6.0f, s }, symbolFont, accent,
                     juce::Justification::centredLeft);
    a -= s;
    const auto y2 = y1 + s;

    juce::StringArray names;
    for (int i = 0; i < triggered.count; ++i)
        names.add (noteName (triggered.notes[(size_t) i], true));

    theme::drawText (g, names.isEmpty() ? juce::String ("play a key") : names.joinIntoString ("   "),
                     { columnX, y2, t, a }, theme::font (12.5f), noteListText, juce::Justification::centredTop);

    theme::drawDisplayGloss (g, screen, 7.0f);

    const auto keys = keyboardArea();
    const auto ky = keys.getY();
    const auto kh = keys.getHeight();
    theme::drawInset (g, { 2.0f, ky - 4.0f, std::max (keys.getWidth() + 8.0f, 0.0f), std::max (kh + 8.0f, 0.0f) }, 5.0f);

    const auto whiteCount = whiteKeysIn (lowKey, highKey);
    if (whiteCount <= 0)
        return;

    const auto d = keys.getWidth() / (float) whiteCount;

    int q = 0;
    for (int j = lowKey; j <= highKey; ++j)
    {
        if (isBlackKey (j))
            continue;

        const auto sounding = isNoteSounding (j);
        const auto x = 6.0f + (float) q * d + 0.5f;
        const auto b = d - 1.0f;
        // A sounding key sits one pixel lower, pressed.
        const auto top = sounding ? ky + 1.0f : ky;
        const auto height = sounding ? std::max (kh - 1.0f, 0.0f) : kh;
        const auto colour = sounding ? accent : (triggered.contains (j) ? accent.interpolatedWith (whiteKey, 0.55f) : whiteKey);

        g.setGradientFill (juce::ColourGradient::vertical (colour.brighter (0.08f), top,
                                                           colour.darker (sounding ? 0.15f : 0.22f), top + height));
        g.fillRoundedRectangle (x, top, b, height, 2.0f);

        g.setColour (keyFootShade);
        g.fillRect (x, top + height - 3.0f, b, 3.0f);

        if (sounding)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x59));
            g.fillRoundedRectangle (x - 1.0f, top - 1.0f, std::max (b + 2.0f, 0.0f), std::max (height + 2.0f, 0.0f), 2.5f);
        }

        if (j % 12 == 0)
        {
            const auto room = std::max (height - 3.0f, 0.0f);
            const auto l = std::min (room, 10.0f);
            // "C-1" is wider than its key: squeezed to fit, never cut.
            juce::GlyphArrangement label;
            label.addFittedText (theme::font (7.5f), "C" + juce::String (j / 12 - 2), x, top + room - l, b, l,
                                 juce::Justification::centred, 1, minimumLabelScale);
            g.setColour (octaveLabel);
            label.draw (g);
        }

        ++q;
    }

    int whitesBefore = 0;
    for (int j = lowKey; j <= highKey; ++j)
    {
        if (! isBlackKey (j))
        {
            ++whitesBefore;
            continue;
        }

        const auto sounding = isNoteSounding (j);
        const auto x = 6.0f + (float) whitesBefore * d - blackKeyOffset * d;
        const auto width = blackKeyWidth * d;
        const auto height = blackKeyHeight * kh;

        g.setColour (blackKeyShadow);
        g.fillRoundedRectangle (x + 0.8f, ky + 1.5f, width, height, 1.5f);

        const auto colour = sounding ? accent : (triggered.contains (j) ? accent.darker (0.7f) : blackKey);
        g.setGradientFill (juce::ColourGradient::vertical (colour.brighter (0.25f), ky, colour.darker (0.3f), ky + height));
        g.fillRoundedRectangle (x, ky, width, height, 1.5f);

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) juce::roundToInt (255.0f * (sounding ? 0.35f : 0.12f))));
        g.fillRect (x + 1.5f, ky + height - 0.22f * height, width - 3.0f, 1.2f);
    }
}
