/*
 * Tests NetworkStatus against a loopback HTTP server. Each fixture test points the maker address
 * at the server and swaps in a reachability probe, so isOnline depends only on what the server
 * answers. TearDown clears both settings, because NetworkStatus keeps them as static state shared
 * by every test. The cases cover how a /time/ answer becomes online or offline, when no request is
 * sent at all, how a loopback maker bypasses route tables, and how a bounded fetch classifies
 * answers by status, time, size and a stop callback.
 */
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

#include "core/platform/NetworkStatus.h"
#include "tests/support/LoopbackHttpServer.h"

namespace
{
    struct NetworkFixture : public ::testing::Test
    {
        LoopbackHttpServer server;

        // A probe that always answers true passes the system's reachability check, so each
        // isOnline call in these tests goes on to the server.
        void SetUp() override
        {
            NetworkStatus::setMakerAddress (server.baseUrl());
            NetworkStatus::setReachabilityProbe ([] { return true; });
        }

        // The server is destroyed after this, and plain TEST cases use the same static settings,
        // so leaving its address set would send later checks to a dead port.
        void TearDown() override
        {
            NetworkStatus::setMakerAddress ({});
            NetworkStatus::setReachabilityProbe ({});
        }
    };
}

TEST_F (NetworkFixture, OnlineOnlyWhenTheTimeEndpointAnswersAPositiveNumber)
{
    // Online needs a leading integer above zero, read like leadingInteger. For example, " 42 \n"
    // gives 42 and "12abc" gives 12, both online, while "0", "-1", "abc", "" and whitespace give 0
    // or less and count as offline.
    const struct { const char* answer; bool online; } cases[] = {
        { " 42 \n", true }, { "1700000000", true }, { "+7", true }, { "12abc", true },
        { "0", false }, { "-1", false }, { "abc", false }, { "", false }, { "  \n", false },
    };

    for (auto& c : cases)
    {
        // The response is replaced before each check, so each isOnline call sees only its own
        // case, while the server's request log keeps growing across the loop.
        server.setResponse ("/time/", LoopbackHttpServer::Response::text (c.answer));
        EXPECT_EQ (NetworkStatus::isOnline(), c.online) << "answer '" << c.answer << "'";
    }

    // Each check is a POST with an empty body to /time/.
    const auto requests = server.requests();
    // Without at least one logged request, the loop below would pass without checking anything.
    ASSERT_FALSE (requests.isEmpty());
    for (auto& r : requests)
    {
        EXPECT_EQ (r.method, "POST");
        EXPECT_EQ (r.path, "/time/");
        EXPECT_TRUE (r.body.isEmpty());
    }
}

TEST_F (NetworkFixture, UnreachableNetworkMakesNoRequest)
{
    server.setResponse ("/time/", LoopbackHttpServer::Response::text ("42"));
    // A false probe must end isOnline before any HTTP request, even though the server would answer
    // a positive 42.
    NetworkStatus::setReachabilityProbe ([] { return false; });
    EXPECT_FALSE (NetworkStatus::isOnline());
    EXPECT_TRUE (server.requests().isEmpty());
}

TEST_F (NetworkFixture, AnErrorAnswerOfTheTimeEndpointIsOfflineWhateverItSays)
{
    // The body starts with 42, which counts as online under a success status; the 503 alone must
    // make it offline, yet exactly one request is still sent.
    server.setResponse ("/time/", LoopbackHttpServer::Response::text ("42 Service unavailable", 503));
    EXPECT_FALSE (NetworkStatus::isOnline());
    EXPECT_EQ (server.requests().size(), 1);
}

TEST_F (NetworkFixture, WithoutAMakerAddressOnlineIsTheSystemsReachabilityAlone)
{
    server.setResponse ("/time/", LoopbackHttpServer::Response::text ("0"));
    // With no maker address, the server's "0" answer, which would mean offline, is never asked
    // for; isOnline returns the probe's answer directly.
    NetworkStatus::setMakerAddress ({});
    EXPECT_FALSE (NetworkStatus::isMakerConfigured());

    EXPECT_TRUE (NetworkStatus::isOnline());
    NetworkStatus::setReachabilityProbe ([] { return false; });
    EXPECT_FALSE (NetworkStatus::isOnline());
    EXPECT_TRUE (server.requests().isEmpty());

    // White space or slashes alone are no address either.
    NetworkStatus::setMakerAddress (" / ");
    EXPECT_FALSE (NetworkStatus::isMakerConfigured());
}

