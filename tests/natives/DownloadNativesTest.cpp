#include <atomic>
#include <thread>

#include "tests/support/RecordingAppListener.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/NativeCaller.h"
#include "tests/support/TestTime.h"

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

    // Answers every request with the same raw bytes, in parts 100 ms apart
    // (so that the client has taken the first before the rest comes), then
    // hangs up; or, with a tail, writes the tail after them every 100 ms
    // without end, until the client goes away or the server ends.
    struct RawAnswerServer : public juce::Thread
    {
        explicit RawAnswerServer (juce::StringArray answerParts, juce::String endlessTail = {})
            : juce::Thread ("raw answer server"), parts (std::move (answerParts)), tail (std::move (endlessTail))
        {
            listener.createListener (0, "127.0.0.1");
            startThread();
        }

        ~RawAnswerServer() override
        {
            signalThreadShouldExit();
            listener.close();
            stopThread (-1);   // never by force: that may abort the test process
        }

        void run() override
        {
            while (! threadShouldExit())
            {
                std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
                if (client == nullptr || threadShouldExit())
                    return;

                char buffer[4096];
                client->waitUntilReady (true, 2000);
                client->read (buffer, sizeof (buffer), false);
                ++requests;

                // False once the client has gone away.
                auto send = [this, &client] (const juce::String& text)
                {
                    const int n = client->write (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
                    if (n > 0)
                        bytesSent += n;
                    return n == (int) text.getNumBytesAsUTF8();
                };

                for (int i = 0; i < parts.size() && ! threadShouldExit(); ++i)
                {
                    if (i > 0)
                        wait (100);
                    send (parts[i]);
                }

                while (tail.isNotEmpty() && ! threadShouldExit() && send (tail))
                    wait (100);

                client->close();
            }
        }

        juce::String url() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/file"; }

        const juce::StringArray parts;
        const juce::String tail;
        std::atomic<int> requests { 0 };
        std::atomic<juce::int64> bytesSent { 0 };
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

// An answer that ends before its announced length, or a chunked one without
// its last chunk, is a failed download that leaves nothing, every time, also
// when the cut comes after the first piece was taken; openUrl answers it with
// the empty text.
TEST_F (DownloadNativesTest, CutOffAnswersLeaveNoFile)
{
    const juce::String chunked ("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
    const juce::String piece ("0123456789abcdef");
    const juce::String chunk ("10\r\n" + piece + "\r\n");
    const struct { const char* name; juce::StringArray parts; } cases[] = {
        { "shorter than its length", { "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\nonly a little" } },
        { "shorter than its length, later", { "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\nonly", " a little" } },
        { "chunked, cut in a chunk", { chunked + chunk + "4000\r\n" + piece } },
        { "chunked, cut in a later chunk", { chunked + chunk, "4000\r\n" + piece } },
        { "chunked, without its last chunk", { chunked + chunk, chunk } },
    };

    const auto target = downloads.getChildFile ("partial.bin");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RawAnswerServer cutOff (c.parts);

        for (int run = 0; run < 10; ++run)
        {
            EXPECT_EQ (call ("downloadFile", { juce::var (target.getFullPathName()), juce::var (cutOff.url()) }), juce::var (false))
                << "run " << run;
            EXPECT_TRUE (filesIn (downloads).isEmpty()) << "run " << run << ": " << filesIn (downloads).joinIntoString (", ");
        }

        // Nor is such an answer a text.
        EXPECT_EQ (call ("openUrl", { juce::var (cutOff.url()) }), juce::var (juce::String()));
        EXPECT_EQ (cutOff.requests.load(), 11);
    }

    // The same answer with its last chunk is whole.
    RawAnswerServer whole (juce::StringArray { chunked + chunk, chunk + "0\r\n\r\n" });
    EXPECT_EQ ((int) call ("downloadFile", { juce::var (target.getFullPathName()), juce::var (whole.url()) }), 32);
    EXPECT_EQ (target.loadFileAsString(), piece + piece);
}

// Cancel and quitting (the job's stop test) end a request at once, whether
// the server trickles its answer or never starts it. Neither server lets the
// connection's own low-speed limit end the request, so only the stop can: the
// trickle comes faster than that limit, and the answer that never starts is a
// redirect whose body trickles without end (the body of a redirect to follow
// counts for the limit but never reaches the caller, so the wait for the
// answer goes on; slow header lines would not count, and the limit would end
// the wait after the connection's time-out).
TEST_F (DownloadNativesTest, AStopEndsARequestAtOnceWhateverTheServerDoes)
{
    LoopbackHttpServer::Response trickle;
    trickle.body.setSize (1000000, true);
    trickle.trickleBytes = 20;
    trickle.trickleDelayMs = 100;

    const juce::String redirect ("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 1000000000\r\n\r\n");
    const juce::String redirectBodyPiece ("0123456789abcdefghij");

    const struct { const char* name; bool trickles; const char* native; } cases[] = {
        { "a trickling answer, downloadFile", true, "downloadFile" },
        { "a trickling answer, openUrl", true, "openUrl" },
        { "an answer that never starts, downloadFile", false, "downloadFile" },
        { "an answer that never starts, openUrl", false, "openUrl" },
    };

    const auto target = downloads.getChildFile ("slow.bin");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<LoopbackHttpServer> trickling;
        std::unique_ptr<RawAnswerServer> neverStarting;

        if (c.trickles)
        {
            trickling = std::make_unique<LoopbackHttpServer>();
            trickling->setResponse ("/slow", trickle);
        }
        else
        {
            neverStarting = std::make_unique<RawAnswerServer> (juce::StringArray (redirect), redirectBodyPiece);
        }

        const auto url = c.trickles ? trickling->baseUrl() + "/slow" : neverStarting->url();
        auto answerStarted = [&] { return c.trickles ? trickling->bytesSent() > 0 : neverStarting->bytesSent.load() > 0; };

        std::atomic<bool> stop { false };
        helpers.shouldExit = [&stop] { return stop.load(); };

        juce::var result;
        juce::WaitableEvent ended;
        {
            std::thread caller ([&]
            {
                result = juce::String (c.native) == "downloadFile" ? call (c.native, { juce::var (target.getFullPathName()), juce::var (url) })
                                                                    : call (c.native, { juce::var (url) });
                ended.signal();
            });

            // On every way out the request is stopped and its server ends
            // (which ends the answer, should the stop not), so the call returns.
            const juce::ScopeGuard endTheCall { [&]
            {
                stop = true;
                trickling.reset();
                neverStarting.reset();
                caller.join();
                helpers.shouldExit = nullptr;
            } };

            ASSERT_TRUE (TestTime::waitFor (answerStarted, 10000)) << "the server never began its answer";
            EXPECT_FALSE (ended.wait (0)) << "the request ended before the stop";

            stop = true;
            EXPECT_TRUE (ended.wait (TestTime::ms (5000))) << "the request did not end at the stop";
        }

        EXPECT_EQ (result, juce::String (c.native) == "downloadFile" ? juce::var (false) : juce::var (juce::String()));
        EXPECT_TRUE (filesIn (downloads).isEmpty()) << filesIn (downloads).joinIntoString (", ");
    }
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
