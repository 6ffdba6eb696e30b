#include "editor/panel/PanelCards.h"

#include "editor/look/Palette.h"
#include "model/ParameterTable.h"

namespace
{
using namespace ParameterIndex;
namespace palette = theme::palette;
using Kind = PanelControlKind;

constexpr int knobW = 68;
constexpr int knobH = 78;

const juce::Justification left = juce::Justification::centredLeft;
const juce::Justification centred = juce::Justification::centred;

std::vector<PanelCard> makeCards()
{
    return {
        { "CHORD",
          { 14, 68, 570, 322 },
          std::nullopt,
          {
              { voicing, Kind::segmented, palette::gold, "", { 28, 280, 330, 26 } },
              { lowRoot, Kind::segmented, palette::gold, "", { 372, 280, 198, 26 } },
              { inversion, Kind::stepper, palette::gold, "", { 28, 320, 70, 44 } },
              { octave, Kind::stepper, palette::gold, "", { 106, 320, 70, 44 } },
              { strum, Kind::knob, palette::gold, "", { 186, 308, knobW, knobH } },
              { human, Kind::knob, palette::gold, "", { 256, 308, knobW, knobH } },
              { playMode, Kind::segmented, palette::gold, "", { 350, 336, 220, 28 } },
          },
          {
              { "VOICING", 28, 266, 200, palette::labelGrey, left, 9 },
              { "LOW ROOT", 372, 266, 200, palette::labelGrey, left, 9 },
              { "PLAY", 350, 322, 200, palette::labelGrey, left, 9 },
          },
          {},
          {} },
        { "PLAY",
          { 594, 68, 406, 322 },
          palette::gold,
          {
              { glide, Kind::knob, palette::gold, "", { 616, 306, knobW, knobH } },
              { ParameterIndex::velocity, Kind::knob, palette::gold, "", { 690, 306, knobW, knobH } },
          },
          {},
          {},
          { 770, 316, 214, 58 } },
        { "SOUND",
          { 1010, 68, 376, 322 },
          palette::blue,
          {
              { source, Kind::segmented, palette::blue, "", { 1024, 100, 348, 28 } },
              { color, Kind::knob, palette::blue, "", { 1024, 136, knobW, knobH } },
              { detune, Kind::knob, palette::blue, "", { 1094, 136, knobW, knobH } },
              { noise, Kind::knob, palette::blue, "", { 1164, 136, knobW, knobH } },
              { drift, Kind::knob, palette::blue, "", { 1234, 136, knobW, knobH } },
              { width, Kind::knob, palette::blue, "", { 1304, 136, knobW, knobH } },
              { ParameterIndex::drive, Kind::knob, palette::orange, "", { 1024, 222, knobW, knobH } },
              { chorus, Kind::segmented, palette::blue, "", { 1098, 246, 132, 26 } },
              { pump, Kind::knob, palette::green, "", { 1234, 222, knobW, knobH } },
              { pumpRate, Kind::stepper, palette::green, "PUMP RATE", { 1304, 234, 68, 44 } },
              { volume, Kind::knob, palette::gold, "", { 1304, 304, knobW, knobH } },
          },
          {
              { "CHORUS", 1098, 232, 132, palette::labelGrey, centred, 9 },
          },
          {},
          { 1024, 312, 270, 60 } },
        { "TONE",
          { 14, 672, 676, 218 },
          palette::orange,
          {
              { filterType, Kind::segmentedVertical, palette::orange, "", { 28, 718, 64, 66 } },
              { filterCharacter, Kind::segmentedVertical, palette::orange, "", { 100, 718, 76, 66 } },
              { fat, Kind::toggle, palette::orange, "FAT", { 28, 812, 148, 32 } },
              { cutoff, Kind::knob, palette::orange, "", { 186, 700, knobW, knobH } },
              { resonance, Kind::knob, palette::orange, "", { 258, 700, knobW, knobH } },
              { envAmount, Kind::knob, palette::orange, "", { 330, 700, knobW, knobH } },
              { snap, Kind::knob, palette::orange, "", { 402, 700, knobW, knobH } },
              { move, Kind::knob, palette::orange, "", { 494, 700, knobW, knobH } },
              { moveRate, Kind::stepper, palette::orange, "MOVE RATE", { 568, 714, 96, 44 } },
              { attack, Kind::knob, palette::gold, "", { 186, 796, knobW, knobH } },
              { decay, Kind::knob, palette::gold, "", { 258, 796, knobW, knobH } },
              { sustain, Kind::knob, palette::gold, "", { 330, 796, knobW, knobH } },
              { release, Kind::knob, palette::gold, "", { 402, 796, knobW, knobH } },
          },
          {
              { "FILTER", 28, 703, 64, palette::labelGrey, centred, 9 },
              { "CHARACTER", 96, 703, 84, palette::labelGrey, centred, 9 },
              { "AMP", 494, 829, 160, palette::labelGrey, left, 9 },
          },
          { { 480.0f, 706.0f, 480.0f, 772.0f } },
          {} },
        { "DUB STATION",
          { 700, 672, 686, 218 },
          palette::teal,
          {
              { echoSend, Kind::knob, palette::teal, "ECHO", { 790, 700, knobW, knobH } },
              { echoTime, Kind::stepper, palette::teal, "", { 860, 714, 66, 44 } },
              { echoHeads, Kind::stepper, palette::teal, "", { 930, 714, 66, 44 } },
              { echoFeedback, Kind::knob, palette::teal, "", { 1000, 700, knobW, knobH } },
              { echoTone, Kind::knob, palette::teal, "", { 1070, 700, knobW, knobH } },
              { echoWow, Kind::knob, palette::teal, "", { 1140, 700, knobW, knobH } },
              { echoWidth, Kind::knob, palette::teal, "", { 1210, 700, knobW, knobH } },
              { echoToSpace, Kind::knob, palette::teal, "", { 1280, 700, knobW, knobH } },
              { spaceSend, Kind::knob, palette::purple, "SPACE", { 790, 796, knobW, knobH } },
              { spaceMode, Kind::stepper, palette::purple, "", { 856, 810, 76, 44 } },
              { spaceVintage, Kind::segmentedVertical, palette::purple, "", { 930, 812, 66, 64 } },
              { spaceDecay, Kind::knob, palette::purple, "", { 1000, 796, knobW, knobH } },
              { spaceSize, Kind::knob, palette::purple, "", { 1070, 796, knobW, knobH } },
              { spacePredelay, Kind::knob, palette::purple, "", { 1140, 796, knobW, knobH } },
              { spaceTone, Kind::knob, palette::purple, "", { 1210, 796, knobW, knobH } },
              { spaceMod, Kind::knob, palette::purple, "", { 1280, 796, knobW, knobH } },
          },
          {
              { "VINTAGE", 930, 798, 66, palette::labelGrey, centred, 9 },
              { "TAPE", 716, 722, 64, palette::teal, left, 11 },
              { "ECHO", 716, 738, 64, palette::teal, left, 11 },
              { "SPACE", 716, 826, 64, palette::purple, left, 11 },
          },
          { { 716.0f, 787.0f, 1372.0f, 787.0f } },
          {} },
    };
}
} // namespace

const std::vector<PanelCard>& panelCards()
{
    static const auto cards = makeCards();
    return cards;
}

const PanelCard& panelCard (PanelCardId id)
{
    return panelCards()[(size_t) id];
}
