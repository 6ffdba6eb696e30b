#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace pkw::updates
{

/** What one GET brought back. */
struct WebAnswer
{
    int status = 0;         // the HTTP status; 0 when no answer came
    juce::String location;  // the Location header, which a redirect names its target in
    juce::MemoryBlock body;
    bool bodyComplete = false; // the whole body arrived, within the size limit
};

/** One HTTP GET at a time on the calling thread, following no redirect: the caller decides
    whether a redirect may be followed. cancel() from any other thread ends the request under
    way and every later one at once. Linux asks libcurl directly, Windows JUCE's WinINet stream. */
class WebRequest
{
public:
    struct Options
    {
        juce::String extraHeaders;   // whole header lines
        int connectionTimeoutMs = 5000;
        int maxBodyBytes = 64 * 1024; // a longer body is not read on and leaves bodyComplete false
        juce::File trustedCertificates; // a PEM file trusted in place of the system's; empty: the system's
    };

    WebRequest();
    ~WebRequest();

    WebAnswer get (const juce::String& address, const Options& options);

    /** Ends the request under way, if any, and makes every later get return at once. */
    void cancel();

private:
    struct Native;
    std::unique_ptr<Native> native;

    JUCE_DECLARE_NON_COPYABLE (WebRequest)
};

} // namespace pkw::updates
