#include "kits/ProcessorTestKit.h"

#include <random>

namespace
{
float peakOf (const juce::AudioBuffer<float>& b, int channel)
{
    return b.getMagnitude (channel, 0, b.getNumSamples());
}
} // namespace

TEST (BlockRendering, HeldChordSoundsThenDecaysToSilenceAfterRelease)
{
    ProcessorRig rig;
    rig.set (ParameterIndex::echoSend, 0.0f);
    rig.set (ParameterIndex::spaceSend, 0.0f);
    rig.render ({ { 0, ProcessorRig::on (57) } });
    const auto held = rig.renderFor (0.5);
    EXPECT_GT (juce::Decibels::gainToDecibels (held), -30.0f) << "a held chord is clearly audible";
    EXPECT_LE (held, 1.0f) << "the soft clip bounds the output";

    rig.render ({ { 0, ProcessorRig::off (57) } });
    rig.renderFor (3.0); // release 350 ms
    const auto after = rig.renderFor (0.1);
    EXPECT_LT (juce::Decibels::gainToDecibels (after, -200.0f), -90.0f);
    EXPECT_EQ (rig.processor.feedback.soundingNotes.read().any(), false);
}

TEST (BlockRendering, EchoAndSpaceLeaveATailThatEndsWithinTheTailLength)
{
    ProcessorRig rig; // defaults: echo and space sends at 30 %
    rig.render ({ { 0, ProcessorRig::on (57) } });
    rig.renderFor (0.5);
    rig.render ({ { 0, ProcessorRig::off (57) } });

    rig.renderFor (1.0); // the dry voices are gone after their 350 ms release
    const auto tail = rig.renderFor (0.5);
    EXPECT_GT (juce::Decibels::gainToDecibels (tail, -200.0f), -50.0f) << "the echo and the space ring on";

    rig.renderFor (6.0);
    const auto end = rig.renderFor (0.5);
    EXPECT_LT (juce::Decibels::gainToDecibels (end, -200.0f), -60.0f) << "8 s after release the tail has died";
}

TEST (BlockRendering, MidiInALaterSliceOfALongBlockIsHandledThere)
{
    ProcessorRig rig (48000.0, 256); // slices of 512 samples
    rig.set (ParameterIndex::human, 0.0f);
    const auto out = rig.render ({ { 1500, ProcessorRig::on (60) } }, 2048);
    ASSERT_FALSE (out.empty());
    for (const auto& e : out)
        EXPECT_EQ (e.sample, 1500);

    EXPECT_EQ (rig.audio.getMagnitude (0, 0, 1500), 0.0f) << "silent before the key";
    EXPECT_GT (rig.audio.getMagnitude (0, 1500, 548), 0.0f);
}

TEST (BlockRendering, MonoOutputGetsTheMeanOfBothSides)
{
    ProcessorRig stereo, mono;
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (mono.processor.setBusesLayout (layout));
    mono.processor.prepareToPlay (48000.0, 512);

    stereo.render ({ { 0, ProcessorRig::on (60) } });
    juce::AudioBuffer<float> monoAudio (1, 512);
    juce::MidiBuffer midi;
    midi.addEvent (ProcessorRig::on (60), 0);
    mono.processor.processBlock (monoAudio, midi);

    for (int i = 0; i < 512; ++i)
        ASSERT_FLOAT_EQ (monoAudio.getSample (0, i), (stereo.audio.getSample (0, i) + stereo.audio.getSample (1, i)) * 0.5f);
    EXPECT_GT (peakOf (monoAudio, 0), 0.0f);
}

TEST (BlockRendering, ChannelsBeyondTheSecondAreSilent)
{
    ProcessorRig rig;
    juce::AudioBuffer<float> audio (4, 512);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 512; ++i)
            audio.setSample (ch, i, 0.7f);
    juce::MidiBuffer midi;
    midi.addEvent (ProcessorRig::on (60), 0);
    rig.processor.processBlock (audio, midi);
    EXPECT_EQ (peakOf (audio, 2), 0.0f);
    EXPECT_EQ (peakOf (audio, 3), 0.0f);
    EXPECT_GT (peakOf (audio, 0), 0.0f);
}

TEST (BlockRendering, VolumeScalesTheOutput)
{
    ProcessorRig loud, quiet;
    quiet.set (ParameterIndex::volume, -20.0f);
    quiet.processor.prepareToPlay (48000.0, 512); // the gain starts at its target

    loud.render ({ { 0, ProcessorRig::on (48) } });
    quiet.render ({ { 0, ProcessorRig::on (48) } });
    const auto loudPeak = loud.renderFor (0.2);
    const auto quietPeak = quiet.renderFor (0.2);
    ASSERT_GT (quietPeak, 0.0f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (quietPeak / loudPeak), -20.0f, 1.0f)
        << "both below the soft clip's knee, so the ratio is the volume";
}

