#include "editor/updates/WebRequest.h"

#include "model/Version.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

// libcurl directly rather than through JUCE's URL stream, which hides the handle: here the
// request can trust a certificate of the tests' own and follows no redirect, so that the
// checker alone decides where an answer may come from.
namespace pkw::updates
{
namespace
{
// JUCE's own stream gives up on an answer that stays slower than this for the connection
// time-out, and so does this one.
constexpr long lowestBytesPerSecond = 100;
// How long a wait for the network lasts before the request looks at whether it was cancelled;
// a cancel wakes it at once.
constexpr int pollMs = 1000;

bool curlReady()
{
    static const bool ready = curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

struct Transfer
{
    WebAnswer answer;
    size_t maxBodyBytes = 0;
    bool tooLong = false;

    static size_t writeBody (char* data, size_t size, size_t count, void* user)
    {
        auto& transfer = *static_cast<Transfer*> (user);
        const auto bytes = size * count;

        // Returning less than was given ends the transfer: a longer answer is not read on.
        if (transfer.answer.body.getSize() + bytes > transfer.maxBodyBytes)
        {
            transfer.tooLong = true;
            return 0;
        }

        transfer.answer.body.append (data, bytes);
        return bytes;
    }

    static size_t readHeader (char* data, size_t size, size_t count, void* user)
    {
        auto& transfer = *static_cast<Transfer*> (user);
        const auto bytes = size * count;
        const auto line = juce::String::fromUTF8 (data, (int) bytes);

        if (line.startsWithIgnoreCase ("location:"))
            transfer.answer.location = line.fromFirstOccurrenceOf (":", false, false).trim();

        return bytes;
    }
};
} // namespace

struct WebRequest::Native
{
    std::mutex lock;
    CURLM* multi = nullptr; // guarded by lock; set while a request is under way
    std::atomic<bool> cancelled { false };
};

WebRequest::WebRequest() : native (std::make_unique<Native>()) {}
WebRequest::~WebRequest() = default;

void WebRequest::cancel()
{
    native->cancelled.store (true);
    const std::lock_guard<std::mutex> guard (native->lock);

    if (native->multi != nullptr)
        curl_multi_wakeup (native->multi);
}

WebAnswer WebRequest::get (const juce::String& address, const Options& options)
{
    Transfer transfer;
    transfer.maxBodyBytes = (size_t) juce::jmax (0, options.maxBodyBytes);

    if (native->cancelled.load() || ! curlReady())
        return transfer.answer;

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    curl_slist* headers = nullptr;

    for (const auto& line : juce::StringArray::fromLines (options.extraHeaders))
        if (line.trim().isNotEmpty())
            headers = curl_slist_append (headers, line.trim().toRawUTF8());

    const auto userAgent = juce::String ("Plinkwell/") + productVersion;
    const auto timeoutSeconds = (long) juce::jmax (1, (options.connectionTimeoutMs + 999) / 1000);
    const auto certificates = options.trustedCertificates.getFullPathName();

    const auto ready = easy != nullptr && multi != nullptr
        && curl_easy_setopt (easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) options.connectionTimeoutMs) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, lowestBytesPerSecond) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, timeoutSeconds) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, Transfer::writeBody) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_WRITEDATA, &transfer) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, Transfer::readHeader) == CURLE_OK
        && curl_easy_setopt (easy, CURLOPT_HEADERDATA, &transfer) == CURLE_OK
        && (options.trustedCertificates == juce::File()
            || curl_easy_setopt (easy, CURLOPT_CAINFO, certificates.toRawUTF8()) == CURLE_OK)
        && curl_multi_add_handle (multi, easy) == CURLM_OK;

    if (ready)
    {
        {
            const std::lock_guard<std::mutex> guard (native->lock);
            native->multi = multi;
        }

        CURLcode result = CURLE_ABORTED_BY_CALLBACK;
        int running = 1;

        while (! native->cancelled.load())
        {
            if (curl_multi_perform (multi, &running) != CURLM_OK)
                break;

            if (running == 0)
            {
                int left = 0;

                if (auto* message = curl_multi_info_read (multi, &left); message != nullptr && message->msg == CURLMSG_DONE)
                    result = message->data.result;

                break;
            }

            if (curl_multi_poll (multi, nullptr, 0, pollMs, nullptr) != CURLM_OK)
                break;
        }

        {
            const std::lock_guard<std::mutex> guard (native->lock);
            native->multi = nullptr;
        }

        long status = 0;
        curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status);
        transfer.answer.status = (int) status;
        transfer.answer.bodyComplete = result == CURLE_OK && ! transfer.tooLong;
        curl_multi_remove_handle (multi, easy);
    }

    curl_slist_free_all (headers);

    if (multi != nullptr)
        curl_multi_cleanup (multi);

    if (easy != nullptr)
        curl_easy_cleanup (easy);

    return transfer.answer;
}

} // namespace pkw::updates
