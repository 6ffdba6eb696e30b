// Loads the built Plinkwell.vst3 from disk through JUCE's VST3 hosting and checks what a
// host sees: the factory, the description, buses, programs, parameters and rendered audio.
// Nothing here links the instrument; its own JUCE copy lives inside the bundle.

#include <juce_audio_processors/juce_audio_processors.h>

// The VST3 SDK's interface headers are not clean under our warning flags.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <algorithm>

namespace
{
constexpr int instrumentParameterCount = 55;

// JUCE 7.0.5's VST3 client appends its own "Bypass" parameter after the processor's, then
// 16 channels x 130 controller numbers of hidden "MIDI CC" parameters
// (JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS), which route controllers to the processor.
constexpr int midiChannels = 16;
constexpr int midiControllersPerChannel = 130;
constexpr int bypassIndex = instrumentParameterCount;
constexpr int hostParameterCount = instrumentParameterCount + 1 + midiChannels * midiControllersPerChannel;

struct ParameterRow
{
    const char* id;
    const char* name;
    const char* defaultText;
    int hostSteps; // 0: continuous to the host (floats, and ints, which JUCE does not mark discrete)
};

// The instrument's parameters in their fixed order, with the text a host shows for each default.
const ParameterRow parameterRows[instrumentParameterCount] = {
    { "chord", "Chord", "Minor 9", 42 },
    { "voicing", "Voicing", "NATURAL", 5 },
    { "inversion", "Inversion", "0", 0 },
    { "octave", "Octave", "0", 0 },
    { "low_root", "Low root", "OFF", 3 },
    { "strum", "Strum", "0 ms", 0 },
    { "human", "Humanize", "20 %", 0 },
    { "play_mode", "Play mode", "POLY", 3 },
    { "glide", "Glide", "0 ms", 0 },
    { "velocity", "Velocity", "60 %", 0 },
    { "root_note", "Sequencer root", "A2", 0 },
    { "source", "Source", "ANALOG", 6 },
    { "color", "Color", "30 %", 0 },
    { "detune", "Detune", "30 %", 0 },
    { "noise", "Noise", "0 %", 0 },
    { "drift", "Drift", "35 %", 0 },
    { "width", "Width", "60 %", 0 },
    { "filter_type", "Filter type", "LP 24", 4 },
    { "cutoff", "Cutoff", "1.4 kHz", 0 },
    { "resonance", "Resonance", "25 %", 0 },
    { "env_amount", "Filter envelope", "35 %", 0 },
    { "snap", "Filter decay", "220 ms", 0 },
    { "attack", "Attack", "2 ms", 0 },
    { "decay", "Decay", "450 ms", 0 },
    { "sustain", "Sustain", "35 %", 0 },
    { "release", "Release", "350 ms", 0 },
    { "move", "Move", "0 %", 0 },
    { "move_rate", "Move rate", "2 BARS", 8 },
    { "drive", "Drive", "20 %", 0 },
    { "chorus", "Chorus", "I", 4 },
    { "echo_send", "Echo send", "30 %", 0 },
    { "echo_time", "Echo time", "1/8D", 8 },
    { "echo_heads", "Echo heads", "1", 7 },
    { "echo_feedback", "Echo feedback", "45 %", 0 },
    { "echo_tone", "Echo tone", "45 %", 0 },
    { "echo_wow", "Echo wow", "35 %", 0 },
    { "echo_width", "Echo width", "60 %", 0 },
    { "echo_to_space", "Echo into space", "35 %", 0 },
    { "space_send", "Space send", "30 %", 0 },
    { "space_mode", "Space mode", "HALL", 6 },
    { "space_decay", "Space decay", "4.5 s", 0 },
    { "space_size", "Space size", "60 %", 0 },
    { "space_predelay", "Space pre-delay", "20 ms", 0 },
    { "space_tone", "Space tone", "45 %", 0 },
    { "space_mod", "Space modulation", "50 %", 0 },
    { "pump", "Pump", "0 %", 0 },
    { "pump_rate", "Pump rate", "1/4", 3 },
    { "seq_on", "Sequencer on", "Off", 2 },
    { "seq_rate", "Sequencer rate", "1/16", 8 },
    { "swing", "Swing", "0 %", 0 },
    { "seq_trigger", "Sequencer runs", "KEYS", 3 },
    { "volume", "Volume", "0.0 dB", 0 },
    { "filter_character", "Filter character", "LADDER", 4 },
    { "fat", "Fat", "Off", 2 },
    { "space_vintage", "Space vintage", "OFF", 4 },
};

int rowIndex (const char* id)
{
    for (int i = 0; i < instrumentParameterCount; ++i)
        if (juce::String (parameterRows[i].id) == id)
            return i;

    return -1;
}

//==============================================================================
struct Releaser
{
    void operator() (Steinberg::FUnknown* object) const { object->release(); }
};

template <typename Interface>
using ComPtr = std::unique_ptr<Interface, Releaser>;

template <typename Interface>
ComPtr<Interface> queryInterface (Steinberg::FUnknown& object, const Steinberg::TUID iid)
{
    void* result = nullptr;

    if (object.queryInterface (iid, &result) != Steinberg::kResultOk || result == nullptr)
        return nullptr;

    return ComPtr<Interface> (static_cast<Interface*> (result));
}

juce::String classIdHex (const Steinberg::TUID cid)
{
    return juce::String::toHexString (cid, 16, 0).toUpperCase();
}

juce::String text (const char* chars, size_t size)
{
    return juce::String (juce::CharPointer_UTF8 (chars), strnlen (chars, size));
}

//==============================================================================
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;

