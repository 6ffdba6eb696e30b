#include "editor/widgets/Meter.h"

#include "editor/look/DrawingKit.h"
#include "editor/look/Palette.h"

#include <cmath>

namespace
{
constexpr int segmentCount = 24;
constexpr float floorDb = -48.0f;
// Per 33 ms tick the held level falls to 85 %, about 1.4 dB.
constexpr float fallPerTick = 0.85f;
constexpr juce::uint8 unlitAlpha = 0x1f;

/** The meter's travel, 0 at or below the floor, 1 at 0 dBFS and above. */
float meterFraction (float level)
{
    if (! (level > 0.0f))
        return 0.0f;

    const auto db = juce::jmax (20.0f * std::log10 (level), floorDb);
    return juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb);
}

bool segmentLit (float fraction, int segment)
{
    const auto position = (float) segment / (float) (segmentCount - 1);
    return fraction >= position && fraction > 0.0f;
}

int litSegmentCount (float level)
{
    const auto fraction = meterFraction (level);
    auto count = 0;

    for (int i = 0; i < segmentCount; ++i)
        count += segmentLit (fraction, i) ? 1 : 0;

    return count;
}

juce::Colour segmentColour (int segment)
{
    const auto position = (float) segment / (float) (segmentCount - 1);

    if (position > 0.92f)
        return theme::palette::meterHot;

    return position > 0.75f ? theme::palette::gold : theme::palette::teal;
}
} // namespace

Meter::Meter (const std::atomic<float>& peak) : peakLevel (peak)
{
}

Meter::~Meter() = default;

void Meter::refresh()
{
    auto peak = peakLevel.load (std::memory_order_relaxed);

    // A broken block must not pin the meter at full scale for good.
    if (! std::isfinite (peak))
        peak = 0.0f;

    const auto shownBefore = litSegmentCount (level);
    level = juce::jmax (level * fallPerTick, peak);

    // The picture depends only on how many segments are lit; an idle meter repaints nothing.
    if (litSegmentCount (level) != shownBefore)
        repaint();
}

void Meter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    theme::drawInset (g, { 0.0f, 0.0f, w, h }, 3.0f);

    const auto fraction = meterFraction (level);
    const auto segmentWidth = juce::jmax (0.0f, w - 6.0f) / (float) segmentCount;

    for (int i = 0; i < segmentCount; ++i)
    {
        const auto colour = segmentColour (i);
        g.setColour (segmentLit (fraction, i) ? colour : colour.withAlpha (unlitAlpha));
        g.fillRoundedRectangle (3.6f + (float) i * segmentWidth, 2.5f, juce::jmax (0.0f, segmentWidth - 1.2f),
                                juce::jmax (0.0f, h - 5.0f), 1.0f);
    }
}