TEST (BlockRendering, BypassSendsOneNoteOffPerSoundingNoteOnce)
{
    ProcessorRig rig;
    rig.render ({ { 0, ProcessorRig::on (60) }, { 0, ProcessorRig::on (64) } });
    rig.renderFor (0.05);

    const auto first = rig.bypass();
    EXPECT_EQ (ProcessorRig::notesOf (first, false), (std::vector<int> { 60, 63, 64, 67, 70, 71, 74, 78 }));
    EXPECT_TRUE (ProcessorRig::notesOf (first, true).empty()) << "the incoming MIDI is not passed";
    for (const auto& e : first)
        EXPECT_EQ (e.sample, 0);
    EXPECT_EQ (rig.blockPeak(), 0.0f);

    EXPECT_TRUE (rig.bypass().empty());

    // Back from bypass the old voices send no stale note-offs.
    EXPECT_TRUE (ProcessorRig::notesOf (rig.render ({ { 0, ProcessorRig::off (60) } }), false).empty());
}

TEST (BlockRendering, ProcessBlockBeforePrepareIsSilentAndSafe)
{
    PlinkwellProcessor p;
    juce::AudioBuffer<float> audio (2, 256);
    audio.clear();
    juce::MidiBuffer midi;
    midi.addEvent (ProcessorRig::on (60), 0);
    p.processBlock (audio, midi);
    EXPECT_EQ (audio.getMagnitude (0, 256), 0.0f);
}

TEST (BlockRendering, HostileMidiNeverBreaksTheOutputOrTheLimits)
{
    ProcessorRig rig;
    std::mt19937 random (7);

    for (int block = 0; block < 40; ++block)
    {
        const int sizes[] = { 0, 1, 17, 512, 3000 };
        const auto n = sizes[block % 5];
        std::vector<std::pair<int, juce::MidiMessage>> input;

        for (int i = 0; i < 1000; ++i)
        {
            const auto pos = n > 0 ? (int) (random() % (unsigned) n) : 0;
            const juce::uint8 status = (juce::uint8) (0x80 + random() % 0x70);
            const juce::uint8 bytes[] = { status, (juce::uint8) (random() % 128), (juce::uint8) (random() % 128) };
            input.emplace_back (pos, juce::MidiMessage (bytes, juce::MidiMessage::getMessageLengthFromFirstByte (status)));
        }

        const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xf7 };
        input.emplace_back (0, juce::MidiMessage (sysex, (int) sizeof (sysex)));
        input.emplace_back (n, ProcessorRig::on (60)); // just past the end of the block

        const auto out = rig.render (input, n);
        ASSERT_TRUE (rig.blockFinite()) << "block " << block;
        ASSERT_LE (rig.blockPeak(), 1.0f);
        ASSERT_LE ((int) out.size(), 512 + 160) << "queued events, plus the note-offs that repeated notes send first";

        int noteOns = 0;
        for (const auto& e : out)
        {
            noteOns += e.message.isNoteOn() ? 1 : 0;
            ASSERT_GE (e.sample, 0);
            ASSERT_LE (e.sample, juce::jmax (0, n - 1));
            ASSERT_EQ (e.message.getChannel(), 1);
        }
        ASSERT_LE (noteOns, 160);
    }
}

TEST (BlockRendering, TheOpeningSoundsTailEndsWithinTheReportedTailLength)
{
    PlinkwellProcessor probe; // opens on Golden Ripple: CLOUD space, long echoes
    ProcessorRig rig;
    rig.processor.setAllParameterValues (probe.getAllParameterValues());
    rig.set (ParameterIndex::seqOn, 0.0f);
    rig.processor.prepareToPlay (48000.0, 512);

    rig.render ({ { 0, ProcessorRig::on (57) } });
    rig.renderFor (1.0);
    rig.render ({ { 0, ProcessorRig::off (57) } });

    const auto early = rig.renderFor (1.0);
    rig.renderFor (rig.processor.getTailLengthSeconds() - 1.5);
    const auto late = rig.renderFor (0.5);
    EXPECT_GT (juce::Decibels::gainToDecibels (early, -200.0f), -40.0f);
    EXPECT_LT (juce::Decibels::gainToDecibels (late, -200.0f), -60.0f) << "a host that stops after the tail cuts nothing audible";
}

TEST (BlockRendering, AnIdleInstanceRendersNothingUntilSoundReturns)
{
    ProcessorRig rig; // defaults: drive, chorus I, echo and space sends at 30 %
    const int blocksPerSecond = (int) std::ceil (rig.sampleRate / rig.blockSize);
    rig.renderFor (10.0); // a fresh reverb's delays glide to their sizes first

    auto before = rig.processor.silentSliceCount();
    EXPECT_EQ (rig.renderFor (1.0), 0.0f);
    EXPECT_EQ (rig.processor.silentSliceCount() - before, blocksPerSecond) << "every idle slice is skipped";

    rig.render ({ { 100, ProcessorRig::on (57) } });
    before = rig.processor.silentSliceCount();
    EXPECT_GT (rig.renderFor (0.5), 0.01f);
    EXPECT_EQ (rig.processor.silentSliceCount(), before) << "a sounding chord renders every slice";

    rig.render ({ { 0, ProcessorRig::off (57) } });
    rig.renderFor (60.0); // the echo's tape and the reverb's tail die away
    before = rig.processor.silentSliceCount();
    EXPECT_EQ (rig.renderFor (1.0), 0.0f);
    EXPECT_EQ (rig.processor.silentSliceCount() - before, blocksPerSecond) << "asleep again after the tail";
    EXPECT_EQ (rig.processor.feedback.peakLevel.load(), 0.0f) << "the meter has fallen to zero";
    EXPECT_EQ (rig.processor.feedback.soundingNotes.read().any(), false);
}

