#include "editor/platform/RepaintPump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** JUCE 7's Windows windows queue their repaints and hand them to the system only when its
    vertical-blank thread reports a blank. That thread waits in IDXGIOutput::WaitForVBlank,
    which fails under Wine, so there the queues would never empty and the screen would keep
    its old picture. While no blank has come for a while, this flushes every window's queue. */
class VBlankStandIn final : public juce::Timer, private juce::ComponentPeer::VBlankListener
{
public:
    VBlankStandIn() { startTimerHz (60); }

    ~VBlankStandIn() override
    {
        stopTimer();

        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            juce::ComponentPeer::getPeer (i)->removeVBlankListener (this);
    }

private:
    // Several frames even at a 24 Hz refresh rate.
    static constexpr juce::uint32 blankTimeoutMs = 100;

    void onVBlank() override { lastBlank = juce::Time::getMillisecondCounter(); }

    void timerCallback() override
    {
        juce::Array<juce::ComponentPeer*> peers;

        // Menus and dialogs come and go: listen to each window as it appears (a second add is
        // ignored), and a window that is gone takes its listener list with it.
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        {
            auto* peer = juce::ComponentPeer::getPeer (i);
            peer->addVBlankListener (this);
            peers.add (peer);
        }

        if (juce::Time::getMillisecondCounter() - lastBlank < blankTimeoutMs)
            return;

        // Painting can deliver messages that close windows: each one is checked before its turn.
        for (auto* peer : peers)
            if (juce::ComponentPeer::isValidPeer (peer))
                peer->performAnyPendingRepaintsNow();
    }

    juce::uint32 lastBlank = 0;
};
} // namespace

RepaintPump::RepaintPump() : timer (std::make_unique<VBlankStandIn>()) {}
RepaintPump::~RepaintPump() = default;
