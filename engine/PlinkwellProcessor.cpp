#include "engine/PlinkwellProcessor.h"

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

    voiceEngine.midiOut = &midiOutQueue;

    // The instrument opens on its signature sound when the factory list holds it.
    for (const auto& preset : factoryPresets())
    {
        if (preset.name == "Golden Ripple")
        {
            applyPreset (preset);
            break;
        }
    }
}

PlinkwellProcessor::~PlinkwellProcessor() = default;

const juce::String PlinkwellProcessor::getName() const { return "Plinkwell"; }
void PlinkwellProcessor::releaseResources() {}
double PlinkwellProcessor::getTailLengthSeconds() const { return 8.0; }
bool PlinkwellProcessor::acceptsMidi() const { return true; }
bool PlinkwellProcessor::producesMidi() const { return true; }

bool PlinkwellProcessor::hasEditor() const { return true; }
int PlinkwellProcessor::getNumPrograms() { return 1; }
int PlinkwellProcessor::getCurrentProgram() { return 0; }
void PlinkwellProcessor::setCurrentProgram (int) {}
const juce::String PlinkwellProcessor::getProgramName (int) { return {}; }
void PlinkwellProcessor::changeProgramName (int, const juce::String&) {}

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
    const auto legal = range.snapToLegalValue (sanitiseParameterValue (index, value));

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (legal));
    parameter->endChangeGesture();
}

float PlinkwellProcessor::getParameterValue (int index) const
{
    return rawValues[(size_t) index]->load();
}

void PlinkwellProcessor::setAllParameterValues (const ParameterValues& values)
{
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
    editablePattern = pattern;

    {
        const juce::SpinLock::ScopedLockType lock (patternLock);
        pendingPattern = pattern;
    }

    patternPending.exchange (true);
    patternBroadcaster.sendChangeMessage();
}

Pattern PlinkwellProcessor::getPattern() const { return editablePattern; }

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PlinkwellProcessor();
}