TEST_F (NetworkFixture, AMakerOnTheLoopbackInterfaceNeedsNoRouteToBeReachable)
{
    // A machine with no route at all, as a CI container may be.
    const juce::TemporaryFile noRoutes4, noRoutes6;
    // A route table holding only its header row, plus an empty IPv6 table, gives the system
    // reachability check no route at all.
    ASSERT_TRUE (noRoutes4.getFile().replaceWithText ("Iface\tDestination\tGateway\n"));
    ASSERT_TRUE (noRoutes6.getFile().replaceWithText (""));
    NetworkStatus::setRouteTables (noRoutes4.getFile(), noRoutes6.getFile());
    // Clearing the probe makes isOnline use the real system check, which now reads the tables
    // above.
    NetworkStatus::setReachabilityProbe ({});
    server.setResponse ("/time/", LoopbackHttpServer::Response::text ("42"));

    // The maker is the loopback server, so isOnline still sends its one request despite having no
    // routes.
    EXPECT_TRUE (NetworkStatus::isOnline());
    EXPECT_EQ (server.requests().size(), 1);

    // A non-loopback maker with the same empty tables counts as unreachable, both by isReachable
    // and by the system's own report.
    NetworkStatus::setMakerAddress ("https://maker.example");
    EXPECT_FALSE (NetworkStatus::isReachable());
    EXPECT_FALSE (NetworkStatus::systemReportsReachable());

    // TearDown does not reset the route tables, so this test restores the defaults itself.
    NetworkStatus::setRouteTables ({}, {});
}

