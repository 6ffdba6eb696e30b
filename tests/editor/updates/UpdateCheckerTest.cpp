#include "kits/LocalHttpServer.h"
#include "kits/UpdateTestKit.h"

#include "editor/updates/Checker.h"
#include "editor/updates/MakerSite.h"
#include "editor/updates/Release.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using pkw::updates::Checker;
using pkw::updates::Release;
using Response = LocalHttpServer::Response;

const std::string goodAnswer =
    R"({"plinkwell": {"version": "1.0.3", "page": "https://www.corvessa.example/plinkwell",)"
    R"( "mac": "https://www.corvessa.example/dl/Plinkwell-1.0.3.dmg",)"
    R"( "windows": "https://www.corvessa.example/dl/Plinkwell-1.0.3.exe", "notes": "faster"},)"
    R"( "zellwood": {"version": "9.9"}})";

const Release goodRelease { "1.0.3", "https://www.corvessa.example/plinkwell",
                            "https://www.corvessa.example/dl/Plinkwell-1.0.3.dmg",
                            "https://www.corvessa.example/dl/Plinkwell-1.0.3.exe" };

std::string nested (int levels, const std::string& inside)
{
    return std::string ((size_t) levels, '[') + inside + std::string ((size_t) levels, ']');
}

/** What the callbacks of one check saw. */
struct Outcome
{
    int calls = 0;
    bool ok = false;
    Release release;
};

Checker::Callback recordInto (Outcome& outcome)
{
    return [&outcome] (bool ok, const Release& release)
    {
        ++outcome.calls;
        outcome.ok = ok;
        outcome.release = release;
    };
}

std::shared_ptr<Checker> checkerFor (const juce::URL& address)
{
    auto checker = std::make_shared<Checker>();
    checker->setRequestUrl (address);
    return checker;
}

/** One check with a checker of its own against address, run until its callback came. */
Outcome checkOnce (const juce::URL& address)
{
    Outcome outcome;
    auto checker = checkerFor (address);
    checker->check (recordInto (outcome));
    EXPECT_TRUE (LocalHttpServer::pumpUntil ([&] { return outcome.calls > 0; }));
    // A second delivery would arrive by now.
    pumpMessages (20);
    return outcome;
}

//==============================================================================
TEST (UpdateEndpoint, SiteIsTheReservedExampleHostAndTheServiceSitsUnderIt)
{
    EXPECT_EQ (pkw::updates::makerSiteUrl(), "https://www.corvessa.example");
    EXPECT_EQ (pkw::updates::releaseInfoUrl(), "https://www.corvessa.example/wp-json/zell/v1/latest");
    EXPECT_EQ (pkw::updates::makerSiteName(), "corvessa.example");

    const struct { const char* address; const char* name; } cases[] {
        { "https://www.corvessa.example", "corvessa.example" },
        { "https://WWW.corvessa.example/", "corvessa.example" },
        { "https://corvessa.example:8443/path?q=1", "corvessa.example" },
        { "https://wwwx.example", "wwwx.example" },
        { "https://www.www.example", "www.example" },
        { "https://user@www.shop.example#top", "shop.example" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (pkw::updates::siteNameOf (c.address), c.name);
    }
}

TEST (UpdateRelease, CleaningKeepsOnlyFieldsThatFollowTheirRules)
{
    const auto longAddress = [] (int length) { return "https://x.example/" + juce::String::repeatedString ("a", length - 18); };

    const struct { const char* what; juce::String version, expected; } versions[] {
        { "plain", "1.0.3", "1.0.3" },
        { "trailing blank", "1.0.3 ", "1.0.3" },
        { "blanks and tabs around", " \t1.2\n", "1.2" },
        { "letters", "1.0.3b", "" },
        { "hyphen", "1.0.3-beta", "" },
        { "no dot", "103", "" },
        { "only dots", "..", ".." },
        { "twenty characters", "1.0.0.0.0.0.0.0.0.00", "1.0.0.0.0.0.0.0.0.00" },
        { "twenty-one characters", "1.0.0.0.0.0.0.0.0.000", "" },
        { "blank inside", "1. 0", "" },
        { "empty", "", "" },
    };

    for (const auto& c : versions)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ ((Release { c.version, {}, {}, {} }.sanitised().version), c.expected);
    }

    const struct { const char* what; juce::String address; bool kept; } addresses[] {
        { "https", "https://www.corvessa.example/plinkwell", true },
        { "scheme in capitals", "HTTPS://www.corvessa.example/plinkwell", true },
        { "plain http", "http://www.corvessa.example/plinkwell", false },
        { "javascript", "javascript:alert(1)", false },
        { "file", "file:///etc/passwd", false },
        { "no scheme", "www.corvessa.example", false },
        { "blank inside", "https://www.corvessa.example/a b", false },
        { "double quote", "https://x.example/\"onload", false },
        { "angle brackets", "https://x.example/<script>", false },
        { "line feed", "https://x.example/a\nb", false },
        { "carriage return", "https://x.example/a\rb", false },
        { "tab", "https://x.example/a\tb", false },
        { "other control character", "https://x.example/a\x1b" "b", false },
        { "dollar, legal in an address", "https://x.example/$(touch${IFS}/tmp/x)?a=$1", true },
        { "backquote", "https://x.example/`id`", false },
        { "backslash", "https://x.example/a\\b", false },
        { "500 characters", longAddress (500), true },
        { "501 characters", longAddress (501), false },
    };

    for (const auto& c : addresses)
    {
        SCOPED_TRACE (c.what);
        const auto cleaned = Release { "1.0", c.address, c.address, c.address }.sanitised();
        const auto expected = c.kept ? c.address : juce::String();
        EXPECT_EQ (cleaned.page, expected);
        EXPECT_EQ (cleaned.mac, expected);
        EXPECT_EQ (cleaned.windows, expected);
    }

    EXPECT_EQ ((Release { {}, "  https://x.example/p  ", {}, {} }.sanitised().page), "https://x.example/p");
}