    return true;
}

float peakLevel (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = juce::jmax (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

    return peak;
}

/** What a host downstream of the instrument sees of its MIDI out, note by note. */
struct NoteLedger
{
    std::array<int, 128> open {};
    int noteOns = 0;
    int noteOffs = 0;
    int otherEvents = 0;   // anything but notes: no controller or bend is played in these tests
    int otherChannels = 0; // events on any channel but 1
    bool unmatchedNoteOff = false;

    void add (const juce::MidiBuffer& midi)
    {
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            otherChannels += message.getChannel() != 1 ? 1 : 0;
            auto& count = open[(size_t) message.getNoteNumber()];

            if (message.isNoteOn())
            {
                ++noteOns;
                ++count;
            }
            else if (message.isNoteOff())
            {
                ++noteOffs;
                unmatchedNoteOff = unmatchedNoteOff || count == 0;
                count = juce::jmax (0, count - 1);
            }
            else
            {
                ++otherEvents;
            }
        }
    }

    int openNotes() const
    {
        int total = 0;

        for (auto count : open)
            total += count;

        return total;
    }
};

constexpr int blocksPerSecond = 94; // 48 kHz in blocks of 512

// The key played in the audio tests: A2, velocity 100 of 127.
constexpr int testKey = 57;
constexpr juce::uint8 testVelocity = 100;

/** Sets instrument parameters through the host for one test and puts the old values back. */
struct HostSettings
{
    explicit HostSettings (juce::AudioPluginInstance& instance) : plugin (instance) {}

    ~HostSettings()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            plugin.getHostedParameter (it->first)->setValue (it->second);
    }

    /** Choice and on/off values are indexes; others are plain values in the parameter's units. */
    void set (const char* id, float plain)
    {
        const auto index = rowIndex (id);
        auto* p = plugin.getHostedParameter (index);
        saved.emplace_back (index, p->getValue());
        const auto steps = parameterRows[index].hostSteps;
        p->setValue (steps > 0 ? plain / (float) (steps - 1) : p->getValueForText (juce::String (plain)));
    }

    juce::AudioPluginInstance& plugin;
    std::vector<std::pair<int, float>> saved;
};

