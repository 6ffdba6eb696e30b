#include "editor/updates/WebRequest.h"

#include <atomic>
#include <mutex>

// JUCE's WinINet stream, told to follow no redirect (it would otherwise follow one to any
// scheme on its own); the caller decides which redirect may be followed.
namespace pkw::updates
{
namespace
{
constexpr int readBufferBytes = 8192;

/** The body into body; true when it arrived whole within maxBytes. */
bool readBody (juce::WebInputStream& stream, juce::MemoryBlock& body, int maxBytes, const std::atomic<bool>& cancelled)
{
    const auto announced = stream.getTotalLength();

    if (announced > maxBytes)
        return false;

    char buffer[readBufferBytes];

    while (! cancelled.load())
    {
        const auto got = stream.read (buffer, (int) sizeof (buffer));

        if (got <= 0)
            return ! stream.isError() && (announced < 0 || (juce::int64) body.getSize() == announced);

        // A longer answer is refused as soon as it passes the bound, not read to its end.
        if ((juce::int64) body.getSize() + got > maxBytes)
            return false;

        body.append (buffer, (size_t) got);
    }

    return false;
}
} // namespace

struct WebRequest::Native
{
    std::mutex lock;
    juce::WebInputStream* stream = nullptr; // guarded by lock; set while a request is under way
    std::atomic<bool> cancelled { false };
};

WebRequest::WebRequest() : native (std::make_unique<Native>()) {}
WebRequest::~WebRequest() = default;

void WebRequest::cancel()
{
    native->cancelled.store (true);
    const std::lock_guard<std::mutex> guard (native->lock);

    if (native->stream != nullptr)
        native->stream->cancel();
}

WebAnswer WebRequest::get (const juce::String& address, const Options& options)
{
    WebAnswer answer;
    juce::WebInputStream stream (juce::URL (address), false);
    stream.withExtraHeaders (options.extraHeaders)
          .withConnectionTimeout (options.connectionTimeoutMs)
          .withNumRedirectsToFollow (0);

    {
        const std::lock_guard<std::mutex> guard (native->lock);

        if (native->cancelled.load())
            return answer;

        native->stream = &stream;
    }

    if (stream.connect (nullptr) && ! stream.isError())
    {
        answer.status = stream.getStatusCode();
        answer.location = stream.getResponseHeaders()["Location"].trim();
        answer.bodyComplete = readBody (stream, answer.body, options.maxBodyBytes, native->cancelled);
    }

    const std::lock_guard<std::mutex> guard (native->lock);
    native->stream = nullptr;
    return answer;
}

} // namespace pkw::updates
