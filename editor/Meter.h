#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** The output level as a bar of 24 segments over -48..0 dBFS, falling back slowly between peaks. */
class Meter : public juce::Component, public juce::Timer
{
public:
    /** Reads the audio thread's peak level (linear); starts ticking at once, every 33 ms. */
    explicit Meter (const std::atomic<float>& peakLevel);
    ~Meter() override;

    void paint (juce::Graphics& g) override;
    /** Takes the newest peak; repaints only when the lit segments change. */
    void timerCallback() override;

private:
    const std::atomic<float>& peakLevel;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};
