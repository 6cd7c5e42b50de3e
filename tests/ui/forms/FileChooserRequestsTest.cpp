#include <gtest/gtest.h>
#include <deque>
#include <thread>

#include "ui/forms/FileChooserRequests.h"
#include "tests/support/JucePrinters.h"
#include "tests/support/MessagePump.h"

namespace
{
    // Answers each chooser from a list (an empty answer is a cancel) and
    // records what it was asked, on the thread that asks.
    struct ScriptedBackend : public FileChooserBackend
    {
        struct Asked { juce::String title, start, patterns; int flags; bool onMessageThread; };

        juce::Array<juce::File> choose (const juce::String& title, const juce::File& start,
                                        const juce::String& patterns, int flags) override
        {
            asked.push_back ({ title, start.getFullPathName(), patterns, flags,
                               juce::MessageManager::existsAndIsCurrentThread() });
            juce::Array<juce::File> answer;
            if (! answers.empty())
            {
                for (auto& p : answers.front())
                    answer.add (juce::File (p));
                answers.pop_front();
            }
            return answer;
        }

        std::deque<juce::StringArray> answers;
        std::vector<Asked> asked;
    };

    // The dialog's side: its requestDone flag and a timer that serves the
    // choosers after its (here empty) dialog work; running mirrors the timer
    // for the worker, which must not ask the timer itself.
    struct Dialog : private juce::Timer
    {
        Dialog()                        { requests.setBackend (&backend); startTimer (20); }
        ~Dialog() override              { stopTimer(); }

        void timerCallback() override   { requests.serve(); }
        void stop()                     { running = false; stopTimer(); }

        std::atomic<bool> requestDone { true };
        std::atomic<bool> running { true };
        FileChooserRequests requests { requestDone, [this] { return running.load(); } };
        ScriptedBackend backend;
    };

    // Runs work on a worker thread and pumps the message loop until it has returned.
    void onWorker (std::function<void()> work)
    {
        std::atomic<bool> finished { false };
        std::thread worker ([&] { work(); finished = true; });

        MessagePump::until ([&] { return finished.load(); });
        EXPECT_TRUE (finished.load()) << "the worker's chooser call did not return";
        if (! finished)
            std::abort();   // a worker still blocked would outlive the members it works on
        worker.join();
    }

    juce::String home()     { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName(); }
    juce::String json (const juce::var& v)   { return juce::JSON::toString (v, true); }
}

TEST (FileChooserRequests, EachChooserIsServedOnTheMessageThreadAndAnswersTheWorker)
{
    const juce::String odd = "/tmp/a: \"quoted\" name/with space:colon.wav";
    const juce::String odd2 = "/tmp/b\\back slash/'single'";

    Dialog d;
    d.backend.answers = { { odd }, { odd }, { odd2 }, { odd, odd2, "/tmp/c" } };

    juce::String opened, saved, folder;
    juce::var many;
    onWorker ([&]
    {
        d.requests.openFile ("Open it", "/tmp/start: \"x\"", "*.wav;*.aif", opened);
        d.requests.saveFile ("Save it", "/tmp/out.flac", "*.*", saved);
        d.requests.openFolder ("A folder", "undefined", folder);
        d.requests.openFilesFolders ("Many", "", "", many);
    });

    EXPECT_EQ (opened, odd);
    EXPECT_EQ (saved, odd);
    EXPECT_EQ (folder, odd2);
    ASSERT_TRUE (many.isArray());
    EXPECT_EQ (many.size(), 3);
    EXPECT_EQ (many[0].toString(), odd);
    EXPECT_EQ (many[1].toString(), odd2);
    EXPECT_EQ (many[2].toString(), "/tmp/c");

    ASSERT_EQ (d.backend.asked.size(), 4u);
    struct Expected { const char* title; juce::String start, patterns; int flags; };
    const Expected expected[] = {
        { "Open it",  "/tmp/start: \"x\"", "*.wav;*.aif", 5 },
        { "Save it",  "/tmp/out.flac",     "*.flac",      134 },
        { "A folder", home(),              "*",           9 },
        { "Many",     home(),              "*",           29 },
    };
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& a = d.backend.asked[i];
        EXPECT_EQ (a.title, expected[i].title);
        EXPECT_EQ (a.start, expected[i].start);
        EXPECT_EQ (a.patterns, expected[i].patterns) << a.title;
        EXPECT_EQ (a.flags, expected[i].flags) << a.title;
        EXPECT_TRUE (a.onMessageThread) << a.title;
    }

    EXPECT_TRUE (d.requestDone.load());
    EXPECT_FALSE (d.requests.isPending());
}

