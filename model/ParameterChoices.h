#pragma once

#include <cstdint>
#include <iterator>

/** The choices that the engine and the editor compare, each beside the texts of its parameter's
    choice list, in the same order: the parameter table builds those lists from these texts. Each
    is wrapped in a namespace because KEYS is both a source and a sequencer trigger and OFF opens
    three lists. */

/** SOURCE: the oscillator kind of every voice. */
namespace VoiceSource
{
enum Kind : int32_t { analog = 0, pulse = 1, organ = 2, keys = 3, glass = 4, vox = 5 };
inline constexpr const char* texts[] = { "ANALOG", "PULSE", "ORGAN", "KEYS", "GLASS", "VOX" };
static_assert (std::size (texts) == vox + 1);
} // namespace VoiceSource

/** FILTER type (the low root of a BAND or HIGH chord is filtered LP 12). */
namespace FilterType
{
enum Kind : int32_t { lp24 = 0, lp12 = 1, band = 2, high = 3 };
inline constexpr const char* texts[] = { "LP 24", "LP 12", "BAND", "HIGH" };
static_assert (std::size (texts) == high + 1);
} // namespace FilterType

/** The filter's CHARACTER. */
namespace FilterCharacter
{
enum Kind : int32_t { clean = 0, ladder = 1, acid = 2, vintage = 3 };
inline constexpr const char* texts[] = { "CLEAN", "LADDER", "ACID", "VINTAGE" };
static_assert (std::size (texts) == vintage + 1);
} // namespace FilterCharacter

/** PLAY: POLY starts fresh voices for every chord; MONO and LEGATO move the last chord's voices. */
namespace PlayMode
{
enum Mode : int32_t { poly = 0, mono = 1, legato = 2 };
inline constexpr const char* texts[] = { "POLY", "MONO", "LEGATO" };
static_assert (std::size (texts) == legato + 1);
} // namespace PlayMode

/** The sequencer's RUN choice: while keys are held, latched by a key, or with the host's transport. */
namespace SequencerTrigger
{
enum Mode : int32_t { keys = 0, latch = 1, transport = 2 };
inline constexpr const char* texts[] = { "KEYS", "LATCH", "TRANSPORT" };
static_assert (std::size (texts) == transport + 1);
} // namespace SequencerTrigger

/** CHORUS: off, or one of its three modulations. */
namespace ChorusMode
{
enum Mode : int32_t { off = 0, one = 1, two = 2, oneAndTwo = 3 };
inline constexpr const char* texts[] = { "OFF", "I", "II", "I+II" };
static_assert (std::size (texts) == oneAndTwo + 1);
} // namespace ChorusMode

/** The space reverb's MODE. */
namespace SpaceMode
{
enum Mode : int32_t { plate = 0, hall = 1, cloud = 2, bloom = 3, shimmer = 4, abyss = 5 };
inline constexpr const char* texts[] = { "PLATE", "HALL", "CLOUD", "BLOOM", "SHIMMER", "ABYSS" };
static_assert (std::size (texts) == abyss + 1);
} // namespace SpaceMode

/** The space reverb's VINTAGE degradation, from none to the strongest. */
namespace SpaceVintage
{
enum Amount : int32_t { off = 0, subtle = 1, old = 2, extreme = 3 };
inline constexpr const char* texts[] = { "OFF", "SUBTLE", "OLD", "EXTREME" };
static_assert (std::size (texts) == extreme + 1);
} // namespace SpaceVintage
