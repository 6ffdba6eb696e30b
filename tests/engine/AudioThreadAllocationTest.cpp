#include "kits/ProcessorTestKit.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Counts heap allocations made by the thread that has counting switched on, so that a
// rendered block can prove it allocates nothing. Everything else passes straight to malloc.
namespace
{
thread_local bool countingAllocations = false;
std::atomic<int> allocationCount { 0 };

void* allocate (std::size_t size)
{
    if (countingAllocations)
        ++allocationCount;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
/** Renders one block with the MIDI buffer's room reserved up front, counting allocations. */
int allocationsInBlock (ProcessorRig& rig, const std::vector<std::pair<int, juce::MidiMessage>>& input, int samples)
{
    juce::AudioBuffer<float> audio (2, juce::jmax (1, samples));
    audio.setSize (2, samples, false, false, true);
    juce::MidiBuffer midi;
    midi.ensureSize (64 * 1024); // JUCE's MIDI buffer may grow; ours must not need to
    for (const auto& [sample, message] : input)
        midi.addEvent (message, sample);

    allocationCount = 0;
    countingAllocations = true;
    rig.processor.processBlock (audio, midi);
    countingAllocations = false;
    return allocationCount.load();
}
} // namespace

TEST (AudioThread, RenderingAllocatesNothing)
{
    {
        // The counter must see an allocation, or every zero below proves nothing.
        allocationCount = 0;
        countingAllocations = true;
        auto probe = std::make_unique<juce::String> ("probe");
        countingAllocations = false;
        ASSERT_GT (allocationCount.load(), 0);
    }

    ProcessorRig rig;
    rig.set (ParameterIndex::echoSend, 60.0f);
    rig.set (ParameterIndex::spaceSend, 60.0f);
    rig.set (ParameterIndex::move, 40.0f);
    rig.set (ParameterIndex::pump, 50.0f);
    rig.render(); // the first block takes the pattern and settles the effects

    std::vector<std::pair<int, juce::MidiMessage>> burst;
    for (int i = 0; i < 1000; ++i)
        burst.emplace_back (i % 512, i % 3 == 0 ? ProcessorRig::off (36 + i % 60) : ProcessorRig::on (36 + i % 60, 1 + i % 127, 1 + i % 16));

    const struct
    {
        const char* what;
        std::vector<std::pair<int, juce::MidiMessage>> input;
        int samples;
    } cases[] = {
        { "chords", { { 0, ProcessorRig::on (48) }, { 100, ProcessorRig::on (55) }, { 300, ProcessorRig::off (48) } }, 512 },
        { "pedal, wheel and bend", { { 0, ProcessorRig::cc (64, 127) }, { 5, ProcessorRig::cc (1, 90) },
                                     { 9, juce::MidiMessage::pitchWheel (1, 12000) }, { 20, ProcessorRig::off (55) },
                                     { 400, ProcessorRig::cc (64, 0) } }, 512 },
        { "a thousand events", burst, 512 },
        { "a block longer than prepared", { { 1500, ProcessorRig::on (60) } }, 3000 },
        { "an empty block", {}, 0 },
        { "all notes off", { { 0, ProcessorRig::cc (123, 0) } }, 512 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (allocationsInBlock (rig, c.input, c.samples), 0) << c.what;

    rig.set (ParameterIndex::seqOn, 1.0f);
    rig.set (ParameterIndex::seqRate, 0.0f);
    EXPECT_EQ (allocationsInBlock (rig, { { 0, ProcessorRig::on (60) } }, 512), 0) << "sequencer start";
    for (int b = 0; b < 20; ++b)
        EXPECT_EQ (allocationsInBlock (rig, {}, 512), 0) << "sequencer steps, block " << b;

    // A pattern handed over from the message thread is taken without allocating too.
    auto pattern = makeDefaultPattern();
    setLane (pattern, LaneIndex::steps, 16, 1.0f);
    rig.processor.setPattern (pattern);
    EXPECT_EQ (allocationsInBlock (rig, {}, 512), 0) << "pattern pick-up";
}

// Hosts may ask for the tail on any thread, the audio thread included.
TEST (AudioThread, WorkingOutTheTailAllocatesNothing)
{
    for (const float feedback : { 45.0f, 90.0f, 110.0f })
    {
        SCOPED_TRACE (feedback);
        auto values = defaultParameterValues();
        values[ParameterIndex::echoFeedback] = feedback;
        values[ParameterIndex::echoHeads] = 6.0f;
        values[ParameterIndex::spaceDecay] = 30.0f;
        allocationCount = 0;
        countingAllocations = true;
        const auto tail = reportedTailSeconds (makeTailSettings (values, 97.0, 44100.0));
        countingAllocations = false;
        EXPECT_GE (tail, 8.0);
        EXPECT_EQ (allocationCount.load(), 0);
    }
}
