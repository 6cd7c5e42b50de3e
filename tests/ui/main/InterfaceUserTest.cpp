/*
 * Tests of InterfaceUser's timer tick and of its file list, fed from the message thread and from
 * worker threads. Recording listeners and a subclass write each call into one shared CallRecorder,
 * so a test can compare the exact order of calls that one timerCallback makes. Tick tests stop the
 * timer and call timerCallback by hand; the other tests pump messages until a condition holds or a
 * timeout passes. The file-list tests queue records with addFile, addFiles and setFiles into a
 * ring of pending operations, then check order, keys, waiting producers and getFiles.
 */
#include <atomic>
#include <functional>
#include <thread>
#include <gtest/gtest.h>

#include "ui/main/InterfaceUser.h"
#include "tests/support/JucePrinters.h"
#include "tests/support/RecordingListeners.h"
#include "tests/ui/main/FileListTestFolder.h"
#include "tests/support/JoinedThreadPool.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestTime.h"

namespace
{
    // Records each listener call in the order it comes; jobRunning and showMoreRecipes are the
    // answers isJobRunning and getSetting give, so a test sets them before a tick.
    struct RecordingApp : public AppListener
    {
        explicit RecordingApp (CallRecorder& r) : rec (r) {}

        void isJobRunning (bool& result) override                       { rec.record ("isJobRunning"); result = jobRunning; }
        void getSetting (const juce::String& key, juce::String& result) override { rec.record ("getSetting(" + key + ")"); result = showMoreRecipes; }
        void fileListChanged() override                                  { rec.record ("fileListChanged"); }
        // Not recorded; handled is true only for paths ending in ".recipe", so "taken.recipe" is
        // claimed and the first test lists two of its three files.
        void importRecipeFile (const juce::String& path, bool& handled) override { handled = path.endsWith (".recipe"); }
        void writeToLog (const juce::String& text) override              { rec.record ("writeToLog(" + text + ")"); }

        CallRecorder& rec;
        bool jobRunning = false;
        juce::String showMoreRecipes;
    };

    struct RecordingHeader : public SidePanelHeader
    {
        explicit RecordingHeader (CallRecorder& r) : rec (r) {}
        // The bool is cast to int so the record reads "setOfflineMode(1)", matching the expected
        // strings.
        void setOfflineMode (bool offline) override                     { rec.record ("setOfflineMode(" + juce::String ((int) offline) + ")"); }
        CallRecorder& rec;
    };

    // The real window, with the operations the timer calls recorded as well.
    struct StepRecordingUser : public InterfaceUser
    {
        explicit StepRecordingUser (CallRecorder& r) : rec (r) {}

        // setRunning and setMode forward to the base so the window's state really changes;
        // updateColours and setFileListEmpty are only recorded.
        void setRunning (const bool& value) override    { rec.record ("setRunning(" + juce::String ((int) value) + ")"); InterfaceUser::setRunning (value); }
        void setMode (int mode, bool force) override    { rec.record ("setMode(" + juce::String (mode) + "," + juce::String ((int) force) + ")"); InterfaceUser::setMode (mode, force); }
        void updateColours() override                   { rec.record ("updateColours"); }
        void setFileListEmpty (bool empty) override     { rec.record ("setFileListEmpty(" + juce::String ((int) empty) + ")"); }

        CallRecorder& rec;
    };

    // The size of this list counts pending records too, because getFiles applies them before it
    // answers.
    juce::var filesOf (InterfaceUser& ui)
    {
        juce::var files;
        ui.getFiles (files);
        return files;
    }

    juce::StringArray makeFiles (const FileListTestFolder& folder, const juce::String& prefix, int count)
    {
        juce::StringArray paths;
        for (int i = 0; i < count; ++i)
            paths.add (folder.make (prefix + juce::String (i).paddedLeft ('0', 5) + ".wav"));
        return paths;
    }
}