//==============================================================================
/** Loads the bundle once per test suite, as a host would from its plug-in list. */
class Vst3Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format = std::make_unique<juce::VST3PluginFormat>();
        format->findAllTypesForFile (found, PLINKWELL_VST3_BUNDLE);

        descriptionCount = found.size();

        if (found.isEmpty())
            return;

        description = *found.getFirst();
        juce::String error;
        plugin = format->createInstanceFromDescription (description, 48000.0, 512, error);
        loadError = error;
    }

    static void TearDownTestSuite()
    {
        plugin.reset();
        format.reset();
    }

    void SetUp() override
    {
        ASSERT_EQ (descriptionCount, 1) << "bundle " << PLINKWELL_VST3_BUNDLE;
        ASSERT_NE (plugin, nullptr) << loadError;
    }

    static juce::HostedAudioProcessorParameter& parameter (int index)
    {
        return *plugin->getHostedParameter (index);
    }

    static Steinberg::Vst::IComponent* component()
    {
        struct Finder : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { found = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* found = nullptr;
        };

        Finder finder;
        plugin->getExtensions (finder);
        return finder.found;
    }

    /** Earlier tests in this process may have left keys down; the note-offs of the voices that
        preparing silenced leave in the next blocks and must not count for the current test. */
    static void drainNotesOfEarlierTests()
    {
        juce::AudioBuffer<float> buffer (2, 512);

        for (int block = 0; block < blocksPerSecond; ++block)
        {
            juce::MidiBuffer midi;
            plugin->processBlock (buffer, midi);
        }
    }

    /** Prepares for a stereo output at the given rate and renders `blocks` blocks, playing
        the test key in the first one. Returns the peak of all blocks (linear, full scale 1). */
    static float renderWithKeyHeld (double sampleRate, int blockSize, int blocks, bool& finite)
    {
        plugin->prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        finite = true;

        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();
            midi.clear();

            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, testKey, testVelocity), 0);

            plugin->processBlock (buffer, midi);
            finite = finite && allFinite (buffer);
            peak = juce::jmax (peak, peakLevel (buffer));
        }

        plugin->releaseResources();
        return peak;
    }

    static inline std::unique_ptr<juce::VST3PluginFormat> format;
    static inline std::unique_ptr<juce::AudioPluginInstance> plugin;
    static inline juce::PluginDescription description;
    static inline int descriptionCount = 0;
    static inline juce::String loadError;
};

using Vst3HostBundle = Vst3Host;
using Vst3HostParameters = Vst3Host;
using Vst3HostAudio = Vst3Host;

//==============================================================================
TEST_F (Vst3HostBundle, ExportsTheLinuxEntryPointsAndTwoPlinkwellClasses)
{
    juce::DynamicLibrary library;
    ASSERT_TRUE (library.open (PLINKWELL_VST3_BINARY));

    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*)();
    using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*) ();

    auto moduleEntry = reinterpret_cast<ModuleEntry> (library.getFunction ("ModuleEntry"));
    auto moduleExit = reinterpret_cast<ModuleExit> (library.getFunction ("ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory"));
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (moduleExit, nullptr);
    ASSERT_NE (getFactory, nullptr);

    ASSERT_TRUE (moduleEntry (library.getNativeHandle()));

    {
        ComPtr<Steinberg::IPluginFactory> factory (getFactory());
        ASSERT_NE (factory, nullptr);

        Steinberg::PFactoryInfo factoryInfo;
        ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
        EXPECT_EQ (text (factoryInfo.vendor, sizeof (factoryInfo.vendor)), "Corvessa");

        auto factory2 = queryInterface<Steinberg::IPluginFactory2> (*factory, Steinberg::IPluginFactory2_iid);
        ASSERT_NE (factory2, nullptr);

        // Hosts store these class IDs in their sessions: JUCE forms them from the
        // manufacturer code "Qorv" (516F7276) and the plug-in code "Pkwl" (506B776C).
        const struct
        {
            const char* category;
            const char* classId;
        } expected[] = {
            { kVstAudioEffectClass, "ABCDEF019182FAEB516F7276506B776C" },
            { kVstComponentControllerClass, "ABCDEF011234ABCD516F7276506B776C" },
        };

        ASSERT_EQ (factory->countClasses(), (Steinberg::int32) std::size (expected));

        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            SCOPED_TRACE (i);
            Steinberg::PClassInfo2 info;
            ASSERT_EQ (factory2->getClassInfo2 (i, &info), Steinberg::kResultOk);

            EXPECT_EQ (text (info.category, sizeof (info.category)), expected[i].category);
            EXPECT_EQ (classIdHex (info.cid), expected[i].classId);
            EXPECT_EQ (text (info.name, sizeof (info.name)), "Plinkwell");
            EXPECT_EQ (text (info.subCategories, sizeof (info.subCategories)), "Instrument|Synth");
            EXPECT_EQ (text (info.vendor, sizeof (info.vendor)), "Corvessa");
            EXPECT_EQ (text (info.version, sizeof (info.version)), PLINKWELL_VERSION);
        }
    }

    EXPECT_TRUE (moduleExit());
}

