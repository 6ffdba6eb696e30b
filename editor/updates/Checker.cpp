#include "editor/updates/Checker.h"

#include "editor/updates/MakerSite.h"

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

bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/** Whether a text begins with a URL scheme and its colon: a letter, then letters, digits, "+",
    "-" or ".". */
bool hasScheme (const juce::String& address)
{
    const auto colon = address.indexOfChar (':');

    return colon > 0 && juce::CharacterFunctions::isLetter (address[0])
        && address.substring (0, colon).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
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
    endRequest();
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

void Checker::setTrustedCertificates (const juce::File& pemFile)
{
    const juce::ScopedLock sl (resultLock);
    trustedCertificates = pemFile;
}

void Checker::check (Callback callback)
{
    pendingCallbacks.push_back (std::move (callback));

    // The request under way serves this callback too, with the result it delivers.
    if (! requestUnderWay)
        startRequest();
}

void Checker::restartCheck (Callback callback)
{
    pendingCallbacks.push_back (std::move (callback));

    if (requestUnderWay)
    {
        // Its result, even one already on its way to the message thread, is not delivered.
        endRequest();
        cancelPendingUpdate();
    }

    startRequest();
}

void Checker::startRequest()
{
    // A run whose result was delivered may still be returning; let it end before starting anew.
    waitForThreadToExit (stopTimeoutMs);
    requestUnderWay = startThread (juce::Thread::Priority::low);
}

void Checker::endRequest()
{
    signalThreadShouldExit();

    {
        const juce::ScopedLock sl (requestLock);

        if (activeRequest != nullptr)
            activeRequest->cancel();
    }

    stopThread (stopTimeoutMs);
    requestUnderWay = false;
}

void Checker::run()
{
    juce::String address;
    WebRequest::Options options;
    options.extraHeaders = "Accept: application/json";
    options.connectionTimeoutMs = connectionTimeoutMs;
    options.maxBodyBytes = maxBodyBytes;

    {
        const juce::ScopedLock sl (resultLock);
        address = requestUrl.toString (true);
        options.trustedCertificates = trustedCertificates;
    }

    WebRequest request;

    {
        const juce::ScopedLock sl (requestLock);

        if (threadShouldExit())
            return;

        activeRequest = &request;
    }

    // Redirects are followed here, not by the platform's stack, and only to https: an answer
    // that arrived unencrypted would carry a download address anyone on the way could change.
    WebAnswer answer;
    bool refused = false;

    for (int redirects = 0; ! threadShouldExit(); ++redirects)
    {
        answer = request.get (address, options);

        if (! isRedirect (answer.status))
            break;

        const auto next = redirectTarget (address, answer.location);

        if (redirects == maxRedirects || ! next.startsWithIgnoreCase ("https://"))
        {
            refused = true;
            break;
        }

        address = next;
    }

    {
        const juce::ScopedLock sl (requestLock);
        activeRequest = nullptr;
    }

    if (threadShouldExit())
        return;

    const auto ok = ! refused && answer.bodyComplete && answer.status == 200 && answer.body.getSize() > 0;

    {
        const juce::ScopedLock sl (resultLock);
        lastOk = ok;
        lastRelease = ok ? releaseFromBody (answer.body.getData(), answer.body.getSize()) : Release();
    }

    if (! threadShouldExit())
        triggerAsyncUpdate();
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

juce::String redirectTarget (const juce::String& from, const juce::String& location)
{
    const auto target = location.trim();

    if (target.isEmpty() || hasScheme (target))
        return target;

    const auto scheme = from.upToFirstOccurrenceOf ("://", false, false);
    const auto rest = from.fromFirstOccurrenceOf ("://", false, false);

    if (target.startsWith ("//"))
        return scheme + ":" + target;

    const auto pathStart = rest.indexOfAnyOf ("/?#");
    const auto origin = scheme + "://" + (pathStart < 0 ? rest : rest.substring (0, pathStart));
    const auto pathAndMore = pathStart < 0 ? juce::String() : rest.substring (pathStart);
    const auto path = pathAndMore.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);

    if (target.startsWithChar ('/'))
        return origin + target;

    if (target.startsWithChar ('?'))
        return origin + path + target;

    if (target.startsWithChar ('#'))
        return origin + pathAndMore.upToFirstOccurrenceOf ("#", false, false) + target;

    // A relative path replaces the last segment of the path it came from.
    const auto folder = path.isEmpty() ? juce::String ("/") : path.upToLastOccurrenceOf ("/", true, false);
    return origin + folder + target;
}

} // namespace pkw::updates
