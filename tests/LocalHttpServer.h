#pragma once

#include "MessagePump.h"

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/** A small HTTP server on 127.0.0.1 for the update tests: plain HTTP/1.1, one connection at a
    time, each answered by the handler and then closed. It never listens beyond the loopback
    address, so nothing a test asks for leaves the machine. */
class LocalHttpServer
{
public:
    struct Request
    {
        std::string method;
        std::string path;
        std::string headers; // the header lines as received, without the request line
    };

    struct Response
    {
        Response (int statusCode = 200, std::string bodyText = {}, std::string headerLines = {}, bool withLength = true)
            : status (statusCode), body (std::move (bodyText)), extraHeaders (std::move (headerLines)),
              announceLength (withLength)
        {
        }

        int status = 200;
        std::string body;
        std::string extraHeaders; // whole lines, each ending in "\r\n"
        bool announceLength = true;
        size_t fillerBytes = 0;  // above 0: a body of that many bytes in place of body
        bool neverAnswer = false; // keep the connection open and silent until the client leaves
        bool holdUntilReleased = false;
    };

    using Handler = std::function<Response (const Request&)>;

    explicit LocalHttpServer (Handler handlerToUse) : handler (std::move (handlerToUse))
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = 0;

        if (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
            && ::listen (listener, 8) == 0)
        {
            socklen_t length = sizeof (address);
            ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);
            port = ntohs (address.sin_port);
            thread = std::thread ([this] { serve(); });
        }
    }

    ~LocalHttpServer()
    {
        stopping = true;
        release();

        if (thread.joinable())
            thread.join();

        ::close (listener);
    }

    bool isListening() const { return port != 0; }

    juce::URL url (const std::string& path) const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (port) + juce::String (path));
    }

    std::vector<Request> requests() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return received;
    }

    size_t requestCount() const { return requests().size(); }

    /** Lets every held answer go, now and from now on. */
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            released = true;
        }

        wake.notify_all();
    }

    /** Pumps the message thread until count requests have arrived or 20 s have passed. */
    bool waitForRequests (size_t count) const
    {
        return pumpUntil ([&] { return requestCount() >= count; });
    }

    /** Bytes of the last answer's body that the client took before the connection ended. */
    size_t lastBodyBytesSent() const { return bodyBytesSent.load(); }
    /** True when the client went away before the last answer's body was all sent. */
    bool lastAnswerCutOff() const { return answerCutOff.load(); }
    /** True once a client left a connection the server never answered. */
    bool clientLeftUnanswered() const { return leftUnanswered.load(); }

    /** Pumps the message thread until done() holds, for at most 20 s (a guard against a hang,
        not a measure of speed). */
    static bool pumpUntil (const std::function<bool()>& done)
    {
        const auto end = juce::Time::getMillisecondCounter() + 20000;

        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            pumpMessages (5);
        }

        return true;
    }

    /** An address on 127.0.0.1 where nothing listens, so a connection is refused. */
    static juce::URL refusedUrl()
    {
        const auto probe = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        ::bind (probe, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        socklen_t length = sizeof (address);
        ::getsockname (probe, reinterpret_cast<sockaddr*> (&address), &length);
        ::close (probe);
        return juce::URL ("http://127.0.0.1:" + juce::String (ntohs (address.sin_port)) + "/latest");
    }

private:
    /** Waits up to 50 ms for the socket to become readable; false while it is not. */
    static bool readable (int socket)
    {
        pollfd entry { socket, POLLIN, 0 };
        return ::poll (&entry, 1, 50) > 0;
    }

    void serve()
    {
        while (! stopping)
        {
            if (! readable (listener))
                continue;

            const auto connection = ::accept (listener, nullptr, nullptr);

            if (connection >= 0)
            {
                answer (connection);
                ::shutdown (connection, SHUT_RDWR);
                ::close (connection);
            }
        }
    }

    void answer (int connection)
    {
        std::string head;
        char buffer[4096];

        while (head.find ("\r\n\r\n") == std::string::npos)
        {
            if (stopping)
                return;

            if (! readable (connection))
                continue;

            const auto got = ::recv (connection, buffer, sizeof (buffer), 0);

            if (got <= 0)
                return;

            head.append (buffer, (size_t) got);
        }

        Request request;
        const auto lineEnd = head.find ("\r\n");
        const auto requestLine = head.substr (0, lineEnd);
        const auto firstBlank = requestLine.find (' ');
        const auto secondBlank = requestLine.find (' ', firstBlank + 1);
        request.method = requestLine.substr (0, firstBlank);
        request.path = requestLine.substr (firstBlank + 1, secondBlank - firstBlank - 1);
        request.headers = head.substr (lineEnd + 2);

        {
            const std::lock_guard<std::mutex> lock (mutex);
            received.push_back (request);
        }

        const auto response = handler (request);

        if (response.neverAnswer)
        {
            while (! stopping)
            {
                if (readable (connection) && ::recv (connection, buffer, sizeof (buffer), 0) <= 0)
                {
                    leftUnanswered = true;
                    return;
                }
            }

            return;
        }

        if (response.holdUntilReleased)
        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [this] { return released || stopping.load(); });
        }

        send (connection, response);
    }

    void send (int connection, const Response& response)
    {
        const auto bodySize = response.fillerBytes > 0 ? response.fillerBytes : response.body.size();
        std::string head = "HTTP/1.1 " + std::to_string (response.status) + " Status\r\n"
                         + "Content-Type: application/json\r\nConnection: close\r\n" + response.extraHeaders;

        if (response.announceLength)
            head += "Content-Length: " + std::to_string (bodySize) + "\r\n";

        head += "\r\n";

        if (response.fillerBytes > 0)
        {
            // A small send buffer, so that what the client does not take stays unsent.
            const int small = 16 * 1024;
            ::setsockopt (connection, SOL_SOCKET, SO_SNDBUF, &small, sizeof (small));
        }

        bodyBytesSent = 0;
        answerCutOff = false;

        if (! sendAll (connection, head.data(), head.size()))
            return;

        if (response.fillerBytes == 0)
        {
            if (sendAll (connection, response.body.data(), response.body.size()))
                bodyBytesSent = response.body.size();
            else
                answerCutOff = true;

            return;
        }

        const std::string chunk (64 * 1024, ' ');

        for (size_t sent = 0; sent < bodySize;)
        {
            const auto n = std::min (chunk.size(), bodySize - sent);

            if (! sendAll (connection, chunk.data(), n))
            {
                answerCutOff = true;
                return;
            }

            sent += n;
            bodyBytesSent = sent;
        }
    }

    bool sendAll (int connection, const char* data, size_t size)
    {
        while (size > 0)
        {
            if (stopping)
                return false;

            pollfd entry { connection, POLLOUT, 0 };

            if (::poll (&entry, 1, 50) <= 0)
                continue;

            const auto n = ::send (connection, data, size, MSG_NOSIGNAL);

            if (n <= 0)
                return false;

            data += n;
            size -= (size_t) n;
        }

        return true;
    }

    Handler handler;
    int listener = -1;
    int port = 0;
    std::thread thread;
    std::atomic<bool> stopping { false };

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::vector<Request> received;

    std::atomic<size_t> bodyBytesSent { 0 };
    std::atomic<bool> answerCutOff { false };
    std::atomic<bool> leftUnanswered { false };
};