TEST_F (Vst3HostBundle, DescribesAStereoInstrumentFromCorvessa)
{
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.name, "Plinkwell");
    EXPECT_EQ (description.manufacturerName, "Corvessa");
    EXPECT_EQ (description.version, PLINKWELL_VERSION);
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_EQ (plugin->getName(), "Plinkwell");
}

TEST_F (Vst3HostBundle, HasOneOutputBusNamedOutputAndNoInput)
{
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);

    const auto* output = plugin->getBus (false, 0);
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (output->isEnabled());
}

TEST_F (Vst3HostBundle, AcceptsAMonoOrStereoOutputOnly)
{
    const struct
    {
        juce::AudioChannelSet output;
        bool supported;
    } cases[] = {
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::createLCR(), false },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.supported);
    }

    // Asking must not change the layout in use.
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST_F (Vst3HostBundle, HasOneMidiBusEachWay)
{
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());

    auto* vstComponent = component();
    ASSERT_NE (vstComponent, nullptr);
    EXPECT_EQ (vstComponent->getBusCount (Steinberg::Vst::kEvent, Steinberg::Vst::kInput), 1);
    EXPECT_EQ (vstComponent->getBusCount (Steinberg::Vst::kEvent, Steinberg::Vst::kOutput), 1);
    EXPECT_EQ (vstComponent->getBusCount (Steinberg::Vst::kAudio, Steinberg::Vst::kInput), 0);
    EXPECT_EQ (vstComponent->getBusCount (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput), 1);
}

TEST_F (Vst3HostBundle, ReportsAnEightSecondTailOncePrepared)
{
    // The VST3 tail travels in samples, so a host only reads it with a sample rate set.
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        plugin->prepareToPlay (sampleRate, 512);
        EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 8.0);
        plugin->releaseResources();
    }
}

// A parameter change that lengthens the sound reaches the host through getTailSamples, which
// JUCE's VST3 host asks for each time it reads the tail.
TEST_F (Vst3HostBundle, ReportsTheTailOfTheCurrentSettingsThroughTheVst3Interface)
{
    plugin->prepareToPlay (48000.0, 512);

    const struct
    {
        const char* id;
        float value;
        bool infinite;
    } rows[] = {
        { "release", 10000.0f, false },
        { "space_decay", 30.0f, false },
        { "echo_feedback", 110.0f, true }, // the record saturation holds the repeats up
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        {
            HostSettings settings (*plugin);
            settings.set (row.id, row.value);
            const auto tail = plugin->getTailLengthSeconds();

            if (row.infinite)
            {
                EXPECT_TRUE (std::isinf (tail)) << tail;
            }
            else
            {
                EXPECT_GT (tail, 12.0) << "seconds";
                EXPECT_LT (tail, 60.0) << "seconds";
                EXPECT_EQ (tail, std::round (tail)) << "whole seconds";
            }
        }

        EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 8.0) << "the settings put back";
    }

    plugin->releaseResources();
}

TEST_F (Vst3HostBundle, OffersOneUnnamedProgram)
{
    // JUCE's VST3 client only adds a program-change parameter for more than one program,
    // so JUCE's host, which pages programs through that parameter, lists none.
    EXPECT_EQ (plugin->getNumPrograms(), 0);

    // The program list that the component itself publishes holds the one program.
    auto* vstComponent = component();
    ASSERT_NE (vstComponent, nullptr);
    auto units = queryInterface<Steinberg::Vst::IUnitInfo> (*vstComponent, Steinberg::Vst::IUnitInfo_iid);
    ASSERT_NE (units, nullptr);
    ASSERT_EQ (units->getProgramListCount(), 1);

    Steinberg::Vst::ProgramListInfo list;
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    ASSERT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))), "");
}