TEST (UpdateRelease, DownloadIsTheWindowsFileElseThePage)
{
    EXPECT_EQ (goodRelease.downloadUrl(), goodRelease.windows);
    EXPECT_EQ ((Release { "1.0.3", "https://x.example/p", "https://x.example/m", {} }.downloadUrl()), "https://x.example/p");
    EXPECT_EQ (Release().downloadUrl(), "");
}

TEST (UpdateRelease, ParsingReadsTheProductsObjectAndRefusesEverythingElse)
{
    const struct { const char* what; std::string text; Release expected; } cases[] {
        { "good answer", goodAnswer, goodRelease },
        { "empty object", "{}", {} },
        { "empty text", "", {} },
        { "not JSON", "<html><body>Service unavailable</body></html>", {} },
        { "array root", "[" + goodAnswer + "]", {} },
        { "member not an object", R"({"plinkwell": "1.0.3"})", {} },
        { "other product only", R"({"zellwood": {"version": "2.0"}})", {} },
        { "missing members", R"({"plinkwell": {"version": "1.0.4"}})", { "1.0.4", {}, {}, {} } },
        { "members of other types", R"({"plinkwell": {"version": 1.5, "page": 7, "mac": null, "windows": true}})",
          { "1.5", {}, {}, {} } },
        { "fields breaking the rules",
          R"({"plinkwell": {"version": "1.0.3-beta", "page": "http://x.example/p", "mac": "https://x.example/a b",)"
          R"json( "windows": "javascript:alert(1)"}})json", {} },
        { "sixteen levels", R"({"plinkwell": {"version": "1.0.5"}, "x": )" + nested (15, "1") + "}", { "1.0.5", {}, {}, {} } },
        { "seventeen levels", R"({"plinkwell": {"version": "1.0.5"}, "x": )" + nested (16, "1") + "}", {} },
        { "brackets inside strings", R"({"plinkwell": {"version": "1.0.6", "page": "https://x.example/)"
          + std::string (40, '[') + R"("}})", { "1.0.6", "https://x.example/" + juce::String::repeatedString ("[", 40), {}, {} } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (pkw::updates::parseRelease (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()), "plinkwell"),
                   c.expected);
    }
}

