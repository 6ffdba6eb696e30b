#include "editor/updates/Checker.h"

#include "editor/updates/MakerSite.h"

#include <cstring>

namespace pkw::updates
{
namespace
{
/** The process's one checker, held weakly: the last editor to let go of it destroys it. */
struct SharedChecker
{
    juce::SpinLock lock;
    std::weak_ptr<Checker> checker;
};

SharedChecker& sharedChecker()
{
    static SharedChecker record;
    return record;
}

/** The body as text; bytes that are not UTF-8 (or hold a zero byte) give empty text, which
    no parser reads as an answer. */
juce::String bodyText (const juce::MemoryBlock& body)
{
    const auto* data = static_cast<const char*> (body.getData());
    const auto size = (int) body.getSize();

    if (size == 0 || std::memchr (data, 0, (size_t) size) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (data, size))
        return {};

    return juce::String::fromUTF8 (data, size);
}
} // namespace

Checker::Checker()
    : juce::Thread ("Plinkwell update check"),
      requestUrl (releaseInfoUrl())
{
}

Checker::~Checker()
{
    cancelPendingUpdate();
    signalThreadShouldExit();

    {
        const juce::ScopedLock sl (streamLock);

        if (activeStream != nullptr)
            activeStream->cancel();
    }

    stopThread (stopTimeoutMs);
    cancelPendingUpdate();
}

std::shared_ptr<Checker> Checker::getShared()
{
    auto& shared = sharedChecker();
    const juce::SpinLock::ScopedLockType sl (shared.lock);

    if (auto existing = shared.checker.lock())
        return existing;

    auto created = std::make_shared<Checker>();
    shared.checker = created;
    return created;
}

void Checker::setRequestUrl (const juce::URL& address)
{
    const juce::ScopedLock sl (resultLock);
    requestUrl = address;
}

void Checker::check (Callback callback)
{
    pendingCallbacks.push_back (std::move (callback));

    // The request under way serves this callback too, with the result it delivers.
    if (requestUnderWay)
        return;

    // A run whose result was delivered may still be returning; let it end before starting anew.
    waitForThreadToExit (stopTimeoutMs);
    requestUnderWay = startThread (juce::Thread::Priority::low);
}

void Checker::run()
{
    juce::URL address;

    {
        const juce::ScopedLock sl (resultLock);
        address = requestUrl;
    }

    int status = 0;
    juce::MemoryBlock body;
    bool complete = false;

    {
        juce::WebInputStream stream (address, false);
        stream.withExtraHeaders ("Accept: application/json")
              .withConnectionTimeout (connectionTimeoutMs)
              .withNumRedirectsToFollow (maxRedirects);

        {
            const juce::ScopedLock sl (streamLock);

            if (threadShouldExit())
                return;

            activeStream = &stream;
        }

        const auto connected = stream.connect (nullptr);
        status = stream.getStatusCode();

        if (connected && ! stream.isError() && ! threadShouldExit())
            complete = readBody (stream, body);

        const juce::ScopedLock sl (streamLock);
        activeStream = nullptr;
    }

    if (threadShouldExit())
        return;

    const auto ok = complete && status == 200 && body.getSize() > 0;

    {
        const juce::ScopedLock sl (resultLock);
        lastOk = ok;
        lastRelease = ok ? parseRelease (bodyText (body), "plinkwell") : Release();
    }

    if (! threadShouldExit())
        triggerAsyncUpdate();
}

bool Checker::readBody (juce::WebInputStream& stream, juce::MemoryBlock& body)
{
    const auto announced = stream.getTotalLength();

    if (announced > maxBodyBytes)
        return false;

    char buffer[8192];

    while (! threadShouldExit())
    {
        const auto got = stream.read (buffer, (int) sizeof (buffer));

        if (got <= 0)
            return ! stream.isError() && (announced < 0 || (juce::int64) body.getSize() == announced);

        // A longer answer is refused as soon as it passes the bound, not read to its end.
        if ((juce::int64) body.getSize() + got > maxBodyBytes)
            return false;

        body.append (buffer, (size_t) got);
    }

    return false;
}

void Checker::handleAsyncUpdate()
{
    // A callback may let go of the last editor, and with it of this checker.
    const auto keepAlive = weak_from_this().lock();

    // Callbacks queued from here on wait for the next result, which needs a new request.
    requestUnderWay = false;

    bool ok = false;
    Release release;

    {
        const juce::ScopedLock sl (resultLock);
        ok = lastOk;
        release = lastRelease;
    }

    auto callbacks = std::move (pendingCallbacks);
    pendingCallbacks.clear();

    for (auto& callback : callbacks)
        if (callback)
            callback (ok, release);
}

} // namespace pkw::updates
