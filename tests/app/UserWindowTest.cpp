#include <gtest/gtest.h>

#include "app/UserWindow.h"
#include "core/platform/NetworkStatus.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestTime.h"

namespace
{
    // Takes the lines written to JUCE's logger while it exists, from any thread.
    struct LoggedLines : public juce::Logger
    {
        LoggedLines() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
        ~LoggedLines() override { juce::Logger::setCurrentLogger (previous); }

        void logMessage (const juce::String& message) override
        {
            const juce::ScopedLock sl (lock);
            written.add (message);
        }

        juce::StringArray lines() const
        {
            const juce::ScopedLock sl (lock);
            return written;
        }

        juce::Logger* const previous;
        juce::CriticalSection lock;
        juce::StringArray written;
    };

    struct DropTest : public ::testing::Test
    {
        RecordingAppListener app { RecordingAppListener::Stores::onDisk };
        LoopbackHttpServer server;
        std::unique_ptr<UserWindow> window;
        juce::String savedMaker = NetworkStatus::getMakerAddress();
        juce::File temp = app.folder.getChildFile ("temp");
        juce::Array<juce::File> finished;

        void SetUp() override
        {
            NetworkStatus::setMakerAddress (server.baseUrl());
            temp.createDirectory();
            app.setStoreValue ("allowed_folders", "temp", temp.getFullPathName());
            window = std::make_unique<UserWindow> ("cuvantrel.app", juce::Colours::black);
            window->app = &app;
            window->onDownloadFinished = [this] (const juce::File& f) { finished.add (f); };
        }

        void TearDown() override
        {
            window.reset();
            NetworkStatus::setMakerAddress (savedMaker);
        }

        // The message loop runs until the download started last has come back.
        juce::File waitForDownload()
        {
            const auto count = finished.size() + 1;
            MessagePump::until ([&] { return finished.size() >= count; }, 30000);
            EXPECT_EQ (finished.size(), count);
            return finished.getLast();
        }

        juce::StringArray filesAdded() const
        {
            juce::StringArray paths;
            for (auto& c : app.calls())
                if (c.op == "addFile")
                    paths.add (c.args[0]);
            return paths;
        }
    };
}

TEST_F (DropTest, OnlyRecipeAddressesOfTheMakersSiteAreTaken)
{
    const auto base = server.baseUrl();
    const std::vector<std::pair<juce::String, bool>> cases {
        { base + "/recipes/Loudness report.recipe", true },
        { base + "/x.RECIPE", true },
        { base.toUpperCase() + "/x.recipe", true },
        { base + "/x.recipe?download=1", false },
        { base + "/x.recipe#top", false },
        { base + "/x.recipes", false },
        { base + "x.recipe", false },
        { base + "0/x.recipe", false },
        { "https://elsewhere.example/x.recipe", false },
        { "file:///tmp/x.recipe", false },
        { "/tmp/x.recipe", false },
    };

    for (auto& [text, taken] : cases)
    {
        EXPECT_EQ (window->isInterestedInTextDrag (text), taken) << text;
        EXPECT_EQ (window->isInterestedInFileDrag (juce::StringArray (text)), taken) << text;
    }
    EXPECT_TRUE (window->isInterestedInFileDrag ({ "/home/me/a.wav", base + "/x.recipe" }));

    // With no maker server, no address is the maker's: a local path is never taken for one.
    NetworkStatus::setMakerAddress ({});
    EXPECT_FALSE (window->isInterestedInTextDrag ("/tmp/x.recipe"));
    EXPECT_FALSE (window->isInterestedInTextDrag (base + "/x.recipe"));
}

TEST_F (DropTest, ADroppedAddressIsDownloadedIntoTempAndHandedToTheFileList)
{
    server.setResponse ("/recipes/report.recipe", LoopbackHttpServer::Response::text ("header={};\nfirst"));
    const auto target = temp.getChildFile ("report.recipe");
    target.replaceWithText ("an earlier download");

    window->textDropped (server.baseUrl() + "/recipes/report.recipe", 10, 10);
    EXPECT_EQ (waitForDownload(), target);

    EXPECT_EQ (target.loadFileAsString(), "header={};\nfirst");
    EXPECT_EQ (filesAdded(), juce::StringArray (target.getFullPathName()));
    ASSERT_EQ (server.requests().size(), 1);
    EXPECT_EQ (server.requests()[0].method, "POST");

    // The same address dropped again, now as a browser's text/uri-list drop, replaces the file.
    server.setResponse ("/recipes/report.recipe", LoopbackHttpServer::Response::text ("header={};\nsecond"));
    app.clear();
    window->filesDropped ({ "/some/local/file.wav", server.baseUrl() + "/recipes/report.recipe" }, 0, 0);
    EXPECT_EQ (waitForDownload(), target);
    EXPECT_EQ (target.loadFileAsString(), "header={};\nsecond");
    EXPECT_EQ (filesAdded().size(), 1);
}