TEST (UpdateRelease, VersionsCompareByNumericParts)
{
    const struct { const char* a; const char* b; int expected; } cases[] {
        { "1.0.2", "1.0.2", 0 },
        { "1.0.2", "1.0.2.0", 0 },
        { "1.0.10", "1.0.9", 1 },
        { "1.0.9", "1.0.10", -1 },
        { "1.0.3", "1.0.2", 1 },
        { "2", "1.9.9", 1 },
        { "", "0", 0 },
        { "", "0.0.1", -1 },
        { " 1.0.2 ", "1.0.2", 0 },
        { "1..2", "1.0.2", 0 },
        { "1.0.2a", "1.0.2", 0 },
        { "1.0.-1", "1.0", -1 },
        { "1.0.+3", "1.0.3", 0 },
        { "1. 4", "1.4", 0 },
        { "abc", "0", 0 },
        { "99999999999999999999999.1", "99999999999999999999999.0", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.a) + " vs " + c.b);
        EXPECT_EQ (pkw::updates::compareVersions (c.a, c.b), c.expected);
        EXPECT_EQ (pkw::updates::compareVersions (c.b, c.a), -c.expected);
    }
}

//==============================================================================
TEST (UpdateChecker, EditorsShareOneCheckerUntilTheLastLetsGo)
{
    auto first = Checker::getShared();
    auto second = Checker::getShared();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, second);

    const std::weak_ptr<Checker> watched = first;
    first.reset();
    EXPECT_FALSE (watched.expired());
    second.reset();
    EXPECT_TRUE (watched.expired());

    EXPECT_NE (Checker::getShared(), nullptr);
}