TEST (NetworkStatus, LoopbackAddressesAreTheLoopbackNetworkLocalhostAndIpv6One)
{
    const struct { const char* address; bool loopback; } cases[] = {
        { "http://127.0.0.1:8080", true }, { "https://127.1.2.3/base", true }, { "http://localhost:1", true },
        { "http://LOCALHOST", true }, { "http://[::1]:9000/x", true }, { "http://user@127.0.0.1:5", true },
        { "http://127.0.0.1.example.com", false }, { "http://128.0.0.1", false }, { "https://maker.example", false },
        { "http://127.0.0.256", false }, { "http://example.com/?127.0.0.1", false }, { "", false },
        { "http://[::2]", false }, { "http://localhost.example", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (NetworkStatus::isLoopbackAddress (c.address), c.loopback) << c.address;
}

TEST_F (NetworkFixture, BoundedFetchTakesOnlyWholeAnswersInTimeAndWithinTheCap)
{
    using Outcome = NetworkStatus::Fetched::Outcome;

    server.setResponse ("/ok", LoopbackHttpServer::Response::text ("[1,2]"));
    server.setResponse ("/missing", LoopbackHttpServer::Response::text ("not here", 404));
    server.setResponse ("/broken", LoopbackHttpServer::Response::text ("oops", 500));

    // 100 kB at 4 kB/s: fast enough for the transport's own stall check, far too slow for the deadline.
    auto trickle = LoopbackHttpServer::Response::text (juce::String::repeatedString ("x", 100000));
    trickle.trickleBytes = 200;
    trickle.trickleDelayMs = 50;
    server.setResponse ("/trickle", trickle);

    // An endless response never finishes, so only the 1024 * 1024 byte cap passed below can end
    // it, as tooLarge.
    auto endless = LoopbackHttpServer::Response::text (juce::String::repeatedString ("y", 65536));
    endless.endless = true;
    server.setResponse ("/endless", endless);

    // 2 MB is a whole, finite answer but exceeds the 1 MB cap, so it is tooLarge rather than
    // answered.
    server.setResponse ("/big", LoopbackHttpServer::Response::text (juce::String::repeatedString ("z", 2 * 1024 * 1024)));

    const struct { const char* path; Outcome outcome; } cases[] = {
        { "/ok", Outcome::answered }, { "/missing", Outcome::httpError }, { "/broken", Outcome::httpError },
        { "/trickle", Outcome::timedOut }, { "/endless", Outcome::tooLarge }, { "/big", Outcome::tooLarge },
    };

    for (auto& c : cases)
    {
        // Only the trickle needs a short deadline; the others get time to read
        // a whole megabyte on a slow (sanitized) build.
        const int deadlineMs = c.outcome == Outcome::timedOut ? 1500 : NetworkStatus::fetchDeadlineMs;
        const auto answer = NetworkStatus::fetch (juce::URL (server.baseUrl() + c.path), false, { deadlineMs, 1024 * 1024 });
        EXPECT_EQ ((int) answer.outcome, (int) c.outcome) << c.path;
        // Only an answered outcome carries text; fetch drops the body of an error page, such as
        // the 404's "not here".
        EXPECT_EQ (answer.text(), c.outcome == Outcome::answered ? "[1,2]" : "") << c.path;
    }

    // A script's openUrl still receives any body, error pages included.
    EXPECT_EQ (NetworkStatus::readUrlAsText (juce::URL (server.baseUrl() + "/missing"), false), "not here");
}

TEST_F (NetworkFixture, AStopRequestEndsAFetchUnderWay)
{
    auto trickle = LoopbackHttpServer::Response::text (juce::String::repeatedString ("x", 100000));
    trickle.trickleBytes = 200;
    trickle.trickleDelayMs = 50;
    server.setResponse ("/trickle", trickle);

    std::atomic<bool> stop { false };
    // The flag turns true after 300 ms. At 4 kB/s the 100 kB trickle needs about 25 s, so the
    // fetch is still under way when it does.
    std::thread stopper ([&stop] { juce::Thread::sleep (300); stop = true; });

    // Empty options take the defaults, so only the polled stop callback can end this fetch early;
    // stopping leaves the body empty.
    const auto answer = NetworkStatus::fetch (juce::URL (server.baseUrl() + "/trickle"), false, {},
                                              [&stop] { return stop.load(); });
    stopper.join();

    EXPECT_EQ ((int) answer.outcome, (int) NetworkStatus::Fetched::Outcome::stopped);
    EXPECT_EQ (answer.body.getSize(), 0u);
}

TEST_F (NetworkFixture, ReadUrlAsTextUsesGetOrPostAndDecodesUtf8)
{
    server.setResponse ("/page", LoopbackHttpServer::Response::text (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xf0\x9f\x8e\xb5")));

    const auto get = NetworkStatus::readUrlAsText (juce::URL (server.baseUrl() + "/page").withParameter ("q", "1"), false);
    EXPECT_EQ (get, juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xf0\x9f\x8e\xb5")));

    // With true, the parameter travels in a POST body instead of the query string, as the request
    // log below shows.
    const auto post = NetworkStatus::readUrlAsText (juce::URL (server.baseUrl() + "/page").withParameter ("q", "2"), true);
    EXPECT_EQ (post, get);

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 2);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].query, "q=1");
    EXPECT_EQ (requests[1].method, "POST");
    EXPECT_EQ (requests[1].body, "q=2");
}

TEST (NetworkStatus, ReadUrlAsTextGivesEmptyTextWhenNothingAnswers)
{
    juce::StreamingSocket probe;
    // Port 0 lets the system choose a free port; closing the listener leaves a port where nothing
    // answers, so the connection is refused.
    probe.createListener (0, "127.0.0.1");
    const int closedPort = probe.getBoundPort();
    probe.close();

    EXPECT_EQ (NetworkStatus::readUrlAsText (juce::URL ("http://127.0.0.1:" + juce::String (closedPort) + "/x"), false), "");
    // The .invalid top-level domain is reserved and never resolves, which covers a failed name
    // lookup.
    EXPECT_EQ (NetworkStatus::readUrlAsText (juce::URL ("http://host.invalid/x"), false), "");
}

TEST (NetworkStatus, LeadingIntegerReadsLikeAtoll)
{
    EXPECT_EQ (NetworkStatus::leadingInteger (" 42 \n"), 42);
    EXPECT_EQ (NetworkStatus::leadingInteger ("-17x"), -17);
    EXPECT_EQ (NetworkStatus::leadingInteger ("x17"), 0);
    // A number past the int64 range saturates at the maximum instead of wrapping.
    EXPECT_EQ (NetworkStatus::leadingInteger ("99999999999999999999999"), std::numeric_limits<juce::int64>::max());
}