TEST_F (DropTest, TheMessageThreadGoesOnWhileTheAnswerIsAwaited)
{
    // The answer is held back until the message thread has run a callback of its own.
    juce::WaitableEvent release;
    server.setHandler ([&release] (const LoopbackHttpServer::Request&)
    {
        release.wait (10000);
        return LoopbackHttpServer::Response::text ("header={};");
    });

    bool messageThreadRan = false;
    ASSERT_TRUE (window->downloadDroppedRecipe (server.baseUrl() + "/slow.recipe"));
    juce::MessageManager::callAsync ([&] { messageThreadRan = true; release.signal(); });

    EXPECT_EQ (waitForDownload(), temp.getChildFile ("slow.recipe"));
    EXPECT_TRUE (messageThreadRan);
}

TEST_F (DropTest, AWindowClosedDuringTheDownloadGetsNoAnswer)
{
    juce::WaitableEvent release;
    server.setHandler ([&release] (const LoopbackHttpServer::Request&)
    {
        release.wait (10000);
        return LoopbackHttpServer::Response::text ("header={};");
    });

    ASSERT_TRUE (window->downloadDroppedRecipe (server.baseUrl() + "/late.recipe"));
    release.signal();
    window.reset();     // waits for the download, whose answer is then queued

    // Once the messages queued so far have run, the answer was handled.
    ASSERT_TRUE (MessagePump::drain());

    EXPECT_TRUE (finished.isEmpty());
    EXPECT_TRUE (filesAdded().isEmpty());
}

// Closing the window (quitting) ends a download at once, though the server
// trickles its answer too fast for the connection's own low-speed limit ever
// to end it: the window's download lets go of the connection while the server
// still has most of the answer to send, and the window's pool never has to
// stop its thread by force (its last resort when a job does not end).
TEST_F (DropTest, AWindowClosedDuringATricklingDownloadEndsItAtOnce)
{
    LoopbackHttpServer::Response trickle;
    trickle.body.setSize (1000000, true);
    trickle.trickleBytes = 20;
    trickle.trickleDelayMs = 100;
    server.setResponse ("/slow.recipe", trickle);

    ASSERT_TRUE (window->downloadDroppedRecipe (server.baseUrl() + "/slow.recipe"));
    ASSERT_TRUE (TestTime::waitFor ([this] { return server.bytesSent() > 0; }, 10000)) << "the server never began its answer";

    {
        const LoggedLines logged;   // the pool reports a forced stop on the thread that destroys it
        window.reset();
        EXPECT_FALSE (logged.lines().joinIntoString ("\n").contains ("killing thread by force")) << "the download did not end at the close";
    }

    EXPECT_TRUE (TestTime::waitFor ([this] { return server.answersLeftByClient() > 0; }, 5000)) << "the download kept its connection";
    EXPECT_LT (server.bytesSent(), (juce::int64) trickle.body.getSize() / 2);

    ASSERT_TRUE (MessagePump::drain());
    EXPECT_TRUE (finished.isEmpty());
    EXPECT_FALSE (temp.getChildFile ("slow.recipe").exists());
}

TEST_F (DropTest, AFailedOrEmptyDownloadLeavesNoFile)
{
    server.setResponse ("/missing.recipe", LoopbackHttpServer::Response::text ("not found page", 404));
    server.setResponse ("/empty.recipe", LoopbackHttpServer::Response::text (""));

    for (auto name : { "missing.recipe", "empty.recipe" })
    {
        const auto target = temp.getChildFile (name);
        target.replaceWithText ("old");
        window->textDropped (server.baseUrl() + "/" + name, 0, 0);
        EXPECT_EQ (waitForDownload(), juce::File()) << name;
        EXPECT_FALSE (target.exists()) << name;
    }

    // Nobody listening at all.
    NetworkStatus::setMakerAddress ("http://127.0.0.1:1");
    ASSERT_TRUE (window->downloadDroppedRecipe ("http://127.0.0.1:1/x.recipe"));
    EXPECT_EQ (waitForDownload(), juce::File());
    EXPECT_FALSE (temp.getChildFile ("x.recipe").exists());

    // Refused before anything is fetched: no temporary folder, or offline.
    NetworkStatus::setMakerAddress (server.baseUrl());
    server.setResponse ("/ok.recipe", LoopbackHttpServer::Response::text ("x"));
    app.setStoreValue ("allowed_folders", "temp", "");
    EXPECT_FALSE (window->downloadDroppedRecipe (server.baseUrl() + "/ok.recipe"));
    app.setStoreValue ("allowed_folders", "temp", temp.getFullPathName());
    app.offline = true;
    EXPECT_FALSE (window->downloadDroppedRecipe (server.baseUrl() + "/ok.recipe"));

    EXPECT_TRUE (filesAdded().isEmpty());
}
