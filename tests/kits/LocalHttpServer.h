#pragma once

#include "kits/MessagePump.h"

#include <juce_core/juce_core.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/** A certificate and key made for one test server, for 127.0.0.1 alone, valid for a day and
    signed by itself; its PEM file is what a test tells the checker to trust. Nothing else on
    the machine trusts it. */
class TestCertificate
{
public:
    TestCertificate()
    {
        key = EVP_EC_gen ("P-256");
        certificate = X509_new();

        if (key == nullptr || certificate == nullptr)
            return;

        X509_set_version (certificate, 2);
        ASN1_INTEGER_set (X509_get_serialNumber (certificate), (long) juce::Random (4242).nextInt (1 << 30));
        X509_gmtime_adj (X509_getm_notBefore (certificate), -3600);
        X509_gmtime_adj (X509_getm_notAfter (certificate), 24 * 3600);
        X509_set_pubkey (certificate, key);

        auto* name = X509_get_subject_name (certificate);
        X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*> ("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name (certificate, name);

        X509V3_CTX context;
        X509V3_set_ctx_nodb (&context);
        X509V3_set_ctx (&context, certificate, certificate, nullptr, nullptr, 0);

        for (const auto& [nid, value] : { std::pair { NID_basic_constraints, "critical,CA:TRUE" },
                                          std::pair { NID_subject_key_identifier, "hash" },
                                          std::pair { NID_subject_alt_name, "IP:127.0.0.1" } })
        {
            if (auto* extension = X509V3_EXT_conf_nid (nullptr, &context, nid, value))
            {
                X509_add_ext (certificate, extension, -1);
                X509_EXTENSION_free (extension);
            }
        }

        if (X509_sign (certificate, key, EVP_sha256()) <= 0)
            return;

        file = juce::File::createTempFile ("pem");

        if (auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "w"))
        {
            ready = PEM_write_X509 (out, certificate) == 1;
            std::fclose (out);
        }
    }

    ~TestCertificate()
    {
        file.deleteFile();
        X509_free (certificate);
        EVP_PKEY_free (key);
    }

    bool ready = false;
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    juce::File file;

    TestCertificate (const TestCertificate&) = delete;
    TestCertificate& operator= (const TestCertificate&) = delete;
};

/** A small HTTP server on 127.0.0.1 for the update tests: HTTP/1.1, plain or inside TLS with a
    certificate of its own, one connection at a time, each answered by the handler and then
    closed. It never listens beyond the loopback address, so nothing a test asks for leaves the
    machine. */
class LocalHttpServer
{
public:
    enum class Transport
    {
        plain,
        tls
    };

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

    explicit LocalHttpServer (Handler handlerToUse, Transport transportToUse = Transport::plain)
        : handler (std::move (handlerToUse)), transport (transportToUse)
    {
        if (transport == Transport::tls && ! startTls())
            return;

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
        SSL_CTX_free (tlsContext);
    }

    bool isListening() const { return port != 0; }

    juce::URL url (const std::string& path) const
    {
        return juce::URL (juce::String (transport == Transport::tls ? "https" : "http") + "://127.0.0.1:"
                          + juce::String (port) + juce::String (path));
    }

    /** The PEM file of a TLS server's certificate, which only a client told so trusts. */
    juce::File certificateFile() const { return certificate != nullptr ? certificate->file : juce::File(); }

    /** TLS handshakes that a client broke off, as one does with a certificate it does not trust. */
    int refusedHandshakes() const { return failedHandshakes.load(); }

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
        return pumpMessagesUntil (done, 20000);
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
    /** One accepted connection, plain or inside TLS. */
    struct Connection
    {
        int socket = -1;
        SSL* tls = nullptr;

        /** Waits up to 50 ms for something to read; false while there is nothing. */
        bool readable() const
        {
            return (tls != nullptr && SSL_pending (tls) > 0) || LocalHttpServer::readable (socket);
        }

        long receive (char* buffer, size_t size)
        {
            return tls != nullptr ? SSL_read (tls, buffer, (int) size) : (long) ::recv (socket, buffer, size, 0);
        }

        long transmit (const char* data, size_t size)
        {
            return tls != nullptr ? SSL_write (tls, data, (int) size) : (long) ::send (socket, data, size, MSG_NOSIGNAL);
        }
    };

    /** Waits up to 50 ms for the socket to become readable; false while it is not. */
    static bool readable (int socket)
    {
        pollfd entry { socket, POLLIN, 0 };
        return ::poll (&entry, 1, 50) > 0;
    }

    bool startTls()
    {
        // A client that leaves mid-write must not end the test process.
        std::signal (SIGPIPE, SIG_IGN);
        certificate = std::make_unique<TestCertificate>();
        tlsContext = SSL_CTX_new (TLS_server_method());

        return certificate->ready && tlsContext != nullptr
            && SSL_CTX_use_certificate (tlsContext, certificate->certificate) == 1
            && SSL_CTX_use_PrivateKey (tlsContext, certificate->key) == 1;
    }

    void serve()
    {
        while (! stopping)
        {
            if (! readable (listener))
                continue;

            Connection connection { ::accept (listener, nullptr, nullptr), nullptr };

            if (connection.socket < 0)
                continue;

            if (tlsContext != nullptr)
            {
                // A client that never finishes the handshake gives up the server after a while.
                const timeval limit { 5, 0 };
                ::setsockopt (connection.socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof (limit));
                connection.tls = SSL_new (tlsContext);
                SSL_set_fd (connection.tls, connection.socket);

                if (SSL_accept (connection.tls) != 1)
                {
                    ++failedHandshakes;
                    ERR_clear_error();
                    SSL_free (connection.tls);
                    connection.tls = nullptr;
                    ::close (connection.socket);
                    continue;
                }
            }

            answer (connection);

            if (connection.tls != nullptr)
            {
                SSL_shutdown (connection.tls);
                SSL_free (connection.tls);
            }

            ::shutdown (connection.socket, SHUT_RDWR);
            ::close (connection.socket);
        }
    }

    void answer (Connection& connection)
    {
        std::string head;
        char buffer[4096];

        while (head.find ("\r\n\r\n") == std::string::npos)
        {
            if (stopping)
                return;

            if (! connection.readable())
                continue;

            const auto got = connection.receive (buffer, sizeof (buffer));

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
                if (connection.readable() && connection.receive (buffer, sizeof (buffer)) <= 0)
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

    void send (Connection& connection, const Response& response)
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
            ::setsockopt (connection.socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof (small));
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

    bool sendAll (Connection& connection, const char* data, size_t size)
    {
        while (size > 0)
        {
            if (stopping)
                return false;

            pollfd entry { connection.socket, POLLOUT, 0 };

            if (::poll (&entry, 1, 50) <= 0)
                continue;

            const auto n = connection.transmit (data, size);

            if (n <= 0)
                return false;

            data += n;
            size -= (size_t) n;
        }

        return true;
    }

    Handler handler;
    Transport transport;
    std::unique_ptr<TestCertificate> certificate;
    SSL_CTX* tlsContext = nullptr;
    std::atomic<int> failedHandshakes { 0 };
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