TEST (InterfaceUserTimer, StepsRunInOrderAndTheFileNoticeComesOneTickLater)
{
    CallRecorder rec;
    RecordingApp app (rec);
    RecordingHeader header (rec);
    StepRecordingUser ui (rec);
    ui.stopTimer();   // ticks are driven by hand
    ui.drainBudgetMs = 60000.0;   // each tick applies every queued file, however slow the machine

    ui.appListeners.add (&app);
    ui.sidePanelHeader = &header;
    // Cancel starts hidden, so the forced setMode on the first tick comes from the job starting,
    // not from a cancel button left showing.
    ui.cancelButton->setVisible (false);
    ui.aboutButton->setEnabled (false);    // a recipe without onAbout and onConfig
    ui.configButton->setEnabled (false);
    ASSERT_TRUE (ui.startButton->isVisible() && ui.startButton->isEnabled());

    FileListTestFolder folder;
    // Everything below is queued with no tick between: two main messages, a log line and three
    // files, all handled by the one tick that follows.
    app.jobRunning = true;
    app.showMoreRecipes = "1";
    ui.setMainMessage ("first");
    ui.setMainMessage ("second");
    ui.logMessage ("a log line");
    ui.addFile (folder.make ("a.wav"), -1, -1);
    ui.addFile (folder.make ("b.wav"), -1, -1);
    ui.addFile (folder.make ("taken.recipe"), -1, -1);

    ui.timerCallback();
    // The job's start is news to the buttons: the mode is re-applied with force, so cancel shows.
    EXPECT_EQ (rec.get(), juce::StringArray ({ "isJobRunning", "setRunning(1)", "setMode(4,1)",
                                               "getSetting(show_more_recipes)", "setOfflineMode(1)", "updateColours",
                                               "setFileListEmpty(0)", "setFileListEmpty(0)" }));
    // Only the latest main message queued since the last tick is shown; "first" is passed over.
    EXPECT_EQ (ui.getShownMainMessage(), "second");
    // Two, not three: the listener claimed the recipe file.
    EXPECT_EQ (ui.getFileList().getNumFiles(), 2);

    rec.clear();
    app.jobRunning = false;
    // The job has ended: setRunning(0) and a forced setMode follow, and fileListChanged arrives
    // only now, one tick after the files were listed.
    ui.timerCallback();
    EXPECT_EQ (rec.get(), juce::StringArray ({ "isJobRunning", "setRunning(0)", "setMode(4,1)", "fileListChanged" }));

    // A job that ended while cancel still shows: the mode is re-applied with force.
    rec.clear();
    ui.cancelButton->setVisible (true);
    // jobRunning is unchanged, so no setRunning is recorded; only the visible cancel button causes
    // the forced setMode.
    ui.timerCallback();
    EXPECT_EQ (rec.get(), juce::StringArray ({ "isJobRunning", "setMode(4,1)" }));
}

TEST (InterfaceUserTimer, MainMessageRingKeeps999BetweenTicks)
{
    InterfaceUser ui;
    ui.stopTimer();

    for (int i = 1; i <= 1000; ++i)
        ui.setMainMessage ("message " + juce::String (i));

    // With a thousand messages queued and the ring holding 999, the tick shows "message 999": the
    // thousandth found no room.
    ui.timerCallback();
    EXPECT_EQ (ui.getShownMainMessage(), "message 999");
}

TEST (InterfaceUserFileList, TwoThousandFilesFromAWorkerThreadAllArrive)
{
    FileListTestFolder folder;
    const auto paths = makeFiles (folder, "f", 2000);
    InterfaceUser ui;

    std::atomic<bool> done { false };
    // 2000 records are more than the ring holds, so the worker must wait for the message loop that
    // MessagePump::until runs to drain it; done alone is not enough, the count must also reach
    // 2000.
    std::thread worker ([&] { ui.addFiles (paths, -1, -1); done = true; });

    const bool arrived = MessagePump::until ([&] { return done && ui.getFileList().getNumFiles() == 2000; }, 30000);
    worker.join();
    ASSERT_TRUE (arrived) << ui.getFileList().getNumFiles();

    juce::StringArray listed;
    ui.getFilePaths (listed);
    // The list must be in the exact order the worker added the paths.
    EXPECT_EQ (listed, paths);
}

TEST (InterfaceUserFileList, MessageThreadProducersAndGetFilesApplyPendingRecordsThemselves)
{
    FileListTestFolder folder;
    const auto mine = makeFiles (folder, "m", 1500);
    const auto theirs = makeFiles (folder, "w", 1200);
    InterfaceUser ui;

    // More records than the ring holds, queued on the message thread with no tick between.
    ui.addFiles (mine, -1, -1);
    // All 1500 show although the ring holds 999: getFiles on the message thread applies what is
    // pending without a tick.
    EXPECT_EQ (filesOf (ui).size(), 1500);

    // A worker fills the ring and waits for room; getFiles here must not wait for the timer.
    std::atomic<bool> done { false };
    std::thread worker ([&] { ui.addFiles (theirs, -1, -1); done = true; });
    // Polls every millisecond, without pumping messages, until the ring is full or the worker has
    // already finished.
    EXPECT_TRUE (TestTime::waitFor ([&] { return ui.getFileList().getNumPendingOperations() >= 999 || done; }, 30000, 1));

    // At least the first 1500 plus the 999 in the ring, though no timer tick has run.
    EXPECT_GE (filesOf (ui).size(), 1500 + 999);

    const bool finished = MessagePump::until ([&] { return done.load(); }, 30000);
    worker.join();
    ASSERT_TRUE (finished);
    // 1500 + 1200 once the worker has been drained to its end.
    EXPECT_EQ (filesOf (ui).size(), 2700);
}

