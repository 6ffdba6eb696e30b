#include "kits/TemporaryHome.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// Every test run works in a fresh HOME, so the user's real data folder is never touched,
// and keeps JUCE's message manager alive for the parameter and processor tests.
int main (int argc, char** argv)
{
    const TemporaryHome home ("plinkwell-test-home");

    if (! home.isReady())
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