TEST (FileChooserRequests, StartFolderAndPatternRules)
{
    using R = FileChooserRequests;
    for (auto* text : { "", "undefined", "UNDEFINED", "Undefined" })
        EXPECT_EQ (R::startFor (text).getFullPathName(), home()) << text;
    EXPECT_EQ (R::startFor ("/a b/c:d").getFullPathName(), "/a b/c:d");

    struct Case { const char* patterns; int flags; const char* start; const char* shown; };
    const Case cases[] = {
        { "*.*",          R::saveFileFlags,         "/x/out.wav", "*.wav" },
        { "*.*",          R::saveFileFlags,         "/x/out",     "*.*" },
        { "*.*",          R::saveFileFlags,         "/x/o.t.aif", "*.aif" },
        { "*.wav;*.aif",  R::saveFileFlags,         "/x/out.wav", "*.wav;*.aif" },
        { "*.*;*.wav",    R::saveFileFlags,         "/x/out.mp3", "*.*;*.wav" },
        { "*.* ",         R::saveFileFlags,         "/x/out.mp3", "*.* " },
        { "*.*",          R::openFileFlags,         "/x/out.wav", "*.*" },
        { "*.*",          R::openFilesFoldersFlags, "/x/out.wav", "*.*" },
        { "",             R::saveFileFlags,         "/x/out.wav", "*" },
        { "  ",           R::openFileFlags,         "/x",         "*" },
        { "*.wav",        R::openFolderFlags,       "/x",         "*" },
    };
    for (auto& c : cases)
        EXPECT_EQ (R::patternsFor (c.patterns, c.flags, juce::File (c.start)), c.shown)
            << "'" << c.patterns << "' " << c.flags << " " << c.start;

    EXPECT_EQ (R::openFileFlags, 5);
    EXPECT_EQ (R::saveFileFlags, 134);
    EXPECT_EQ (R::openFolderFlags, 9);
    EXPECT_EQ (R::openFilesFoldersFlags, 29);
}

// Each call starts from an empty result: a cancel after a choice gives "",
// never the earlier path (for the folder chooser too), and a cancelled
// files-and-folders chooser gives an empty array, not a text.
TEST (FileChooserRequests, ACancelAfterAChoiceAnswersEmpty)
{
    Dialog d;
    d.backend.answers = { { "/tmp/first.wav" }, {}, { "/tmp/folder" }, {}, { "/tmp/x" }, {} };

    juce::String a, b, c, e, f;
    juce::var many ("untouched");
    onWorker ([&]
    {
        d.requests.openFile ("o", "/tmp", "*", a);
        d.requests.openFile ("o", "/tmp", "*", b);
        d.requests.openFolder ("d", "/tmp", c);
        d.requests.openFolder ("d", "/tmp", e);
        d.requests.saveFile ("s", "/tmp", "*", f);
        d.requests.openFilesFolders ("m", "/tmp", "*", many);
    });

    EXPECT_EQ (a, "/tmp/first.wav");
    EXPECT_EQ (b, "");
    EXPECT_EQ (c, "/tmp/folder");
    EXPECT_EQ (e, "");
    EXPECT_EQ (f, "/tmp/x");
    EXPECT_TRUE (many.isArray());
    EXPECT_EQ (json (many), "[]");
}

// A script function run by a form event calls a chooser on the message thread
// while the script's own thread waits in its dialog: the panel shows at once,
// and the dialog's wait (requestDone false) stays as it is.
TEST (FileChooserRequests, OnTheMessageThreadTheChooserShowsDirectly)
{
    Dialog d;
    d.stop();                   // the timer that would serve a request never ticks
    d.requestDone = false;      // a dialog is pending
    d.backend.answers = { { "/tmp/a b:c" }, {}, { "/tmp/d" }, { "/tmp/e", "/tmp/f" } };

    juce::String opened ("x"), saved ("x"), folder;
    juce::var many;
    d.requests.openFile ("o", "undefined", "*.wav", opened);
    d.requests.saveFile ("s", "/tmp/o.aif", "*.*", saved);
    d.requests.openFolder ("d", "", folder);
    d.requests.openFilesFolders ("m", "/tmp", "*", many);

    EXPECT_EQ (opened, "/tmp/a b:c");
    EXPECT_EQ (saved, "");
    EXPECT_EQ (folder, "/tmp/d");
    EXPECT_EQ (json (many), R"(["/tmp/e", "/tmp/f"])");

    ASSERT_EQ (d.backend.asked.size(), 4u);
    EXPECT_EQ (d.backend.asked[0].start, home());
    EXPECT_EQ (d.backend.asked[1].patterns, "*.aif");
    EXPECT_EQ (d.backend.asked[1].flags, 134);
    EXPECT_FALSE (d.requestDone.load());
    EXPECT_FALSE (d.requests.isPending());
}

// At shutdown the dialog's timer stops: a worker's chooser call ends its wait,
// answers empty and takes its request back, so no panel opens later and the
// dialog is not left pending.
TEST (FileChooserRequests, AStoppedTimerEndsTheWaitAndWithdrawsTheRequest)
{
    Dialog d;
    d.backend.answers = { { "/tmp/never" } };
    d.stop();

    juce::String opened ("x");
    juce::var many;
    onWorker ([&]
    {
        d.requests.openFile ("o", "/tmp", "*", opened);
        d.requests.openFilesFolders ("m", "/tmp", "*", many);
    });

    EXPECT_EQ (opened, "");
    EXPECT_EQ (json (many), "[]");
    EXPECT_TRUE (d.requestDone.load());
    EXPECT_FALSE (d.requests.isPending());

    MessagePump::idle (60);                 // time for anything still queued to open a panel
    EXPECT_TRUE (d.backend.asked.empty());
}
