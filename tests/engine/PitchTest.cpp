#include "kits/ProcessorTestKit.h"

#include <cmath>

namespace
{
/** Power of one frequency in a Hann-windowed stretch of a signal (Goertzel). */
double powerAt (const std::vector<float>& signal, double frequency, double sampleRate)
{
    const auto n = signal.size();
    const auto coefficient = 2.0 * std::cos (juce::MathConstants<double>::twoPi * frequency / sampleRate);
    double s1 = 0.0, s2 = 0.0;

    for (size_t i = 0; i < n; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) (n - 1));
        const auto s0 = signal[i] * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }

    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

/** A dry, steady power-fifth chord on A2 (A2, E3, A3) for one second after a short settle. */
std::vector<float> renderFifths (int source, float bendValue14Bit = 8192)
{
    ProcessorRig rig;
    using P = ParameterIndex::Index;
    const std::pair<int, float> settings[] = {
        { P::source, (float) source }, { P::chord, 36.0f }, { P::human, 0.0f }, { P::drift, 0.0f },
        { P::detune, 0.0f },  { P::echoSend, 0.0f }, { P::spaceSend, 0.0f }, { P::chorus, 0.0f },
        { P::drive, 0.0f },   { P::cutoff, 18000.0f }, { P::envAmount, 0.0f }, { P::sustain, 100.0f },
        { P::resonance, 0.0f }, { P::noise, 0.0f }, { P::filterCharacter, 0.0f },
    };
    for (const auto& [index, value] : settings)
        rig.set (index, value);

    rig.render ({ { 0, ProcessorRig::on (57) }, { 0, juce::MidiMessage::pitchWheel (1, (int) bendValue14Bit) } });
    rig.renderFor (0.3);

    std::vector<float> left;
    for (int b = 0; b < 94; ++b)
    {
        rig.render();
        for (int i = 0; i < rig.audio.getNumSamples(); ++i)
            left.push_back (rig.audio.getSample (0, i) + rig.audio.getSample (1, i));
    }
    return left;
}
} // namespace

TEST (Pitch, EverySourcePlaysTheChordNotesInTune)
{
    const char* names[] = { "ANALOG", "PULSE", "ORGAN", "KEYS", "GLASS", "VOX" };

    for (int source = 0; source < 6; ++source)
    {
        SCOPED_TRACE (names[source]);
        const auto signal = renderFifths (source);

        for (const double note : { 57.0, 64.0, 69.0 })
        {
            // A quarter tone either side: an instrument out of tune by that much would be unplayable.
            const auto inTune = powerAt (signal, noteHz (note), 48000.0);
            const auto sharp = powerAt (signal, noteHz (note + 0.5), 48000.0);
            const auto flat = powerAt (signal, noteHz (note - 0.5), 48000.0);
            EXPECT_GT (inTune, 10.0 * sharp) << "note " << note;
            EXPECT_GT (inTune, 10.0 * flat) << "note " << note;
        }
    }
}

TEST (Pitch, FullPitchBendRaisesTheChordByTwoSemitones)
{
    const auto signal = renderFifths (0, 16383); // just under +2 semitones

    const auto bent = powerAt (signal, noteHz (57.0 + 2.0 * 8191.0 / 8192.0), 48000.0);
    const auto unbent = powerAt (signal, noteHz (57.0), 48000.0);
    EXPECT_GT (bent, 10.0 * unbent);
}
