// The update check through Windows' own HTTP stack (WinINet, which follows redirects by itself
// unless told not to), against a small HTTP server of this program's own on 127.0.0.1: an answer
// arrives whole, and a redirect to plain http is never followed.
//
// Prints one PASS or FAIL line per check and exits non-zero when any check failed.

#include "CheckReport.h"
#include "kits/MessagePump.h"

#include "editor/updates/Checker.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::string goodAnswer =
    R"({"plinkwell": {"version": "1.0.3", "page": "https://www.corvessa.example/plinkwell",)"
    R"( "mac": "https://www.corvessa.example/dl/Plinkwell-1.0.3.dmg",)"
    R"( "windows": "https://www.corvessa.example/dl/Plinkwell-1.0.3.exe"}})";

/** Answers one request a connection: /answer with the release, /to-http with a redirect to
    /answer over plain http, /to-path with a redirect to the path /answer alone. */
class Server
{
public:
    Server()
    {
        if (listener.createListener (0, "127.0.0.1"))
            thread = std::thread ([this] { serve(); });
    }

    ~Server()
    {
        stopping = true;
        listener.close();

        if (thread.joinable())
            thread.join();
    }

    int port() const { return listener.getBoundPort(); }

    std::vector<std::string> paths()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return received;
    }

private:
    void serve()
    {
        while (! stopping)
        {
            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection == nullptr)
                continue;

            std::string head;
            char buffer[4096];

            while (head.find ("\r\n\r\n") == std::string::npos && ! stopping)
            {
                if (connection->waitUntilReady (true, 100) <= 0)
                    continue;

                const auto got = connection->read (buffer, (int) sizeof (buffer), false);

                if (got <= 0)
                    break;

                head.append (buffer, (size_t) got);
            }

            const auto start = head.find (' ') + 1;
            const auto path = head.substr (start, head.find (' ', start) - start);

            {
                const std::lock_guard<std::mutex> guard (lock);
                received.push_back (path);
            }

            const auto base = "http://127.0.0.1:" + std::to_string (port());
            std::string response;

            if (path == "/answer")
                response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                         + std::to_string (goodAnswer.size()) + "\r\nConnection: close\r\n\r\n" + goodAnswer;
            else
                response = "HTTP/1.1 302 Found\r\nLocation: " + (path == "/to-http" ? base + "/answer" : std::string ("/answer"))
                         + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

            connection->write (response.data(), (int) response.size());
            connection->close();
        }
    }

    juce::StreamingSocket listener;
    std::thread thread;
    std::atomic<bool> stopping { false };
    std::mutex lock;
    std::vector<std::string> received;
};

struct Outcome
{
    int calls = 0;
    bool ok = false;
    pkw::updates::Release release;
};

Outcome checkOnce (const juce::URL& address)
{
    Outcome outcome;
    auto checker = std::make_shared<pkw::updates::Checker>();
    checker->setRequestUrl (address);
    checker->check ([&] (bool ok, const pkw::updates::Release& release)
    {
        ++outcome.calls;
        outcome.ok = ok;
        outcome.release = release;
    });

    pumpMessagesUntil ([&] { return outcome.calls > 0; }, 20000);
    return outcome;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    CheckReport report;
    Server server;

    if (! report.check (server.port() > 0, "the test server listens on 127.0.0.1"))
        return 1;

    const auto base = "http://127.0.0.1:" + juce::String (server.port());

    const struct
    {
        const char* what;
        const char* path;
        bool ok;
    } cases[] {
        { "a direct answer arrives whole", "/answer", true },
        { "a redirect to plain http is not followed", "/to-http", false },
        { "a redirect to a path on plain http is not followed", "/to-path", false },
    };

    for (const auto& c : cases)
    {
        const auto before = server.paths().size();
        const auto outcome = checkOnce (juce::URL (base + c.path));
        const auto paths = server.paths();

        report.check (outcome.calls == 1, juce::String (c.what) + ": the callback ran once");
        report.check (outcome.ok == c.ok, juce::String (c.what) + (c.ok ? ": the check succeeded" : ": the check failed"));
        report.check (outcome.release.version == (c.ok ? "1.0.3" : ""), juce::String (c.what) + ": release \"" + outcome.release.version + "\"");
        report.check (paths.size() == before + 1 && paths.back() == c.path,
               juce::String (c.what) + ": the server was asked for " + c.path + " alone");
    }

    return report.finish();
}
