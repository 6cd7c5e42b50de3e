#include <gtest/gtest.h>

#include "core/platform/NetworkStatus.h"
#include "tests/support/LoopbackHttpServer.h"

namespace
{
    struct NetworkFixture : public ::testing::Test
    {
        LoopbackHttpServer server;

        void SetUp() override
        {
            NetworkStatus::setMakerAddress (server.baseUrl());
            NetworkStatus::setReachabilityProbe ([] { return true; });
        }

        void TearDown() override
        {
            NetworkStatus::setMakerAddress ({});
            NetworkStatus::setReachabilityProbe ({});
        }
    };
}

TEST_F (NetworkFixture, OnlineOnlyWhenTheTimeEndpointAnswersAPositiveNumber)
{
    const struct { const char* answer; bool online; } cases[] = {
        { " 42 \n", true }, { "1700000000", true }, { "+7", true }, { "12abc", true },
        { "0", false }, { "-1", false }, { "abc", false }, { "", false }, { "  \n", false },
    };

    for (auto& c : cases)
    {
        server.setResponse ("/time/", LoopbackHttpServer::Response::text (c.answer));
        EXPECT_EQ (NetworkStatus::isOnline(), c.online) << "answer '" << c.answer << "'";
    }

    // Each check is a POST with an empty body to /time/.
    const auto requests = server.requests();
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
    NetworkStatus::setReachabilityProbe ([] { return false; });
    EXPECT_FALSE (NetworkStatus::isOnline());
    EXPECT_TRUE (server.requests().isEmpty());
}

TEST_F (NetworkFixture, ErrorPageIsOfflineUnlessItStartsWithAPositiveNumber)
{
    server.setResponse ("/time/", LoopbackHttpServer::Response::text ("Service unavailable", 503));
    EXPECT_FALSE (NetworkStatus::isOnline());
}

TEST_F (NetworkFixture, ReadUrlAsTextUsesGetOrPostAndDecodesUtf8)
{
    server.setResponse ("/page", LoopbackHttpServer::Response::text (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xf0\x9f\x8e\xb5")));

    const auto get = NetworkStatus::readUrlAsText (juce::URL (server.baseUrl() + "/page").withParameter ("q", "1"), false);
    EXPECT_EQ (get, juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xf0\x9f\x8e\xb5")));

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
    probe.createListener (0, "127.0.0.1");
    const int closedPort = probe.getBoundPort();
    probe.close();

    EXPECT_EQ (NetworkStatus::readUrlAsText (juce::URL ("http://127.0.0.1:" + juce::String (closedPort) + "/x"), false), "");
    EXPECT_EQ (NetworkStatus::readUrlAsText (juce::URL ("http://host.invalid/x"), false), "");
}

TEST (NetworkStatus, LeadingIntegerReadsLikeAtoll)
{
    EXPECT_EQ (NetworkStatus::leadingInteger (" 42 \n"), 42);
    EXPECT_EQ (NetworkStatus::leadingInteger ("-17x"), -17);
    EXPECT_EQ (NetworkStatus::leadingInteger ("x17"), 0);
    EXPECT_EQ (NetworkStatus::leadingInteger ("99999999999999999999999"), std::numeric_limits<juce::int64>::max());
}
