#include "engine/PlinkwellProcessor.h"
#include "FuzzLegality.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// Any bytes, handed to the state loader as a host hands it a project's stored state. It must
// neither crash nor leave a parameter or the pattern at a value no control can hold.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Made once and never destroyed: JUCE's shutdown must not run after the statics it uses
    // have already gone at process exit.
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new PlinkwellProcessor();
    juce::ignoreUnused (juceRuntime);
    auto& processor = *instance;

    processor.setStateInformation (data, (int) size);

    trapUnlessLegal ([&] (int i) { return processor.getParameterValue (i); }, processor.getPattern());

    return 0;
}
