/*
 * Tests the file-list natives by calling each one by name through the dispatcher, the way the
 * script bridge does, against a real InterfaceUser watched by a recording app listener. The
 * fixture stops the interface's timer. Sets and removals are therefore only queued, and they take
 * effect when getFiles runs on this thread, so the tests call getFiles between a change and
 * reading it back. The tests cover property values read back as text, replacing the list, copies
 * handed out by getFiles, the shared item object, refusal of short argument lists, and the main
 * message reaching the status line.
 */
#include <gtest/gtest.h>

#include "natives/FileListNatives.h"
#include "natives/NativeApiTable.h"
#include "natives/NativeDispatcher.h"
#include "ui/main/InterfaceUser.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/ui/main/FileListTestFolder.h"

namespace
{
    // Members are built in declaration order, so app can take ui in its initialiser. The
    // constructor then registers app with helpers, which gives the natives a listener to reach.
    struct Natives : public ::testing::Test
    {
        Natives()
        {
            helpers.appListeners.add (&app);
            ui.stopTimer();   // getFiles on this (the message) thread applies what is queued itself
        }

        // Calls a native by name through the dispatcher (its table's argument
        // rule included), with the bridge's three leading values.
        juce::var call (const char* name, juce::Array<juce::var> userArgs = {})
        {
            // For setFileProperty with { a, 0, "file_status", 5 }, the array ends up holding seven
            // values: the three bridge values, then the four user arguments.
            juce::Array<juce::var> all { "entry", "job", name };
            all.addArray (userArgs);
            const juce::var::NativeFunctionArgs args ({}, all.getRawDataPointer(), all.size());

            // The name must be in the native table and have a handler. Each failure message
            // carries the name, so a loop over several natives shows which one went wrong.
            const auto* entry = NativeApi::find (name);
            EXPECT_NE (entry, nullptr);
            EXPECT_NE (entry->handler, nullptr) << name;
            juce::var result;
            // The boolean tells whether the dispatcher handled the call at all. The native's own
            // answer comes back through result.
            EXPECT_TRUE (dispatchHelperCall (helpers, args, result)) << name;
            return result;
        }

        FileListTestFolder folder;
        InterfaceUser ui;
        RecordingAppListener app { ui };
        Helpers helpers;
    };
}

TEST_F (Natives, PropertiesAreStoredAsTextAndReadBack)
{
    const auto a = folder.make ("a.wav");
    ui.addFile (a, -1, -1);
    juce::var files = call ("getFiles");
    ASSERT_EQ (files.size(), 1);

    // The answer is true once the change is queued. The stored values only show after the next
    // getFiles applies the queue.
    EXPECT_EQ (call ("setFileProperty", { a, 0, "file_status", 5 }), juce::var (true));
    EXPECT_EQ (call ("setFileProperty", { a, 0, "flag", true }), juce::var (true));
    call ("getFiles");   // applies the queued sets

    const auto five = call ("getFileProperty", { a, 0, "file_status" });
    // A number set as 5 comes back as the string "5", and true comes back as "1".
    EXPECT_TRUE (five.isString());
    EXPECT_EQ (five.toString(), "5");
    EXPECT_EQ (call ("getFileProperty", { a, 0, "flag" }).toString(), "1");
    // The file was added once, so only index 0 exists. Asking for index 1 gives empty text, not an
    // error.
    EXPECT_EQ (call ("getFileProperty", { a, 1, "file_status" }).toString(), "");

    EXPECT_EQ (call ("removeFileProperty", { a, 0, "file_status" }), juce::var (true));
    call ("getFiles");
    EXPECT_EQ (call ("getFileProperty", { a, 0, "file_status" }).toString(), "");
}

TEST_F (Natives, SetFilesReplacesTheListAndGetFilesReturnsCopies)
{
    ui.addFile (folder.make ("old.wav"), -1, -1);
    const auto list = juce::JSON::parse (folder.expand (R"([{"path": "$D/new.txt", "index": 0, "note": "n"}])"));
    // The file is made after the list is parsed but before setFiles, so it exists when the list is
    // applied.
    folder.make ("new.txt");

    EXPECT_EQ (call ("setFiles", { list }), juce::var (true));
    const auto files = call ("getFiles");
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0]["path"].toString(), folder.expand ("$D/new.txt"));
    EXPECT_EQ (files[0]["note"].toString(), "n");

    // Changing the object that getFiles returned leaves the stored entry alone, as the next
    // getFiles shows.
    files[0].getDynamicObject()->setProperty ("note", "changed");
    EXPECT_EQ (call ("getFiles")[0]["note"].toString(), "n");

    // Through the wrapper a missing value arrives as undefined: the list is emptied.
    EXPECT_EQ (call ("setFiles", { juce::var::undefined() }), juce::var (true));
    EXPECT_EQ (call ("getFiles").size(), 0);
}

TEST_F (Natives, ItemCacheComesBackAsTheSameObject)
{
    // getItems hands out the same DynamicObject on every call, so a property set on it is still
    // there later. setItems installs the caller's object itself.
    const auto first = call ("getItems");
    ASSERT_NE (first.getDynamicObject(), nullptr);
    first.getDynamicObject()->setProperty ("kept", "yes");
    EXPECT_EQ (call ("getItems").getDynamicObject(), first.getDynamicObject());

    juce::var mine (new juce::DynamicObject());
    EXPECT_EQ (call ("setItems", { mine }), juce::var (true));
    EXPECT_EQ (call ("getItems").getDynamicObject(), mine.getDynamicObject());
}

TEST_F (Natives, TooFewArgumentsAnswerFalseAndReachNoListener)
{
    // Each native gets one argument fewer than the tests use elsewhere. For example,
    // setFileProperty needs path, index, name and value, and is given three.
    const std::pair<const char*, int> natives[] = {
        { "setFiles", 0 }, { "setItems", 0 }, { "setMainMessage", 0 },
        { "getFileProperty", 2 }, { "setFileProperty", 3 }, { "removeFileProperty", 2 },
    };
    for (auto& [name, given] : natives)
    {
        juce::Array<juce::var> args;
        for (int i = 0; i < given; ++i)
            args.add ("x");
        EXPECT_EQ (call (name, args), juce::var (false)) << name;
    }
    // An empty call record shows the refusal happens before any listener is reached. The recorded
    // operations are joined into the failure message.
    EXPECT_TRUE (app.calls().empty()) << app.ops().joinIntoString (",");

    // getFiles and getItems need no argument; without a listener they answer false.
    helpers.appListeners.clear();
    // With every listener removed, even natives that take no argument answer false.
    EXPECT_EQ (call ("getFiles"), juce::var (false));
    EXPECT_EQ (call ("getItems"), juce::var (false));
}

TEST_F (Natives, SetMainMessageReachesTheStatusLine)
{
    // The number 42 reaches the status line as the text "42". The timer is stopped, so
    // timerCallback is run by hand to show the message.
    EXPECT_EQ (call ("setMainMessage", { 42 }), juce::var (true));
    ui.timerCallback();
    EXPECT_EQ (ui.getShownMainMessage(), "42");
}