TEST_F (Vst3HostBundle, OffersAnEditor)
{
    EXPECT_TRUE (plugin->hasEditor());
}

//==============================================================================
TEST_F (Vst3HostParameters, InstrumentParametersComeFirstThenBypassThenMidiControllers)
{
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), hostParameterCount);

    for (int i = 0; i < instrumentParameterCount; ++i)
    {
        SCOPED_TRACE (parameterRows[i].id);
        EXPECT_EQ (parameters[i]->getName (1024), parameterRows[i].name);
        EXPECT_TRUE (parameters[i]->isAutomatable());
    }

    EXPECT_EQ (plugin->getBypassParameter(), parameters[bypassIndex]);
    EXPECT_EQ (parameters[bypassIndex]->getName (1024), "Bypass");

    for (int i = bypassIndex + 1; i < parameters.size(); ++i)
    {
        const auto channel = (i - bypassIndex - 1) / midiControllersPerChannel;
        const auto controller = (i - bypassIndex - 1) % midiControllersPerChannel;
        const auto expectedName = "MIDI CC " + juce::String (channel) + "|" + juce::String (controller);

        if (parameters[i]->getName (1024) != expectedName || parameters[i]->isAutomatable())
        {
            ADD_FAILURE() << "host parameter " << i << " is \"" << parameters[i]->getName (1024) << "\", automatable "
                          << parameters[i]->isAutomatable() << "; expected non-automatable \"" << expectedName << "\"";
            break;
        }
    }
}

TEST_F (Vst3HostParameters, HostIdsAreHashesOfTheStringIds)
{
    // Host sessions refer to parameters by these numbers; JUCE hashes the string ID and clears the
    // top bit (its Studio One compatible IDs), so renaming an ID breaks saved automation.
    for (int i = 0; i < instrumentParameterCount; ++i)
    {
        SCOPED_TRACE (parameterRows[i].id);
        const auto hash = (juce::uint32) juce::String (parameterRows[i].id).hashCode() & 0x7fffffffu;
        EXPECT_EQ (parameter (i).getParameterID(), juce::String (hash));
    }
}

TEST_F (Vst3HostParameters, DefaultsReadAsTheirValueTexts)
{
    for (int i = 0; i < instrumentParameterCount; ++i)
    {
        SCOPED_TRACE (parameterRows[i].id);
        auto& p = parameter (i);
        EXPECT_EQ (p.getText (p.getDefaultValue(), 1024), parameterRows[i].defaultText);

        if (parameterRows[i].hostSteps > 0)
        {
            EXPECT_TRUE (p.isDiscrete());
            EXPECT_EQ (p.getNumSteps(), parameterRows[i].hostSteps);
        }
        else
        {
            EXPECT_FALSE (p.isDiscrete());
        }
    }
}

