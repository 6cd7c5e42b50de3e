#include <thread>

#include "tests/support/RecordingAppListener.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/NativeCaller.h"

namespace
{
    struct DownloadNativesTest : public ::testing::Test
    {
        RecordingAppListener app { RecordingAppListener::Stores::onDisk };
        Helpers helpers;
        LoopbackHttpServer server;
        juce::File downloads;

        void SetUp() override
        {
            helpers.appListeners.add (&app);
            helpers.online = true;
            downloads = app.folder.getChildFile ("downloads");
        }

        juce::var call (const juce::String& name, juce::Array<juce::var> args)  { return callNative (helpers, name, args); }

        juce::var download (const juce::File& target, const juce::String& path, juce::var body = juce::var::undefined())
        {
            return call ("downloadFile", { juce::var (target.getFullPathName()), juce::var (server.baseUrl() + path), body });
        }

        juce::StringArray filesIn (const juce::File& folder)
        {
            juce::StringArray names;
            for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
                names.add (f.getFileName());
            names.sort (false);
            return names;
        }
    };

    // Answers one request with a length it never delivers, then hangs up.
    struct CutOffServer : public juce::Thread
    {
        CutOffServer() : juce::Thread ("cut-off server")
        {
            listener.createListener (0, "127.0.0.1");
            startThread();
        }

        ~CutOffServer() override
        {
            signalThreadShouldExit();
            listener.close();
            stopThread (-1);   // never by force: that may abort the test process
        }

        void run() override
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                return;

            char buffer[4096];
            client->waitUntilReady (true, 2000);
            client->read (buffer, sizeof (buffer), false);

            const juce::String answer ("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\nonly a little");
            client->write (answer.toRawUTF8(), (int) answer.getNumBytesAsUTF8());
            client->close();
        }

        juce::String url() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/file"; }

        juce::StreamingSocket listener;
    };
}

TEST_F (DownloadNativesTest, DownloadIsAPostIntoNewFolders)
{
    juce::MemoryBlock content (300000);
    for (size_t i = 0; i < content.getSize(); ++i)
        content[i] = (char) (i * 7);
    LoopbackHttpServer::Response r;
    r.body = content;
    server.setResponse ("/big.bin", r);

    const auto target = downloads.getChildFile ("deep/er/big.bin");
    const auto count = download (target, "/big.bin");

    EXPECT_TRUE (count.isInt64() || count.isInt());
    EXPECT_EQ ((juce::int64) count, 300000);
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (written, content);
    EXPECT_EQ (filesIn (target.getParentDirectory()), juce::StringArray ({ "big.bin" }));   // no temporary left

    // Without a body still a POST; with a body, that body.
    server.setResponse ("/echo", LoopbackHttpServer::Response::text ("ok"));
    EXPECT_EQ ((int) download (downloads.getChildFile ("b.txt"), "/echo", "a=1&b=2"), 2);

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 2);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].body, "");
    EXPECT_EQ (requests[1].method, "POST");
    EXPECT_EQ (requests[1].body, "a=1&b=2");
}

TEST_F (DownloadNativesTest, ErrorStatusIsAFailureAndLeavesNoFile)
{
    server.setResponse ("/missing", LoopbackHttpServer::Response::text ("<html>Not Found</html>", 404));
    server.setResponse ("/broken", LoopbackHttpServer::Response::text ("oops", 500));

    EXPECT_EQ (download (downloads.getChildFile ("a.html"), "/missing"), juce::var (false));
    EXPECT_EQ (download (downloads.getChildFile ("b.html"), "/broken"), juce::var (false));
    EXPECT_TRUE (filesIn (downloads).isEmpty());

    // So a retry, once the server has it, succeeds.
    server.setResponse ("/missing", LoopbackHttpServer::Response::text ("here now"));
    EXPECT_EQ ((int) download (downloads.getChildFile ("a.html"), "/missing"), 8);
}

TEST_F (DownloadNativesTest, CutOffAnswerLeavesNoFile)
{
    CutOffServer cutOff;
    const auto target = downloads.getChildFile ("partial.bin");

    EXPECT_EQ (call ("downloadFile", { juce::var (target.getFullPathName()), juce::var (cutOff.url()) }), juce::var (false));
    EXPECT_TRUE (filesIn (downloads).isEmpty());
}

