#include "engine/PlinkwellProcessor.h"

namespace
{
// The settings that move the tail (TailLength): envelope, echo, space and volume.
constexpr ParameterIndex::Index tailParameters[] = {
    ParameterIndex::attack, ParameterIndex::decay, ParameterIndex::sustain, ParameterIndex::release,
    ParameterIndex::echoSend, ParameterIndex::echoTime, ParameterIndex::echoHeads, ParameterIndex::echoFeedback,
    ParameterIndex::echoTone, ParameterIndex::echoWow, ParameterIndex::echoWidth, ParameterIndex::echoToSpace,
    ParameterIndex::spaceSend, ParameterIndex::spaceMode, ParameterIndex::spaceDecay, ParameterIndex::spaceSize,
    ParameterIndex::spacePredelay, ParameterIndex::spaceTone, ParameterIndex::spaceMod, ParameterIndex::spaceVintage,
    ParameterIndex::volume
};

constexpr int tailPollHz = 4; // catches changes made off the message thread, and tempo changes
} // namespace

PlinkwellProcessor::PlinkwellProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "PLINKWELL", createParameterLayout())
{
    const auto defaultPattern = makePresetDefaultPattern();
    activePattern = defaultPattern;
    pendingPattern = defaultPattern;
    editablePattern = defaultPattern;
    baselinePattern = defaultPattern;
    patternPending.store (true);

    const auto& specs = parameterSpecs();

    for (int i = 0; i < parameterCount; ++i)
    {
        rawValues[(size_t) i] = valueTreeState.getRawParameterValue (specs[(size_t) i].id);
        jassert (rawValues[(size_t) i] != nullptr);
    }

    parameterSnapshot = defaultParameterValues();
    baselineValues = defaultParameterValues();
    updateEngineSettings();

    voiceEngine.setMidiOutput (&midiOutQueue);

    // The instrument opens on its signature sound when the factory list holds it.
    for (const auto& preset : factoryPresets())
    {
        if (preset.name == "Golden Ripple")
        {
            applyPreset (preset);
            break;
        }
    }

    toldTail = getTailLengthSeconds();

    for (const auto index : tailParameters)
        valueTreeState.addParameterListener (getParameterSpec (index).id, this);

    startTimerHz (tailPollHz);
}

PlinkwellProcessor::~PlinkwellProcessor()
{
    // The timer and listeners go first, while the members their callbacks use still exist.
    stopTimer();

    for (const auto index : tailParameters)
        valueTreeState.removeParameterListener (getParameterSpec (index).id, this);
}

const juce::String PlinkwellProcessor::getName() const { return "Plinkwell"; }
void PlinkwellProcessor::releaseResources() {}
bool PlinkwellProcessor::acceptsMidi() const { return true; }
bool PlinkwellProcessor::producesMidi() const { return true; }

bool PlinkwellProcessor::hasEditor() const { return true; }
int PlinkwellProcessor::getNumPrograms() { return 1; }
int PlinkwellProcessor::getCurrentProgram() { return 0; }
void PlinkwellProcessor::setCurrentProgram (int) {}
const juce::String PlinkwellProcessor::getProgramName (int) { return {}; }
void PlinkwellProcessor::changeProgramName (int, const juce::String&) {}

// Accepts mono or stereo output, and only without a main input.
bool PlinkwellProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet().isDisabled();
}

//==============================================================================
void PlinkwellProcessor::setParameterValue (int index, float value)
{
    if (index < 0 || index >= parameterCount)
        return;

    auto* parameter = valueTreeState.getParameter (getParameterSpec (index).id);

    if (parameter == nullptr)
        return;

    const auto& range = valueTreeState.getParameterRange (getParameterSpec (index).id);
    // The order matters: the plain value is sanitised, snapped to the parameter's legal steps, and
    // only then scaled to 0..1, the form setValueNotifyingHost expects.
    const auto legal = range.snapToLegalValue (sanitiseParameterValue (index, value));

    // The gesture brackets the change so that a host recording automation sees one complete edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (legal));
    parameter->endChangeGesture();
}