TEST_F (Vst3HostParameters, NormalisedValuesReadAsTheirValueTexts)
{
    const struct
    {
        const char* id;
        float normalised;
        const char* text;
    } cases[] = {
        // Range ends.
        { "cutoff", 0.0f, "30 Hz" }, { "cutoff", 1.0f, "18.0 kHz" },
        { "attack", 0.0f, "0 ms" }, { "attack", 1.0f, "5.00 s" },
        { "release", 1.0f, "10.0 s" }, { "snap", 0.0f, "5 ms" },
        { "space_decay", 0.0f, "0.3 s" }, { "space_decay", 1.0f, "30 s" },
        { "volume", 0.0f, "-36.0 dB" }, { "volume", 1.0f, "+12.0 dB" },
        { "env_amount", 0.0f, "-100 %" }, { "echo_feedback", 1.0f, "110 %" },
        { "space_predelay", 1.0f, "250 ms" },
        { "octave", 0.0f, "-2" }, { "octave", 0.75f, "+1" }, { "octave", 1.0f, "+2" },
        { "root_note", 0.0f, "C0" }, { "root_note", 0.6f, "C3" }, { "root_note", 1.0f, "C5" },
        { "inversion", 1.0f, "4" },
        // Skewed rows put their centre at mid-travel.
        { "cutoff", 0.5f, "1.0 kHz" }, { "glide", 0.5f, "250 ms" }, { "snap", 0.5f, "300 ms" },
        { "attack", 0.5f, "300 ms" }, { "decay", 0.5f, "600 ms" }, { "release", 0.5f, "800 ms" },
        { "space_decay", 0.5f, "4.0 s" },
        // Linear rows put their midpoint there.
        { "volume", 0.75f, "0.0 dB" }, { "env_amount", 0.5f, "0 %" }, { "strum", 0.5f, "60 ms" },
        // Choices show their texts, bools JUCE's own.
        { "voicing", 0.5f, "DROP 2" }, { "echo_heads", 1.0f, "1+2+3" }, { "chord", 0.0f, "Minor 7" },
        { "seq_on", 1.0f, "On" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalised));
        const auto index = rowIndex (c.id);
        ASSERT_GE (index, 0);
        EXPECT_EQ (parameter (index).getText (c.normalised, 1024), c.text);
    }
}

//==============================================================================
TEST_F (Vst3HostAudio, OutputStaysFiniteAtEveryRateAndBlockSize)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int blockSize : { 512, 1, 37, 480 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (blockSize) + " samples");
            // About 0.1 s with the key held.
            const int blocks = juce::jmax (4, (int) (0.1 * sampleRate) / blockSize);
            bool finite = false;
            renderWithKeyHeld (sampleRate, blockSize, blocks, finite);
            EXPECT_TRUE (finite);
        }
    }
}

TEST_F (Vst3HostAudio, HeldKeyIsAudible)
{
    HostSettings settings (*plugin);
    settings.set ("seq_on", 0); // the key sounds at once, not on the opening pattern's steps
    bool finite = false;
    const auto peak = renderWithKeyHeld (48000.0, 512, 8, finite);
    EXPECT_TRUE (finite);
    // -60 dBFS: far below any chord at the default velocity, far above rounding noise.
    EXPECT_GT (peak, juce::Decibels::decibelsToGain (-60.0f)) << juce::Decibels::gainToDecibels (peak) << " dBFS";
}

TEST_F (Vst3HostAudio, PlayedKeyLeavesAsChannelOneNotesThatAllEnd)
{
    plugin->prepareToPlay (48000.0, 512);
    drainNotesOfEarlierTests();

    // A short release and no sequencer, whatever preset the instrument starts with, so that
    // every voice has ended well within the rendered time.
    auto& release = parameter (rowIndex ("release"));
    auto& sequencerOn = parameter (rowIndex ("seq_on"));
    const auto previousRelease = release.getValue();
    const auto previousSequencerOn = sequencerOn.getValue();
    release.setValue (0.0f);
    sequencerOn.setValue (0.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    NoteLedger ledger;
    constexpr int keyOffBlock = blocksPerSecond / 5;
    constexpr int blocks = keyOffBlock + 3 * blocksPerSecond;

    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        juce::MidiBuffer midi;

        // Played on channel 5: the instrument takes every channel and sends on channel 1.
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (5, testKey, testVelocity), 0);
        else if (block == keyOffBlock)
            midi.addEvent (juce::MidiMessage::noteOff (5, testKey), 0);

        plugin->processBlock (buffer, midi);
        ledger.add (midi);
    }

    release.setValue (previousRelease);
    sequencerOn.setValue (previousSequencerOn);
    plugin->releaseResources();

    // One key sounds one chord of at most 7 notes.
    EXPECT_GE (ledger.noteOns, 1);
    EXPECT_LE (ledger.noteOns, 7);
    EXPECT_EQ (ledger.otherEvents, 0);
    EXPECT_EQ (ledger.otherChannels, 0);
    EXPECT_FALSE (ledger.unmatchedNoteOff);
    EXPECT_EQ (ledger.openNotes(), 0);
}

