#include <gtest/gtest.h>

#include "engine/CoreJS.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScriptJobRunner.h"
#include "tests/support/JoinedThreadPool.h"
#include "tests/support/TestTime.h"

// The store, download and system natives as recipes reach them: through the
// prelude's wrappers, the bridge and the dispatcher of a real job.
namespace
{
    struct StoreDownloadScriptTest : public ::testing::Test
    {
        RecordingAppListener app { RecordingAppListener::Stores::onDisk };
        LoopbackHttpServer server;
        JoinedThreadPool pool { 1 };

        std::unique_ptr<CoreJS> run (const juce::String& script, bool online)
        {
            auto job = std::make_unique<CoreJS> (ScriptJobRunner::recipe (script), "{}", "{}",
                                                 R"({"flavour":true})", 1, false, "main");
            job->appListeners.add (&app);
            job->natives.appListeners.add (&app);
            job->natives.online = online;

            pool.addJob (job.get(), false);
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (30000);
            while (pool.contains (job.get()) && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (5);
            EXPECT_FALSE (pool.contains (job.get()));
            return job;
        }

        static juce::String global (CoreJS& job, const juce::String& name)
        {
            return juce::JSON::toString (job.engine->evaluate (name), true);
        }
    };
}

TEST_F (StoreDownloadScriptTest, RecipeReadsAndChangesTheStores)
{
    auto job = run (R"(
        var set, got, missingApp, missingVar, removed, after, dependency;
        function main()
        {
            set = setGlobalVar ("count", 5);
            got = getGlobalVar ("count");
            missingApp = getAllowedApps ("nothing");
            missingVar = getGlobalVar ("nothing");
            setAllowedApps ("ffmpeg", "/usr/bin/ffmpeg");
            dependency = checkDependencies ("ffmpeg,sox");
            removed = removeGlobalVar ("count");
            after = getGlobalVar ("count");
        }
    )", false);

    EXPECT_EQ (global (*job, "set"), "1");
    EXPECT_EQ (global (*job, "got"), "\"5\"");            // a text, not the number
    EXPECT_TRUE (job->engine->evaluate ("missingApp").isVoid());    // undefined to the script
    EXPECT_EQ (global (*job, "missingVar"), "\"\"");
    EXPECT_EQ (global (*job, "dependency"), "\"sox\"");
    EXPECT_EQ (global (*job, "removed"), "1");
    EXPECT_EQ (global (*job, "after"), "\"\"");
    EXPECT_EQ (app.storeValue ("allowed_apps", "ffmpeg"), "/usr/bin/ffmpeg");
}

TEST_F (StoreDownloadScriptTest, RecipeDownloadsOnlyWhileOnline)
{
    server.setResponse ("/data.json", LoopbackHttpServer::Response::text ("{\"v\": 1}"));
    const auto target = app.folder.getChildFile ("output/data.json");
    const auto script = "var bytes, text; function main() { bytes = downloadFile ('" + target.getFullPathName() + "', '"
                        + server.baseUrl() + "/data.json'); text = openUrl ('" + server.baseUrl() + "/data.json'); }";

    auto offline = run (script, false);
    EXPECT_EQ (global (*offline, "text"), "false");
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (server.requests().isEmpty());

    auto online = run (script, true);
    EXPECT_EQ (global (*online, "bytes"), "8");
    EXPECT_EQ (global (*online, "text"), "\"{\\\"v\\\": 1}\"");
    EXPECT_EQ (target.loadFileAsString(), "{\"v\": 1}");

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 2);
    EXPECT_EQ (requests[0].method, "POST");      // the download
    EXPECT_EQ (requests[1].method, "GET");       // openUrl without a body
}

// Cancel asks the job to exit: a download under way ends at once, though the
// server trickles its answer too fast for the connection's own low-speed
// limit ever to end it, and the script goes on with false and no file.
TEST_F (StoreDownloadScriptTest, CancelEndsADownloadThatTrickles)
{
    LoopbackHttpServer::Response trickle;
    trickle.body.setSize (1000000, true);
    trickle.trickleBytes = 20;
    trickle.trickleDelayMs = 100;
    auto slow = std::make_unique<LoopbackHttpServer>();
    slow->setResponse ("/slow.bin", trickle);

    const auto target = app.folder.getChildFile ("output/slow.bin");
    auto job = std::make_unique<CoreJS> (ScriptJobRunner::recipe ("var bytes = 1; function main() { bytes = downloadFile ('"
                                                                  + target.getFullPathName() + "', '" + slow->baseUrl()
                                                                  + "/slow.bin'); echo ('download returned ' + bytes); }"),
                                         "{}", "{}", R"({"flavour":true})", 1, false, "main");
    job->appListeners.add (&app);
    job->natives.appListeners.add (&app);
    job->natives.online = true;

    pool.addJob (job.get(), false);

    // On every way out the job is asked to exit and its server ends (which
    // ends the answer, should the cancel not), and the pool lets the job go
    // before it is destroyed.
    const juce::ScopeGuard endTheJob { [&]
    {
        job->signalJobShouldExit();
        slow.reset();
        pool.removeJob (job.get(), true, -1);
    } };

    ASSERT_TRUE (TestTime::waitFor ([&] { return slow->bytesSent() > 0; }, 10000)) << "the server never began its answer";
    ASSERT_TRUE (pool.contains (job.get()));

    job->signalJobShouldExit();
    const bool ended = TestTime::waitFor ([&] { return ! pool.contains (job.get()); }, 5000);
    EXPECT_TRUE (ended) << "the download did not end at the cancel";
    if (! ended)
        slow.reset();   // ends the answer, so that the job ends

    ASSERT_TRUE (TestTime::waitFor ([&] { return ! pool.contains (job.get()); }, 30000));

    EXPECT_EQ (global (*job, "bytes"), "false");
    EXPECT_TRUE (app.logLines().contains ("download returned 0")) << app.logLines().joinIntoString ("\n");
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (target.getParentDirectory().findChildFiles (juce::File::findFiles, false).isEmpty());
}
