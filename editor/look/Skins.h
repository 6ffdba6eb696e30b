#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The eleven colour skins, the process-wide skin state and the surface tint they drive. */
namespace theme
{

/** One skin: a hue and saturation that replace a surface colour's own, and a factor for its
    brightness. */
struct Skin
{
    const char* name;
    float hue;             // 0..1, JUCE's hue convention
    float saturation;      // 0..1
    float brightnessScale;
};

/** The skins in menu order. Row 0 is the default and the only one that leaves colours as
    authored, so its hue, saturation and factor are never used. */
inline constexpr std::array<Skin, 11> skins { {
    { "GRAPHITE", 0.0f, 0.0f, 1.0f },
    { "MIDNIGHT", 0.615f, 0.62f, 1.3f },
    { "PETROL", 0.51f, 0.62f, 1.25f },
    { "DUB GREEN", 0.37f, 0.5f, 1.2f },
    { "OLIVE", 0.17f, 0.48f, 1.3f },
    { "GOLD", 0.115f, 0.66f, 1.75f },
    { "COPPER", 0.055f, 0.64f, 1.55f },
    { "OXBLOOD", 0.995f, 0.66f, 1.3f },
    { "ROSE", 0.94f, 0.36f, 1.55f },
    { "PURPLE", 0.76f, 0.52f, 1.35f },
    { "STEEL", 0.58f, 0.09f, 1.6f },
} };

constexpr int skinCount() noexcept { return (int) skins.size(); }
/** The row at index, without a range check. */
constexpr const Skin& skinAt (int index) noexcept { return skins[(size_t) index]; }
/** One past the last row. */
constexpr const Skin* skinsEnd() noexcept { return skins.data() + skins.size(); }

/** The eleven names in table order; built once, thread-safely. */
const juce::StringArray& skinNames();

/** Index of name in skinNames() ignoring case, or -1. */
int skinIndex (const juce::String& name);

/** Told on the message thread, at once, each time the selected skin changes: the components
    that draw in it apply the new look, drop what they drew in the old one and repaint. */
class SkinListener
{
public:
    virtual ~SkinListener() = default;
    virtual void skinChanged() = 0;
};

/** Every open editor of the process shares the one skin state; each listener must be removed
    before it is destroyed. Message thread. */
void addSkinListener (SkinListener* listener);
void removeSkinListener (SkinListener* listener);

/** Marks the skin as chosen and selects index clamped to 0..10; only when the selection actually
    changes does the generation move on and are the listeners told. Message thread. */
void setSkin (int index);

int currentSkin() noexcept;
/** Counts the changes of currentSkin(). */
int skinGeneration() noexcept;
/** True once any setSkin call was made in this process. */
bool skinChosen() noexcept;

/** A surface colour in the current skin: its brightness scaled, the skin's hue and saturation,
    its alpha kept. GRAPHITE returns the colour unchanged. */
juce::Colour tint (juce::Colour colour);

} // namespace theme
