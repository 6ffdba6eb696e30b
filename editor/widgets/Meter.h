#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** The output level as a bar of 24 segments over -48..0 dBFS, falling back slowly between peaks. */
class Meter : public juce::Component
{
public:
    /** Reads the audio thread's peak level (linear). */
    explicit Meter (const std::atomic<float>& peakLevel);
    ~Meter() override;

    void paint (juce::Graphics& g) override;
    /** Takes the newest peak; repaints only when the lit segments change. The panel's refresh
        tick calls it every 33 ms, the pace its fall is made for. */
    void refresh();

private:
    const std::atomic<float>& peakLevel;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};
