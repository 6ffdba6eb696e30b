#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's shared colours. Accents (sections, widgets, lanes) are never tinted by the skin;
    surfaces go through theme::tint where they are drawn. */
namespace theme::palette
{
inline const juce::Colour gold { 0xfff5d418 };
inline const juce::Colour blue { 0xff5b9cf0 };
inline const juce::Colour orange { 0xfff0883e };
inline const juce::Colour green { 0xff5bd49b };
inline const juce::Colour teal { 0xff3fd0c9 };
inline const juce::Colour purple { 0xffa98bf5 };
inline const juce::Colour pink { 0xffd46bdb };
inline const juce::Colour labelGrey { 0xff8d95a3 };

/** The light text of captions, readouts and menus. */
inline const juce::Colour text { 0xffe9ecf1 };
/** Dark text on a lit keycap. */
inline const juce::Colour textOnLit { 0xff0b0c0e };
/** An unlit keycap's body. */
inline const juce::Colour keycap { 0xff2c3038 };
/** Frames of menus, alert windows and text fields. */
inline const juce::Colour outline { 0xff2b3543 };
/** The dim grey of column numbers, chevrons' shadows and unlit marks. */
inline const juce::Colour dimGrey { 0xff4a5260 };

/** Captions of knobs and steppers, a touch translucent over the panel. */
inline const juce::Colour caption { 0xebe9ecf1 };
/** The engraved shadow under captions and chevrons. */
inline const juce::Colour engraveShadow { 0x99000000 };
/** A switch's keycap while it is on. */
inline const juce::Colour keycapOn { 0xff3a3d44 };
/** The update banner's dark amber body under its gold outline and text. */
inline const juce::Colour bannerFill { 0xff1d1a0c };
/** The meter's top (clipping) segments; its middle ones are gold and the rest teal. */
inline const juce::Colour meterHot { 0xffff5a4a };

/** The preset browser's backdrop behind its panel; a surface, so tinted where it is drawn. */
inline const juce::Colour browserBackdrop { 0xff0b0c0e };
/** The well behind the preset list, as dark as the text fields. */
inline const juce::Colour listWell { 0xff07080a };
/** A list row's background while it is selected, and the bar at its left edge. */
inline const juce::Colour rowSelected = teal.withAlpha ((juce::uint8) 0x29);
inline const juce::Colour rowSelectedBar = teal.withAlpha ((juce::uint8) 0xcc);
/** The faint band on every other list row. */
inline const juce::Colour rowStripe { 0x06ffffff };
/** A factory preset's chord and source beside its name. */
inline const juce::Colour subtitle = teal.withAlpha ((juce::uint8) 0xd9);
} // namespace theme::palette