TEST (InterfaceUserFileList, SetFilesThenGetFilesOnAWorkerSeesTheNewList)
{
    FileListTestFolder folder;
    InterfaceUser ui;
    ui.addFile (folder.make ("old1.wav"), -1, -1);
    ui.addFile (folder.make ("old2.wav"), -1, -1);

    const auto newList = juce::JSON::parse (folder.expand (
        R"([{"path": "$D/c.txt"}, {"path": "$D/d.flac", "index": 2, "status": "s"}])"));
    folder.make ("c.txt");
    folder.make ("d.flac");

    juce::var seen;
    std::atomic<bool> done { false };
    // setFiles and getFiles run one after the other on the same worker, so getFiles must see the
    // new list rather than old1 and old2.
    std::thread worker ([&] { ui.setFiles (newList); ui.getFiles (seen); done = true; });
    const bool finished = MessagePump::until ([&] { return done.load(); }, 30000);
    worker.join();
    ASSERT_TRUE (finished);

    // The list adds a file_icon chosen by the extension and index 0 where none was given; the
    // given index 2 and status "s" are kept.
    const auto expected = juce::JSON::parse (folder.expand (
        R"([{"path": "$D/c.txt", "file_icon": "FileText", "index": 0},
            {"path": "$D/d.flac", "file_icon": "FileSoundO", "index": 2, "status": "s"}])"));
    EXPECT_EQ (juce::JSON::toString (seen, true), juce::JSON::toString (expected, true));
}

TEST (InterfaceUserFileList, TwoProducerThreadsCorruptNothing)
{
    FileListTestFolder folder;
    const juce::StringArray lists[] = { makeFiles (folder, "a", 700), makeFiles (folder, "b", 700) };
    InterfaceUser ui;

    std::atomic<int> finished { 0 };
    auto produce = [&] (int which)
    {
        for (auto& path : lists[which])
        {
            ui.addFile (path, -1, -1);
            ui.setFileProperty (path, 0, "owner", juce::String (which));
        }
        ++finished;
    };
    std::thread first (produce, 0), second (produce, 1);
    const bool done = MessagePump::until ([&] { return finished == 2; }, 30000);
    first.join();
    second.join();
    ASSERT_TRUE (done);

    const auto files = filesOf (ui);
    ASSERT_EQ (files.size(), 1400);

    // next holds each thread's position in its own list: the two threads may interleave, but each
    // thread's files must keep their order.
    int next[2] = { 0, 0 };
    for (auto& file : *files.getArray())
    {
        const int owner = file["owner"].toString().getIntValue();
        ASSERT_TRUE (owner == 0 || owner == 1) << juce::JSON::toString (file);
        EXPECT_EQ (file["path"].toString(), lists[owner][next[owner]++]);   // each thread's own order
        EXPECT_EQ ((int) file["index"], 0);
    }
    EXPECT_EQ (next[0], 700);
    EXPECT_EQ (next[1], 700);
}

TEST (InterfaceUserFileList, AWaitingProducerStopsWhenItsJobMustExitAndQueuedRecordsStay)
{
    FileListTestFolder folder;
    const auto paths = makeFiles (folder, "j", 1500);
    InterfaceUser ui;
    ui.stopTimer();   // nothing drains: the producer must end up waiting

    struct AddingJob : public juce::ThreadPoolJob
    {
        AddingJob (InterfaceUser& u, const juce::StringArray& p) : juce::ThreadPoolJob ("adding"), ui (u), paths (p) {}
        // With the timer stopped, addFiles fills the ring and then waits for room that never
        // comes.
        JobStatus runJob() override { ui.addFiles (paths, -1, -1); juce::var files; ui.getFiles (files); return jobHasFinished; }
        InterfaceUser& ui;
        juce::StringArray paths;
    };

    JoinedThreadPool pool (1);
    auto* job = new AddingJob (ui, paths);
    // The pool deletes the job when it finishes.
    pool.addJob (job, true);

    EXPECT_TRUE (TestTime::waitFor ([&] { return ui.getFileList().getNumPendingOperations() >= 999; }, 30000, 1))
        << "the producer did not fill the ring";
    juce::Thread::sleep (50);               // a while in which a producer that did not wait would end
    // The job is still in the pool after the pause, so its producer is blocked, not finished.
    EXPECT_TRUE (pool.contains (job));

    // interruptIfRunning is true, so the job is told to exit; the waiting producer must see that
    // and return within 10 seconds.
    EXPECT_TRUE (pool.removeJob (job, true, TestTime::ms (10000)));   // asks it to exit and waits

    // A producer with its own exit check gives up the same way.
    std::atomic<bool> stop { false }, returned { false };
    std::atomic<int> asked { 0 };
    std::thread other ([&] {
        // Gives this thread an exit check that the waiting producer polls; asked counts how many
        // times it was polled.
        FileListModel::ScopedExitCheck check ([&] { ++asked; return stop.load(); });
        ui.addFile (paths[0], -1, -1);
        returned = true;
    });
    // Asked again and again whether to stop: it is waiting for room, not gone.
    EXPECT_TRUE (TestTime::waitFor ([&] { return asked.load() >= 3; }, 20000, 1));
    EXPECT_GE (asked.load(), 3);
    EXPECT_FALSE (returned);
    stop = true;
    other.join();

    // What was queued before is kept and applied once the timer runs again.
    ui.startTimer (100);
    // Exactly 999: the records that filled the ring before the producers gave up are all listed
    // once ticks resume.
    EXPECT_TRUE (MessagePump::until ([&] { return ui.getFileList().getNumFiles() == 999; }, 30000));
}