TEST (UpdateChecker, AnswersOfTheServiceGiveTheirResults)
{
    const auto padded = [] (size_t size) { return std::string (size - goodAnswer.size(), ' ') + goodAnswer; };

    const struct
    {
        const char* what;
        Response response;
        bool ok;
        Release release;
    } cases[] {
        { "good answer", { 200, goodAnswer }, true, goodRelease },
        { "empty object", { 200, "{}" }, true, {} },
        { "empty body", { 200, "" }, false, {} },
        { "not JSON", { 200, "Service unavailable" }, true, {} },
        { "a byte-order mark first", { 200, "\xef\xbb\xbf" + goodAnswer }, true, goodRelease },
        { "a byte-order mark alone", { 200, "\xef\xbb\xbf" }, true, {} },
        { "a byte that is not UTF-8 in a member the check ignores",
          { 200, R"({"plinkwell": {"version": "1.0.3", "notes": "caf\xe9 \xff", "page": "https://www.corvessa.example/plinkwell",)"
                 R"( "mac": "https://www.corvessa.example/dl/Plinkwell-1.0.3.dmg",)"
                 R"( "windows": "https://www.corvessa.example/dl/Plinkwell-1.0.3.exe"}})" }, true, goodRelease },
        { "a byte that is not UTF-8 in the version", { 200, "{\"plinkwell\": {\"version\": \"1.0.\xff\"}}" }, true, {} },
        { "UTF-16 with its byte-order mark", { 200, std::string ("\xff\xfe{\0}\0", 6) }, true, {} },
        { "a zero byte after the answer", { 200, goodAnswer + std::string (1, '\0') + "{" }, true, goodRelease },
        { "fields breaking the rules",
          { 200, R"({"plinkwell": {"version": "v1.0.3", "page": "file:///etc/passwd", "mac": "https://x.example/<b>",)"
                 R"json( "windows": "https://x.example/a`id`"}})json" }, true, {} },
        { "nested too deep", { 200, R"({"plinkwell": {"version": "1.0.5"}, "x": )" + nested (16, "") + "}" }, true, {} },
        { "not found, with a good body", { 404, goodAnswer }, false, {} },
        { "server error", { 500, goodAnswer }, false, {} },
        { "64 KiB exactly", { 200, padded (64 * 1024) }, true, goodRelease },
        { "one byte over 64 KiB", { 200, padded (64 * 1024 + 1) }, false, {} },
        { "one byte over 64 KiB, length not announced", { 200, padded (64 * 1024 + 1), {}, false }, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LocalHttpServer server ([&] (const auto&) { return c.response; });
        ASSERT_TRUE (server.isListening());

        const auto outcome = checkOnce (server.url ("/wp-json/zell/v1/latest"));
        EXPECT_EQ (outcome.calls, 1);
        EXPECT_EQ (outcome.ok, c.ok);
        EXPECT_EQ (outcome.release, c.release);

        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].method, "GET");
        EXPECT_EQ (requests[0].path, "/wp-json/zell/v1/latest");
        EXPECT_TRUE (juce::String (requests[0].headers).containsIgnoreCase ("Accept: application/json"));
    }
}

TEST (UpdateChecker, TenMegabyteAnswerFailsWithoutBeingReadToItsEnd)
{
    constexpr size_t tenMegabytes = 10 * 1024 * 1024;

    for (const bool announced : { true, false })
    {
        SCOPED_TRACE (announced ? "length announced" : "length not announced");
        Response response;
        response.fillerBytes = tenMegabytes;
        response.announceLength = announced;
        LocalHttpServer server ([&] (const auto&) { return response; });

        const auto outcome = checkOnce (server.url ("/latest"));
        EXPECT_EQ (outcome.calls, 1);
        EXPECT_FALSE (outcome.ok);

        ASSERT_TRUE (LocalHttpServer::pumpUntil ([&] { return server.lastAnswerCutOff(); }));
        EXPECT_LT (server.lastBodyBytesSent(), tenMegabytes);
    }
}

TEST (UpdateRedirect, TargetsResolveAgainstTheAddressTheyCameFrom)
{
    const juce::String from = "https://www.corvessa.example/wp-json/zell/v1/latest?x=1#top";

    const struct { const char* location; const char* target; } cases[] {
        { "https://cdn.corvessa.example/latest", "https://cdn.corvessa.example/latest" },
        { "  HTTPS://cdn.corvessa.example/latest  ", "HTTPS://cdn.corvessa.example/latest" },
        { "http://www.corvessa.example/latest", "http://www.corvessa.example/latest" },
        { "file:///etc/passwd", "file:///etc/passwd" },
        { "javascript:alert(1)", "javascript:alert(1)" },
        { "//mirror.corvessa.example/latest", "https://mirror.corvessa.example/latest" },
        { "/v2/latest", "https://www.corvessa.example/v2/latest" },
        { "latest2", "https://www.corvessa.example/wp-json/zell/v1/latest2" },
        { "../v2/latest", "https://www.corvessa.example/wp-json/zell/v1/../v2/latest" },
        { "?x=2", "https://www.corvessa.example/wp-json/zell/v1/latest?x=2" },
        { "#other", "https://www.corvessa.example/wp-json/zell/v1/latest?x=1#other" },
        { "./a:b", "https://www.corvessa.example/wp-json/zell/v1/./a:b" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.location);
        EXPECT_EQ (pkw::updates::redirectTarget (from, c.location), c.target);
    }

    EXPECT_EQ (pkw::updates::redirectTarget ("https://host.example", "next"), "https://host.example/next");
    EXPECT_EQ (pkw::updates::redirectTarget ("https://host.example:8443?q", "/next"), "https://host.example:8443/next");
}

TEST (UpdateChecker, AnswersArriveOverHttpsAndRedirectsAreFollowedOnlyToHttps)
{
    // Each server names the other by its port once both exist.
    std::string tlsBase, plainBase;

    const auto redirectTo = [] (const std::string& location)
    {
        return Response { 302, "", location.empty() ? std::string() : "Location: " + location + "\r\n" };
    };

    const struct
    {
        const char* what;
        std::function<Response (const std::string& path)> tlsAnswer;
        bool ok;
        std::vector<std::string> tlsPaths;
        size_t plainRequests;
    } cases[] {
        { "a good answer over https", [] (const std::string&) { return Response { 200, goodAnswer }; }, true, { "/latest" }, 0 },
        { "five https redirects, then the answer",
          [&] (const std::string& path) -> Response
          {
              const auto remaining = path == "/latest" ? 5 : std::stoi (path.substr (5));
              return remaining == 0 ? Response { 200, goodAnswer } : redirectTo (tlsBase + "/hop/" + std::to_string (remaining - 1));
          },
          true, { "/latest", "/hop/4", "/hop/3", "/hop/2", "/hop/1", "/hop/0" }, 0 },
        { "six https redirects",
          [&] (const std::string& path) -> Response
          {
              const auto remaining = path == "/latest" ? 6 : std::stoi (path.substr (5));
              return remaining == 0 ? Response { 200, goodAnswer } : redirectTo (tlsBase + "/hop/" + std::to_string (remaining - 1));
          },
          false, { "/latest", "/hop/5", "/hop/4", "/hop/3", "/hop/2", "/hop/1" }, 0 },
        { "a redirect to plain http", [&] (const std::string&) { return redirectTo (plainBase + "/latest"); }, false, { "/latest" }, 0 },
        { "a redirect to plain http in capitals",
          [&] (const std::string&) { return redirectTo ("HTTP" + plainBase.substr (4) + "/latest"); }, false, { "/latest" }, 0 },
        { "https, then https, then plain http",
          [&] (const std::string& path) { return redirectTo (path == "/latest" ? tlsBase + "/next" : plainBase + "/latest"); },
          false, { "/latest", "/next" }, 0 },
        { "a relative redirect, staying on https",
          [] (const std::string& path) { return path == "/final" ? Response { 200, goodAnswer } : Response { 301, "", "Location: final\r\n" }; },
          true, { "/latest", "/final" }, 0 },
        { "a redirect naming no scheme, staying on https",
          [&] (const std::string& path)
          {
              return path == "/final" ? Response { 200, goodAnswer } : redirectTo (tlsBase.substr (6) + "/final");
          },
          true, { "/latest", "/final" }, 0 },
        { "a redirect to a file", [] (const std::string&) { return Response { 307, "", "Location: file:///etc/passwd\r\n" }; },
          false, { "/latest" }, 0 },
        { "a redirect to ftp", [] (const std::string&) { return Response { 308, "", "Location: ftp://127.0.0.1/latest\r\n" }; },
          false, { "/latest" }, 0 },
        { "a redirect without a target", [&] (const std::string&) { return redirectTo ({}); }, false, { "/latest" }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LocalHttpServer plain ([&] (const auto&) { return Response { 200, goodAnswer }; });
        LocalHttpServer tls ([&] (const LocalHttpServer::Request& request) { return c.tlsAnswer (request.path); },
                             LocalHttpServer::Transport::tls);
        ASSERT_TRUE (plain.isListening() && tls.isListening());
        tlsBase = tls.url ("").toString (false).toStdString();
        plainBase = plain.url ("").toString (false).toStdString();

        auto checker = checkerFor (tls.url ("/latest"));
        checker->setTrustedCertificates (tls.certificateFile());
        Outcome outcome;
        checker->check (recordInto (outcome));
        ASSERT_TRUE (LocalHttpServer::pumpUntil ([&] { return outcome.calls > 0; }));

        EXPECT_EQ (outcome.ok, c.ok);
        EXPECT_EQ (outcome.release, c.ok ? goodRelease : Release());

        std::vector<std::string> paths;
        for (const auto& request : tls.requests())
            paths.push_back (request.path);

        EXPECT_EQ (paths, c.tlsPaths);
        EXPECT_EQ (plain.requestCount(), c.plainRequests) << "an address over plain http was asked";
    }
}

TEST (UpdateChecker, PlainHttpRedirectsAreRefusedEvenFromPlainHttp)
{
    // Only the tests' own address is plain http; a redirect from it to http is still not followed.
    LocalHttpServer* self = nullptr;
    LocalHttpServer server ([&] (const LocalHttpServer::Request& request) -> Response
    {
        if (request.path == "/final")
            return { 200, goodAnswer };

        return { 302, "", "Location: " + self->url ("/final").toString (false).toStdString() + "\r\n" };
    });
    self = &server;

    const auto outcome = checkOnce (server.url ("/latest"));
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_FALSE (outcome.ok);
    EXPECT_EQ (server.requestCount(), 1u);
}

TEST (UpdateChecker, ACertificateNoOneTrustsIsAFailedCheck)
{
    LocalHttpServer tls ([&] (const auto&) { return Response { 200, goodAnswer }; }, LocalHttpServer::Transport::tls);
    ASSERT_TRUE (tls.isListening());

    // The system's own trust, which knows nothing of the test's certificate.
    const auto outcome = checkOnce (tls.url ("/latest"));
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_FALSE (outcome.ok);
    EXPECT_EQ (outcome.release, Release());
    EXPECT_EQ (tls.requestCount(), 0u);
    EXPECT_GE (tls.refusedHandshakes(), 1);
}

TEST (UpdateChecker, RefusedConnectionIsAFailedCheck)
{
    const auto outcome = checkOnce (LocalHttpServer::refusedUrl());
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_FALSE (outcome.ok);
    EXPECT_EQ (outcome.release, Release());
}

TEST (UpdateChecker, DestroyedDuringARequestItEndsTheRequestAndCallsNoOne)
{
    Response silent;
    silent.neverAnswer = true;
    LocalHttpServer server ([&] (const auto&) { return silent; });

    Outcome outcome;
    auto checker = checkerFor (server.url ("/latest"));
    checker->check (recordInto (outcome));
    ASSERT_TRUE (server.waitForRequests (1));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    checker.reset();
    ::testing::Test::RecordProperty ("destructionMs", (int) (juce::Time::getMillisecondCounterHiRes() - start));

    // The request was ended, not left running: the server sees the client go.
    EXPECT_TRUE (LocalHttpServer::pumpUntil ([&] { return server.clientLeftUnanswered(); }));
    pumpMessages (200);
    EXPECT_EQ (outcome.calls, 0);
}

TEST (UpdateChecker, ChecksAskedForDuringARequestShareItsResult)
{
    Response held { 200, goodAnswer };
    held.holdUntilReleased = true;
    LocalHttpServer server ([&] (const auto&) { return held; });

    auto checker = checkerFor (server.url ("/latest"));
    std::vector<std::string> order;
    Outcome first, second, third;

    checker->check ([&] (bool ok, const Release& r) { order.push_back ("first"); recordInto (first) (ok, r); });
    ASSERT_TRUE (server.waitForRequests (1));
    checker->check ([&] (bool ok, const Release& r)
    {
        order.push_back ("second");
        recordInto (second) (ok, r);
        // Queued during the delivery: it waits for the next result, from a request of its own.
        checker->check (recordInto (third));
    });

    server.release();
    ASSERT_TRUE (LocalHttpServer::pumpUntil ([&] { return first.calls > 0 && second.calls > 0; }));
    EXPECT_EQ (order, (std::vector<std::string> { "first", "second" }));
    EXPECT_TRUE (first.ok && second.ok);
    EXPECT_EQ (first.release, goodRelease);
    EXPECT_EQ (second.release, goodRelease);

    ASSERT_TRUE (LocalHttpServer::pumpUntil ([&] { return third.calls > 0; }));
    pumpMessages (50);
    EXPECT_EQ (server.requestCount(), 2u);
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
    EXPECT_EQ (third.calls, 1);
    EXPECT_EQ (third.release, goodRelease);
}

TEST (UpdateChecker, ARestartEndsTheRequestAServerHoldsOpenAndEveryoneGetsTheNewResult)
{
    std::atomic<int> asked { 0 };
    LocalHttpServer server ([&] (const auto&)
    {
        Response silent;
        silent.neverAnswer = true;
        return asked++ == 0 ? silent : Response { 200, goodAnswer };
    });

    auto checker = checkerFor (server.url ("/latest"));
    Outcome waiting, asking;
    checker->check (recordInto (waiting));
    ASSERT_TRUE (server.waitForRequests (1));

    // A plain check shares the request under way: nothing new is asked.
    Outcome sharing;
    checker->check (recordInto (sharing));
    pumpMessages (100);
    EXPECT_EQ (server.requestCount(), 1u);

    checker->restartCheck (recordInto (asking));
    ASSERT_TRUE (LocalHttpServer::pumpUntil ([&] { return asking.calls > 0; }));
    pumpMessages (50);

    EXPECT_TRUE (server.clientLeftUnanswered()) << "the held request was ended";
    EXPECT_EQ (server.requestCount(), 2u);

    for (const auto* outcome : { &waiting, &sharing, &asking })
    {
        EXPECT_EQ (outcome->calls, 1);
        EXPECT_TRUE (outcome->ok);
        EXPECT_EQ (outcome->release, goodRelease);
    }
}

TEST (UpdateChecker, CallbackMayLetGoOfTheLastReference)
{
    LocalHttpServer server ([&] (const auto&) { return Response { 200, goodAnswer }; });
    auto checker = checkerFor (server.url ("/latest"));
    const std::weak_ptr<Checker> watched = checker;
    int calls = 0;

    checker->check ([&] (bool, const Release&) { ++calls; checker.reset(); });
    checker->check ([&] (bool, const Release&) { ++calls; });

    ASSERT_TRUE (LocalHttpServer::pumpUntil ([&] { return watched.expired(); }));
    EXPECT_EQ (calls, 2);
}
} // namespace
