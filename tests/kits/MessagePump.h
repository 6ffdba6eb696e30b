#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <thread>

namespace juce
{
// JUCE's own dispatch step (juce_events). The build turns modal loops off, which removes
// MessageManager::runDispatchLoopUntil, so tests and tools pump the queue with this.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Delivers the message thread's pending messages (timers, async updates, attachment
    callbacks) for about the given time. Call on the message thread. */
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    while (juce::Time::getMillisecondCounter() < end);
}

/** Delivers messages until done() holds, for at most limitMs (a guard against a hang, not a
    measure of speed). Returns whether it came to hold. */
inline bool pumpMessagesUntil (const std::function<bool()>& done, int limitMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        pumpMessages (5);
    }

    return true;
}
