#include "editor/look/Skins.h"

namespace theme
{
namespace
{
// Process-wide and touched on the message thread only.
int selectedSkin = 0;
int generation = 0;
bool chosen = false;

juce::ListenerList<SkinListener>& skinListeners()
{
    static juce::ListenerList<SkinListener> listeners;
    return listeners;
}

juce::StringArray buildSkinNames()
{
    juce::StringArray names;

    for (const auto* skin = skins.data(); skin != skinsEnd(); ++skin)
        names.add (skin->name);

    return names;
}
} // namespace

const juce::StringArray& skinNames()
{
    static const juce::StringArray names = buildSkinNames();
    return names;
}

int skinIndex (const juce::String& name)
{
    return skinNames().indexOf (name, true);
}

void addSkinListener (SkinListener* listener)
{
    skinListeners().add (listener);
}

void removeSkinListener (SkinListener* listener)
{
    skinListeners().remove (listener);
}

void setSkin (int index)
{
    chosen = true;
    const auto clamped = juce::jlimit (0, skinCount() - 1, index);

    if (clamped == selectedSkin)
        return;

    selectedSkin = clamped;
    ++generation;
    skinListeners().call ([] (SkinListener& listener) { listener.skinChanged(); });
}

int currentSkin() noexcept { return selectedSkin; }
int skinGeneration() noexcept { return generation; }
bool skinChosen() noexcept { return chosen; }

juce::Colour tint (juce::Colour colour)
{
    if (selectedSkin == 0)
        return colour;

    const auto& skin = skinAt (selectedSkin);
    const auto brightness = (float) juce::jmax (colour.getRed(), colour.getGreen(), colour.getBlue()) / 255.0f;

    return juce::Colour::fromHSV (skin.hue, skin.saturation,
                                  juce::jmin (1.0f, brightness * skin.brightnessScale),
                                  colour.getFloatAlpha());
}

} // namespace theme