float PlinkwellProcessor::getParameterValue (int index) const
{
    // Unlike setParameterValue, this does not check the index: it must lie in 0..parameterCount -
    // 1.
    return rawValues[(size_t) index]->load();
}

void PlinkwellProcessor::setAllParameterValues (const ParameterValues& values)
{
    // Each value goes out as its own gesture and notification, so listeners can run while later
    // values are still the old ones.
    for (int i = 0; i < parameterCount; ++i)
        setParameterValue (i, values[(size_t) i]);
}

ParameterValues PlinkwellProcessor::getAllParameterValues() const
{
    ParameterValues values {};

    for (int i = 0; i < parameterCount; ++i)
        values[(size_t) i] = getParameterValue (i);

    return values;
}

void PlinkwellProcessor::setPattern (const Pattern& pattern)
{
    {
        const juce::ScopedLock sl (presetStateLock);
        handOverPattern (pattern);
    }

    patternBroadcaster.sendChangeMessage();
}

void PlinkwellProcessor::handOverPattern (const Pattern& pattern)
{
    editablePattern = pattern;

    {
        const juce::SpinLock::ScopedLockType lock (patternLock);
        pendingPattern = pattern;
    }

    patternPending.exchange (true);
}

Pattern PlinkwellProcessor::getPattern() const
{
    const juce::ScopedLock sl (presetStateLock);
    return editablePattern;
}

//==============================================================================
TailSettings PlinkwellProcessor::currentTailSettings() const noexcept
{
    ParameterValues values {};

    // The values are loaded one at a time, so a set read during a preset change can mix old and
    // new; a later poll then sees the final one.
    for (int i = 0; i < parameterCount; ++i)
        values[(size_t) i] = rawValues[(size_t) i]->load();

    return makeTailSettings (values, blockTempo.load(), preparedRate.load());
}

double PlinkwellProcessor::getTailLengthSeconds() const
{
    // Hosts ask from any thread: a second caller that finds the cache busy works it out itself.
    const auto settings = currentTailSettings();
    // A try-lock never waits, so no calling thread is held up here. The lock stays held until
    // return, which also covers the calculation below.
    const juce::SpinLock::ScopedTryLockType lock (tailCacheLock);

    // A negative cachedTail marks an empty cache, and settings must match in full for the stored
    // result to be used.
    if (lock.isLocked() && cachedTail >= 0.0 && settings == cachedTailSettings)
        return cachedTail;

    const auto tail = reportedTailSeconds (settings);

    if (lock.isLocked())
    {
        cachedTailSettings = settings;
        cachedTail = tail;
    }

    return tail;
}

void PlinkwellProcessor::parameterChanged (const juce::String&, float)
{
    // Off the message thread (a host's automation, a state load) the timer picks the change up.
    if (juce::MessageManager::existsAndIsCurrentThread())
        tellHostIfTailMoved();
}

// At 4 Hz, a change missed by the listener is noticed about 250 ms later at most, if the message
// thread is not busy.
void PlinkwellProcessor::timerCallback()
{
    tellHostIfTailMoved();
}

void PlinkwellProcessor::tellHostIfTailMoved()
{
    const auto tail = getTailLengthSeconds();

    // An exact comparison is enough, since unchanged settings return the same cached number.
    if (tail == toldTail)
        return;

    // Stored before the notice goes out, so a listener that leads back here finds nothing new and
    // the call does not repeat itself.
    toldTail = tail;

    // JUCE 7 has no change flag for the tail, and VST3 no restart flag: hosts read the new value
    // when they next ask (VST3 getTailSamples); the notice tells JUCE-side listeners to look.
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails {});
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new processor and deletes it.
    return new PlinkwellProcessor();
}
