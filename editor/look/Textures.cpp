#include "editor/look/Textures.h"

#include <cmath>

namespace theme
{
namespace
{
constexpr int brushedSeed = 5115;
constexpr int grainSeed = 4242;

/** 0..1 to a byte, halves to even, so every platform writes the same pixels. */
juce::uint8 alphaByte (float alpha)
{
    if (alpha <= 0.0f)
        return 0;

    if (alpha >= 1.0f)
        return 255;

    return (juce::uint8) std::nearbyint (255.0f * alpha);
}

/** White where the stroke lightens the metal, black where it darkens it. */
juce::Colour shade (float value, float alpha)
{
    return juce::Colour (value > 0.0f ? 0x00ffffffu : 0x00000000u).withAlpha (alphaByte (alpha));
}

juce::Image makeBrushedTexture()
{
    constexpr int width = 512, height = 256;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    juce::Random random (brushedSeed);
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;

    // Each row is one brushed stroke: a slow ripple of its own strength and phase, plus fine noise.
    for (int y = 0; y < height; ++y)
    {
        const auto amplitude = random.nextFloat() * 2.0f - 1.0f;
        const auto cycles = random.nextInt (3) + 1;
        const auto phase = random.nextFloat() * twoPi;

        for (int x = 0; x < width; ++x)
        {
            const auto s = std::sin ((float) (x * cycles) * twoPi / (float) width + phase);
            const auto v = (0.35f * s + 0.65f) * amplitude + (random.nextFloat() - 0.5f) * 0.25f;
            pixels.setPixelColour (x, y, shade (v, juce::jmin (0.16f * std::abs (v), 0.2f)));
        }
    }

    return image;
}

juce::Image makeGrainTexture()
{
    constexpr int size = 256;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    juce::Random random (grainSeed);

    // Darker specks reach alpha 0.1, lighter ones only 0.045: the grain reads as dust, not glitter.
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const auto u = random.nextFloat();
            const auto speck = u < 0.5f ? juce::Colour (0x00000000u).withAlpha (alphaByte ((0.5f - u) * 0.1f * 2.0f))
                                        : juce::Colour (0x00ffffffu).withAlpha (alphaByte ((u - 0.5f) * 0.045f * 2.0f));
            pixels.setPixelColour (x, y, speck);
        }
    }

    return image;
}
} // namespace

const juce::Image& brushedTexture()
{
    static const juce::Image texture = makeBrushedTexture();
    return texture;
}

const juce::Image& grainTexture()
{
    static const juce::Image texture = makeGrainTexture();
    return texture;
}

} // namespace theme
