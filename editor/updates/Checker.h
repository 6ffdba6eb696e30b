#pragma once

#include "editor/updates/Release.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace pkw::updates
{

/** Asks the maker's update service for the newest release, one request per check on a
    low-priority thread, and hands the result to every waiting callback on the message thread.
    One per process, shared by every open editor through getShared. */
class Checker : private juce::Thread,
                private juce::AsyncUpdater,
                public std::enable_shared_from_this<Checker>
{
public:
    /** Called once on the message thread with the success flag and the cleaned release
        (empty when the check failed). */
    using Callback = std::function<void (bool ok, const Release& release)>;

    /** An answer longer than this (64 KiB) counts as a failed check and is not read on. */
    static constexpr int maxBodyBytes = 64 * 1024;
    static constexpr int connectionTimeoutMs = 5000;
    static constexpr int maxRedirects = 5;
    /** Longer than the connection time-out, for a platform that cannot cancel at once. */
    static constexpr int stopTimeoutMs = 7000;

    /** A checker that asks releaseInfoUrl(). Editors take the shared one instead. */
    Checker();

    /** Cancels a result not yet delivered and a request in progress; no callback runs after. */
    ~Checker() override;

    /** The process's checker: the one still held by some editor, else a new one. */
    static std::shared_ptr<Checker> getShared();

    /** Queues callback for the next result and starts a request unless one is under way.
        Message thread. */
    void check (Callback callback);

    /** Points the requests at another address. Only tests call this, with a server of their
        own on 127.0.0.1; the instrument always asks releaseInfoUrl(). */
    void setRequestUrl (const juce::URL& address);

private:
    void run() override;
    void handleAsyncUpdate() override;

    /** Reads the answer's body into body; true when it arrived whole within maxBodyBytes. */
    bool readBody (juce::WebInputStream& stream, juce::MemoryBlock& body);

    juce::CriticalSection resultLock;
    std::vector<Callback> pendingCallbacks;
    bool lastOk = false;
    Release lastRelease;

    juce::URL requestUrl;                         // guarded by resultLock
    bool requestUnderWay = false;                 // from a start until its result is delivered; message thread
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr; // guarded by streamLock; cancelled on destruction

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Checker)
};

} // namespace pkw::updates
