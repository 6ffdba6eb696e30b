#pragma once

#include "editor/updates/Release.h"
#include "editor/updates/WebRequest.h"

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
    /** Redirects followed, each only to an https address; one more, or one elsewhere, fails the check. */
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

    /** Queues callback and starts a new request at once, ending one that is under way, so that
        a server holding an earlier request open cannot keep a check the user asked for waiting.
        Every callback waiting then gets the new request's result. Message thread. */
    void restartCheck (Callback callback);

    /** Points the requests at another address. Only tests call this, with a server of their
        own on 127.0.0.1; the instrument always asks releaseInfoUrl(). */
    void setRequestUrl (const juce::URL& address);

    /** Trusts the certificates in a PEM file in place of the system's. Only tests call this,
        for a TLS server of their own; the instrument trusts what the system trusts. */
    void setTrustedCertificates (const juce::File& pemFile);

private:
    void run() override;
    void handleAsyncUpdate() override;
    void startRequest();
    void endRequest();

    juce::CriticalSection resultLock;
    std::vector<Callback> pendingCallbacks;
    bool lastOk = false;
    Release lastRelease;

    juce::URL requestUrl;                    // guarded by resultLock
    juce::File trustedCertificates;          // guarded by resultLock
    bool requestUnderWay = false;            // from a start until its result is delivered; message thread
    juce::CriticalSection requestLock;
    WebRequest* activeRequest = nullptr;     // guarded by requestLock; cancelled when the request is ended

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Checker)
};

/** The address a redirect from `from` to `location` (its Location header) leads to: location
    itself when it is absolute, else resolved against from as a browser would. Empty when
    location is. */
juce::String redirectTarget (const juce::String& from, const juce::String& location);

} // namespace pkw::updates