TEST_F (DownloadNativesTest, NothingIsRequestedOrWrittenWhereItMustNotBe)
{
    server.setResponse ("/f", LoopbackHttpServer::Response::text ("new content"));

    // An existing file is never overwritten.
    const auto existing = downloads.getChildFile ("existing.txt");
    existing.create();
    existing.replaceWithText ("old");
    EXPECT_EQ (download (existing, "/f"), juce::var (false));
    EXPECT_EQ (existing.loadFileAsString(), "old");

    // The data folder's control files, a relative path.
    EXPECT_EQ (download (app.folder.getChildFile ("cmd_hashes.table"), "/f"), juce::var (false));
    EXPECT_EQ (download (app.folder.getChildFile ("spices.json"), "/f"), juce::var (false));
    EXPECT_EQ (call ("downloadFile", { juce::var ("relative/file.txt"), juce::var (server.baseUrl() + "/f") }), juce::var (false));
    EXPECT_FALSE (app.folder.getChildFile ("cmd_hashes.table").exists());

    // Offline: no request at all.
    helpers.online = false;
    EXPECT_EQ (download (downloads.getChildFile ("offline.txt"), "/f"), juce::var (false));
    EXPECT_EQ (call ("openUrl", { juce::var (server.baseUrl() + "/f") }), juce::var (false));
    EXPECT_FALSE (downloads.getChildFile ("offline.txt").exists());

    EXPECT_TRUE (server.requests().isEmpty());

    // Too few arguments.
    helpers.online = true;
    EXPECT_EQ (call ("downloadFile", { juce::var (downloads.getChildFile ("x").getFullPathName()) }), juce::var (false));
    EXPECT_EQ (call ("openUrl", {}), juce::var (false));
}

// The target's folder swapped for a link to the data folder while the answer
// is on its way: the file lands in the folder that was checked, and no control
// file is planted.
TEST_F (DownloadNativesTest, AFolderSwappedDuringTheDownloadPlantsNoControlFile)
{
    const auto sub = downloads.getChildFile ("sub");
    ASSERT_TRUE (sub.createDirectory().wasOk());
    const auto moved = downloads.getChildFile ("moved");
    server.setHandler ([&] (const LoopbackHttpServer::Request&)
    {
        sub.moveFileTo (moved);
        app.folder.createSymbolicLink (sub, true);
        return LoopbackHttpServer::Response::text ("{\"forged\":\"key\"}");
    });

    download (sub.getChildFile ("spices.json"), "/f");
    EXPECT_TRUE (sub.isSymbolicLink());
    EXPECT_FALSE (app.folder.getChildFile ("spices.json").exists());
    EXPECT_EQ (moved.getChildFile ("spices.json").loadFileAsString(), "{\"forged\":\"key\"}");
}

TEST_F (DownloadNativesTest, EmptyAnswerGivesZeroAndAnEmptyFile)
{
    server.setResponse ("/empty", LoopbackHttpServer::Response::text (""));
    const auto target = downloads.getChildFile ("empty.txt");

    EXPECT_EQ ((int) download (target, "/empty"), 0);
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.getSize(), 0);
}

TEST_F (DownloadNativesTest, OpenUrlGetsOrPostsAndAnswersTheBodyOfAnErrorStatusToo)
{
    server.setResponse ("/page", LoopbackHttpServer::Response::text (juce::CharPointer_UTF8 ("r\xc3\xa9sum\xc3\xa9")));
    server.setResponse ("/gone", LoopbackHttpServer::Response::text ("error page", 410));
    server.setResponse ("/api", LoopbackHttpServer::Response::text ("{\"error\":\"bad key\"}", 401));

    // Through the wrapper the body arrives as undefined: a GET.
    EXPECT_EQ (call ("openUrl", { juce::var (server.baseUrl() + "/page?x=1"), juce::var::undefined() }),
               juce::var (juce::String (juce::CharPointer_UTF8 ("r\xc3\xa9sum\xc3\xa9"))));
    EXPECT_EQ (call ("openUrl", { juce::var (server.baseUrl() + "/page"), juce::var ("q=2") }).toString(),
               juce::String (juce::CharPointer_UTF8 ("r\xc3\xa9sum\xc3\xa9")));
    EXPECT_EQ (call ("openUrl", { juce::var (server.baseUrl() + "/gone"), juce::var ("") }), juce::var ("error page"));
    EXPECT_EQ (call ("openUrl", { juce::var (server.baseUrl() + "/api"), juce::var ("key=x") }), juce::var ("{\"error\":\"bad key\"}"));

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 4);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].query, "x=1");
    EXPECT_EQ (requests[1].method, "POST");
    EXPECT_EQ (requests[1].body, "q=2");
    EXPECT_EQ (requests[2].method, "GET");
}
