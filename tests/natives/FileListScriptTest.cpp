/*
 * Runs real script recipes in CoreJS on a one-thread pool while this thread pumps messages, so
 * each native request is served by the interface's timer, as in the application. ScriptOnWindow
 * builds the job, registers the recording listener, queues the job and waits for the pool to
 * release it. Afterwards, script globals are read back as JSON-like text. One test covers reading
 * the list, setting and reading a status per entry, repeated paths, setFiles and the main message.
 * The other checks that a 2000-entry list set by the script arrives whole and in order.
 */
#include <gtest/gtest.h>

#include "engine/CoreJS.h"
#include "ui/main/InterfaceUser.h"
#include "tests/support/ScriptJobRunner.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/ui/main/FileListTestFolder.h"
#include "tests/support/JoinedThreadPool.h"
#include "tests/support/MessagePump.h"

// Real recipes in the real engine on a "Pool" thread, talking to a real window
// whose timer drains the rings while this (the message) thread runs its loop.

namespace
{
    struct ScriptOnWindow
    {
        /** Runs the recipe's main to its end while the message loop runs; false when it did not end. */
        bool run (const juce::String& script)
        {
            job = std::make_unique<CoreJS> (ScriptJobRunner::recipe (script), "{}", "{}", R"({"flavour":true})", 0, false, "main");
            job->natives.appListeners.add (&app);
            // With false, the pool does not delete the finished job. The unique_ptr keeps it, so
            // its globals can still be read after main ends.
            pool.addJob (job.get(), false);

            // Waits up to 60000 ms for the pool to drop the job, pumping messages meanwhile so the
            // timer can answer the script's calls. A false result means main did not finish in
            // time.
            return MessagePump::until ([this] { return ! pool.contains (job.get()); }, 60000);
        }

        juce::String global (const juce::String& expression)  { return ScriptJobRunner::global (*job, expression); }

        InterfaceUser ui;
        RecordingAppListener app { ui };
        std::unique_ptr<CoreJS> job;
        JoinedThreadPool pool { 1, 64 * 1024 * 1024 };   // goes before the job it may still run
    };
}

TEST (FileListScript, ReadsTheListSetsAPropertyOnEachAndReadsItBack)
{
    FileListTestFolder folder;
    ScriptOnWindow s;
    s.ui.addFile (folder.make ("a.wav"), -1, -1);
    s.ui.addFile (folder.make ("b.flac"), -1, -1);
    // The same path is added a second time, so the list holds a.wav index 0, b.flac index 0 and
    // a.wav index 1. The index counts repeats of one path.
    s.ui.addFile (folder.make ("a.wav"), -1, -1);

    ASSERT_TRUE (s.run (R"(
function main()
{
    var files = getFiles();
    count = files.length;
    for (var i = 0; i < files.length; i++)
        setFileStatus(files[i].path, files[i].index, "done " + i);

    var again = getFiles();
    statuses = [];
    for (var i = 0; i < again.length; i++)
        statuses.push(getFileStatus(again[i].path, again[i].index));
    seenInList = again[2].file_status;
    indices = [again[0].index, again[1].index, again[2].index];

    setFiles([files[1]]);
    afterSetFiles = getFiles().length;
    setMainMessage("checked " + count);
}
)"));

    EXPECT_EQ (s.global ("count"), "3");
    EXPECT_EQ (s.global ("statuses"), R"(["done 0", "done 1", "done 2"])");
    // A status set through setFileStatus also appears as the file_status field of the matching
    // list entry.
    EXPECT_EQ (s.global ("seenInList"), R"("done 2")");
    // The two entries for a.wav are told apart by index: 0 for the first, 1 for the repeat.
    EXPECT_EQ (s.global ("indices"), "[0, 0, 1]");
    // setFiles with only files[1] leaves a list of one entry.
    EXPECT_EQ (s.global ("afterSetFiles"), "1");

    // Run by hand so the queued message is applied before the status line is read.
    s.ui.timerCallback();
    EXPECT_EQ (s.ui.getShownMainMessage(), "checked 3");
}

TEST (FileListScript, TwoThousandFilesSetByAScriptAllArrive)
{
    FileListTestFolder folder;
    for (int i = 0; i < 2000; ++i)
        folder.make ("f" + juce::String (i) + ".txt");

    ScriptOnWindow s;
    ASSERT_TRUE (s.run (folder.expand (R"(
function main()
{
    var list = [];
    for (var i = 0; i < 2000; i++)
        list.push({ path: "$D/f" + i + ".txt", index: 0, n: i });
    setFiles(list);
    var files = getFiles();
    count = files.length;
    last = files[1999].n;
}
)")));

    EXPECT_EQ (s.global ("count"), "2000");
    // The extra field n comes back as the string "1999", not a number. This matches list fields
    // being stored as text.
    EXPECT_EQ (s.global ("last"), R"("1999")");
}