TEST (BlockRendering, SkippedSlicesMoveThePumpAndTheVolumeOnAsRenderedOnes)
{
    // The pump follows the beat and the volume glides through silence: a chord after a while of it
    // sounds the same whether the silent slices were rendered or skipped, down to the bit. Here a
    // pump period (1/8 at 120 BPM: 11025 samples) begins inside the last silent slice, and the
    // chord comes five samples into the next, while the gain is still dipping.
    const double rate = 44100.0;
    ProcessorRig skipping (rate, 300), inFull (rate, 300);
    inFull.processor.setSilenceSkipping (false);
    for (auto* rig : { &skipping, &inFull })
    {
        rig->set (ParameterIndex::echoSend, 0.0f);
        rig->set (ParameterIndex::spaceSend, 0.0f);
        rig->set (ParameterIndex::pump, 60.0f);
        rig->set (ParameterIndex::pumpRate, 1.0f);
        rig->processor.prepareToPlay (rate, 300);
    }

    int64_t rendered = 0;
    const auto both = [&] (const std::vector<std::pair<int, juce::MidiMessage>>& input, int samples)
    {
        skipping.render (input, samples);
        inFull.render (input, samples);
        rendered += samples;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samples; ++i)
                ASSERT_EQ (skipping.audio.getSample (ch, i), inFull.audio.getSample (ch, i)) << ch << " " << i;
    };

    for (int b = 0; rendered < (int64_t) (8.0 * rate); ++b)
        both ({}, b % 3 == 0 ? 300 : 211);
    for (auto* rig : { &skipping, &inFull })
        rig->set (ParameterIndex::volume, -9.0f); // glides while nothing sounds

    const auto periodStartIn = [&rendered] { return (11025 - (int) (rendered % 11025)) % 11025; };
    while (periodStartIn() < 20 || periodStartIn() > 280)
        both ({}, 211);
    const auto skippedBefore = skipping.processor.silentSliceCount();
    both ({}, 300);
    EXPECT_EQ (skipping.processor.silentSliceCount(), skippedBefore + 1) << "the period begins in a skipped slice";

    both ({ { 5, ProcessorRig::on (60) } }, 300);
    for (int b = 0; b < 40; ++b)
        both ({}, 300);
    EXPECT_GT (skipping.blockPeak(), 0.01f);
}

// The voices' drift draws from the generator that also humanizes the chords, so a drift clock
// that ran faster in short pieces would hand every later chord other velocities and delays.
TEST (BlockRendering, SequencedHumanizedChordsPlayAlikeAtEveryHostBlockSize)
{
    struct NoteOn
    {
        int sample, note, velocity;
    };

    auto play = [] (int blockSize)
    {
        ProcessorRig rig (48000.0, blockSize);
        rig.set (ParameterIndex::seqOn, 1.0f);
        rig.set (ParameterIndex::swing, 30.0f); // odd steps off the 16-sample grid
        rig.set (ParameterIndex::human, 30.0f);
        rig.set (ParameterIndex::drift, 65.0f);
        rig.set (ParameterIndex::glide, 40.0f);

        std::vector<NoteOn> noteOns;
        for (int samples = 0; samples < 4 * 48000; samples += blockSize)
            for (const auto& e : samples == 0 ? rig.render ({ { 0, ProcessorRig::on (57) } }) : rig.render())
                if (e.message.isNoteOn())
                    noteOns.push_back ({ e.blockIndex * blockSize + e.sample, e.message.getNoteNumber(),
                                         (int) e.message.getVelocity() });
        return noteOns;
    };

    const auto reference = play (512);
    ASSERT_GT (reference.size(), 20u) << "the steps of four seconds";

    for (const int blockSize : { 1, 37, 100, 2048 })
    {
        SCOPED_TRACE (juce::String (blockSize) + " samples a block");
        const auto noteOns = play (blockSize);
        ASSERT_EQ (noteOns.size(), reference.size());

        for (size_t i = 0; i < noteOns.size(); ++i)
        {
            SCOPED_TRACE ("note-on " + juce::String ((int) i) + " at sample " + juce::String (reference[i].sample));
            EXPECT_EQ (noteOns[i].note, reference[i].note);
            EXPECT_EQ (noteOns[i].velocity, reference[i].velocity);
            // A note whose strum delay ends with a block leaves on that block's last sample.
            EXPECT_NEAR (noteOns[i].sample, reference[i].sample, 1) << "samples";
        }
    }
}