TEST (InterfaceUserFileList, ClearItemCacheLogsAndEmptiesTheCache)
{
    // The box itself is not shown here: an undecorated window on a bare X server
    // without a window manager makes JUCE ask for atoms that do not exist.
    struct User : public InterfaceUser
    {
        explicit User (CallRecorder& r) : rec (r) {}
        void showItemCacheCleared() override    { rec.record ("showItemCacheCleared"); }
        CallRecorder& rec;
    };

    CallRecorder rec;
    RecordingApp app (rec);
    User ui (rec);
    ui.appListeners.add (&app);

    // An object with one key, so an emptied cache is clearly different from the one set here.
    juce::var items (new juce::DynamicObject());
    items.getDynamicObject()->setProperty ("k", 1);
    ui.setItems (items);
    ui.clearItemCache();

    // clearItemCache writes its log line first, then shows its notice.
    EXPECT_EQ (rec.get(), juce::StringArray ("writeToLog(Item Cache cleared)", "showItemCacheCleared"));
    juce::var after;
    ui.getItems (after);
    ASSERT_NE (after.getDynamicObject(), nullptr);
    // After clearing, getItems gives an empty object, not a null var.
    EXPECT_EQ (after.getDynamicObject()->getProperties().size(), 0);
}

// Ten thousand files, from the message thread (the command line, a drop) and
// from a script's setFiles, are listed in their order with their keys. The
// message thread's own call returns before the backlog is applied: applying
// it there would hold the window still for as long as the backlog is.
TEST (InterfaceUserFileList, TenThousandFilesKeepTheirOrderAndKeys)
{
    FileListTestFolder folder;
    const auto paths = makeFiles (folder, "t", 10000);

    juce::StringArray entries;
    for (auto& p : paths)
        entries.add ("{\"path\": " + p.quoted() + ", \"file_icon\": \"FileSoundO\", \"index\": 0}");
    // Parsing and printing the expected text gives the same layout JSON::toString uses for
    // getFiles, so whole strings can be compared.
    const auto expected = juce::JSON::toString (juce::JSON::parse ("[" + entries.joinIntoString (", ") + "]"), true);

    for (bool fromScript : { false, true })
    {
        SCOPED_TRACE (fromScript ? "setFiles on a worker" : "addFiles on the message thread");
        InterfaceUser ui;
        std::atomic<bool> done { false };
        std::thread worker;

        if (fromScript)
        {
            juce::Array<juce::var> list;
            for (auto& p : paths)
            {
                juce::var element (new juce::DynamicObject());
                element.getDynamicObject()->setProperty ("path", p);
                list.add (element);
            }
            // list is captured by value, so the worker owns its copy whatever happens to the
            // loop's variable.
            worker = std::thread ([&ui, &done, list] { ui.setFiles (list); juce::var seen; ui.getFiles (seen); done = true; });
        }
        else
        {
            ui.addFiles (paths, -1, -1);
            // addFiles has returned with part of the backlog still pending, so the message thread
            // was not held until all 10000 were applied.
            EXPECT_LT (ui.getFileList().getNumFiles(), paths.size());
            done = true;
        }

        // Runs the message loop until nothing is pending, so the timer drains the rest.
        const bool listed = MessagePump::until ([&] { return done && ui.getFileList().getNumPendingOperations() == 0; }, 30000);
        if (worker.joinable())
            worker.join();
        ASSERT_TRUE (listed);

        juce::var files;
        ui.getFiles (files);
        EXPECT_TRUE (juce::JSON::toString (files, true) == expected);

        const auto tree = ui.getFileList().getTree();
        ASSERT_EQ (tree.getNumChildren(), paths.size());
        for (int i : { 0, 4999, 9999 })
            EXPECT_EQ (tree.getChild (i)["idpath"].toString(), paths[i] + ":0");
    }
}