TEST_F (Vst3HostAudio, BypassEndsTheSoundingNotesAndPassesNothingElse)
{
    HostSettings settings (*plugin);
    settings.set ("seq_on", 0);
    plugin->prepareToPlay (48000.0, 512);
    drainNotesOfEarlierTests();

    juce::AudioBuffer<float> buffer (2, 512);
    NoteLedger ledger;

    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        juce::MidiBuffer midi;

        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, testKey, testVelocity), 0);

        plugin->processBlock (buffer, midi);
        ledger.add (midi);
    }

    const auto sounding = ledger.openNotes();
    ASSERT_GE (sounding, 1);

    for (int block = 0; block < 4; ++block)
    {
        SCOPED_TRACE ("bypassed block " + juce::String (block));
        // Stale samples and fresh MIDI, neither of which a bypassed instrument may pass on.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, buffer.getNumSamples());

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, testKey + 2, testVelocity), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 100);

        plugin->processBlockBypassed (buffer, midi);
        EXPECT_EQ (peakLevel (buffer), 0.0f);

        if (block == 0)
        {
            // Exactly one note-off per sounding note, at the block's start.
            const auto noteOffsBefore = ledger.noteOffs;
            ledger.add (midi);
            EXPECT_EQ (ledger.noteOffs - noteOffsBefore, sounding);
            EXPECT_EQ (midi.getNumEvents(), sounding);
            EXPECT_EQ (midi.getLastEventTime(), 0);
        }
        else
        {
            EXPECT_TRUE (midi.isEmpty()) << midi.getNumEvents() << " events passed through";
        }
    }

    plugin->releaseResources();

    EXPECT_EQ (ledger.openNotes(), 0);
    EXPECT_FALSE (ledger.unmatchedNoteOff);
    EXPECT_EQ (ledger.otherEvents, 0);
    EXPECT_EQ (ledger.otherChannels, 0);
}

/** Plays one key for `heldBlocks`, then renders `afterBlocks` more; collects the MIDI out. */
std::vector<std::pair<int, juce::MidiMessage>> playKey (juce::AudioPluginInstance& plugin, int key, int heldBlocks,
                                                         int afterBlocks, float* tailPeak = nullptr, int tailFrom = 0)
{
    std::vector<std::pair<int, juce::MidiMessage>> events;
    juce::AudioBuffer<float> buffer (2, 512);

    for (int block = 0; block < heldBlocks + afterBlocks; ++block)
    {
        buffer.clear();
        juce::MidiBuffer midi;

        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, key, testVelocity), 0);
        else if (block == heldBlocks)
            midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);

        plugin.processBlock (buffer, midi);

        for (const auto metadata : midi)
            events.emplace_back (block * 512 + metadata.samplePosition, metadata.getMessage());

        if (tailPeak != nullptr && block >= heldBlocks + tailFrom)
            *tailPeak = juce::jmax (*tailPeak, peakLevel (buffer));
    }

    return events;
}

std::vector<int> noteOnsOf (const std::vector<std::pair<int, juce::MidiMessage>>& events)
{
    std::vector<int> notes;
    for (const auto& [sample, message] : events)
        if (message.isNoteOn())
            notes.push_back (message.getNoteNumber());
    std::sort (notes.begin(), notes.end());
    return notes;
}

using Vst3HostPlaying = Vst3Host;

TEST_F (Vst3HostPlaying, ChordVoicingsLeaveAsTheirMidiNotes)
{
    const struct
    {
        int chord, voicing, key;
        std::vector<int> notes;
    } cases[] = {
        { 0, 0, 60, { 60, 63, 67, 70 } },     // m7, NATURAL
        { 0, 2, 60, { 48, 55, 63, 70 } },     // m7, DROP 2
        { 1, 1, 60, { 60, 62, 63, 67, 70 } }, // m9, CLOSE
        { 18, 4, 62, { 50, 66, 69 } },        // major triad, WIDE
    };

    plugin->prepareToPlay (48000.0, 512);
    drainNotesOfEarlierTests();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("chord " + juce::String (c.chord) + " voicing " + juce::String (c.voicing));
        HostSettings settings (*plugin);
        settings.set ("seq_on", 0);
        settings.set ("human", 0);
        settings.set ("strum", 0);
        settings.set ("low_root", 0);
        settings.set ("inversion", 0);
        settings.set ("octave", 0);
        settings.set ("play_mode", 0);
        settings.set ("release", 5);
        settings.set ("chord", (float) c.chord);
        settings.set ("voicing", (float) c.voicing);

        const auto events = playKey (*plugin, c.key, 4, blocksPerSecond / 2);
        EXPECT_EQ (noteOnsOf (events), c.notes);

        int offs = 0;
        for (const auto& [sample, message] : events)
        {
            EXPECT_EQ (message.getChannel(), 1);
            offs += message.isNoteOff() ? 1 : 0;
            if (message.isNoteOff())
            {
                EXPECT_EQ (sample, 4 * 512) << "the notes end where the key is released";
            }
        }
        EXPECT_EQ (offs, (int) c.notes.size());
    }

    plugin->releaseResources();
}

TEST_F (Vst3HostPlaying, SequencedKeyPlaysOnTheStepsOfTheFreeClock)
{
    plugin->prepareToPlay (48000.0, 512);
    drainNotesOfEarlierTests();

    // No play head: 120 BPM, so a sixteenth is 6000 samples at 48 kHz.
    HostSettings settings (*plugin);
    settings.set ("seq_on", 1);
    settings.set ("seq_rate", 2); // 1/16
    settings.set ("seq_trigger", 0);
    settings.set ("swing", 0);
    settings.set ("human", 0);
    settings.set ("strum", 0);

    const auto events = playKey (*plugin, 60, 2 * blocksPerSecond, 0); // 16 steps
    std::vector<int> rootOnsets; // where the step chords begin
    for (const auto& [sample, message] : events)
        if (message.isNoteOn() && (rootOnsets.empty() || rootOnsets.back() != sample))
            rootOnsets.push_back (sample);

    ASSERT_FALSE (rootOnsets.empty());
    for (auto sample : rootOnsets)
        EXPECT_EQ (sample % 6000, 0) << "a step chord at sample " << sample;

    // Steps 2, 6 and 14 are on in the opening pattern whatever the chance lane decides.
    for (int step : { 2, 6, 14 })
        EXPECT_TRUE (std::find (rootOnsets.begin(), rootOnsets.end(), step * 6000) != rootOnsets.end()) << "step " << step;

    plugin->releaseResources();
}

TEST_F (Vst3HostPlaying, ReleasedChordRingsOnThroughEchoAndSpace)
{
    plugin->prepareToPlay (48000.0, 512);
    drainNotesOfEarlierTests();

    HostSettings settings (*plugin);
    settings.set ("seq_on", 0);
    settings.set ("release", 50);
    settings.set ("echo_send", 40);
    settings.set ("space_send", 40);

    float tail = 0.0f;
    playKey (*plugin, testKey, blocksPerSecond / 2, blocksPerSecond, &tail, blocksPerSecond / 2);
    EXPECT_GT (juce::Decibels::gainToDecibels (tail, -200.0f), -60.0f)
        << "half a second after the voices ended, the echo and the space still sound";

    plugin->releaseResources();
}

TEST_F (Vst3HostPlaying, SavedStateRestoresInANewInstance)
{
    HostSettings settings (*plugin);
    settings.set ("cutoff", 2345);
    settings.set ("chord", 29);
    settings.set ("space_mode", 5);
    settings.set ("fat", 1);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    juce::String error;
    auto second = format->createInstanceFromDescription (description, 48000.0, 512, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    for (int i = 0; i < instrumentParameterCount; ++i)
        EXPECT_FLOAT_EQ (second->getHostedParameter (i)->getValue(), parameter (i).getValue()) << parameterRows[i].id;

    EXPECT_EQ (second->getHostedParameter (rowIndex ("cutoff"))->getCurrentValueAsText(), "2.3 kHz");

    // The restored instance saves the same state again: values, preset and pattern included.
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, saved);
}
} // namespace
