#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/SystemOpener.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/support/NativeCaller.h"
#include "tests/support/TestTime.h"

// The system natives with the real opener layer: stub programs named
// xdg-open and dbus-send, first on PATH, record the arguments they get.
namespace
{
    struct SystemNativesTest : public ::testing::Test
    {
        RecordingAppListener app { RecordingAppListener::Stores::onDisk };
        Helpers helpers;
        juce::File stubs, record, bin, work;
        juce::String oldPath;

        void SetUp() override
        {
            helpers.appListeners.add (&app);
            stubs = app.folder.getChildFile ("stubs");
            record = app.folder.getChildFile ("record.txt");
            bin = app.folder.getChildFile ("bin");
            work = app.folder.getChildFile ("work");
            bin.createDirectory();
            work.createDirectory();
            app.setStoreValue ("allowed_folders", "bin", bin.getFullPathName());

            stub ("xdg-open", 0);
            stub ("dbus-send", 0);

            oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
            ::setenv ("PATH", (stubs.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
        }

        void TearDown() override
        {
            ::setenv ("PATH", oldPath.toRawUTF8(), 1);
        }

        // A program that appends "name|arg|arg..." as one line to the record, in the
        // folder it was started from, and ends with the given status.
        juce::File script (const juce::File& f, const juce::String& name, int status)
        {
            f.getParentDirectory().createDirectory();
            f.replaceWithText ("#!/bin/sh\n"
                               "{ printf '%s' '" + name + "'; for a in \"$@\"; do printf '|%s' \"$a\"; done; echo; } >> '"
                                   + record.getFullPathName() + "'\n"
                               "exit " + juce::String (status) + "\n", false, false, "\n");
            ::chmod (f.getFullPathName().toRawUTF8(), 0755);
            return f;
        }

        void stub (const juce::String& name, int status)   { script (stubs.getChildFile (name), name, status); }

        /** The recorded lines, once there are at least n of them (programs are not waited for);
        with n = 0, the lines now. */
        juce::StringArray recorded (int n)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (20000);
            juce::StringArray lines;

            for (;;)
            {
                // Only whole lines: a program writes its line in several pieces.
                const auto text = record.loadFileAsString();
                lines.clear();
                lines.addLines (text.upToLastOccurrenceOf ("\n", true, false));
                lines.removeEmptyStrings();

                if (lines.size() >= n || juce::Time::getMillisecondCounter() > end)
                    return lines;

                juce::Thread::sleep (10);
            }
        }

        juce::var call (const juce::String& name, juce::Array<juce::var> args = {})  { return callNative (helpers, name, args); }

        /** The recorded lines once a last, known program started after them has written
            its line, without that line: what the calls before it started, and nothing more. */
        juce::StringArray recordedBeforeSentinel()
        {
            const juce::String sentinel ("https://sentinel.invalid/");
            EXPECT_EQ (call ("launchInDefaultBrowser", { sentinel }), juce::var (true));

            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (20000);
            auto lines = recorded (0);
            while (! lines.contains ("xdg-open|" + sentinel) && juce::Time::getMillisecondCounter() < end)
                lines = recorded (lines.size() + 1);

            EXPECT_TRUE (lines.contains ("xdg-open|" + sentinel));
            lines.removeString ("xdg-open|" + sentinel);
            return lines;
        }
    };
}

TEST_F (SystemNativesTest, NamesWithShellSyntaxReachTheOpenerAsPlainArguments)
{
    const auto folder = work.getChildFile ("$(touch pwned) 'q' \"d\" a,b");
    folder.createDirectory();
    const auto document = folder.getChildFile ("`touch pwned`;x.txt");
    document.replaceWithText ("text");

    // A document: opened by its handler, the path one argument.
    EXPECT_EQ (call ("shellExecute", { document.getFullPathName(), juce::var ("ignored") }), juce::var (true));
    recorded (1);
    // A folder: opened. A file: shown selected by the file manager.
    EXPECT_EQ (call ("revealPath", { folder.getFullPathName() }), juce::var (true));
    recorded (2);
    EXPECT_EQ (call ("revealPath", { document.getFullPathName() }), juce::var (true));

    const auto lines = recorded (3);
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "xdg-open|" + document.getFullPathName());
    EXPECT_EQ (lines[1], "xdg-open|" + folder.getFullPathName());
    EXPECT_EQ (lines[2], "dbus-send|--session|--print-reply|--reply-timeout=3000|--dest=org.freedesktop.FileManager1"
                         "|--type=method_call|/org/freedesktop/FileManager1|org.freedesktop.FileManager1.ShowItems"
                         "|array:string:" + SystemOpener::fileUri (document) + "|string:");

    // Nothing of the names was ever run.
    for (auto dir : { work, folder, app.folder, juce::File::getCurrentWorkingDirectory() })
        EXPECT_FALSE (dir.getChildFile ("pwned").exists()) << dir.getFullPathName();
}

TEST_F (SystemNativesTest, FileUriEncodesAllButPlainPathCharacters)
{
    EXPECT_EQ (SystemOpener::fileUri (juce::File ("/a b/$(x),y/caf" + juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")) + "~._-")),
               "file:///a%20b/%24%28x%29%2Cy/caf%C3%A9~._-");
}

TEST_F (SystemNativesTest, RevealFallsBackToTheFolderWhenTheFileManagerDoesNotAnswer)
{
    stub ("dbus-send", 1);
    const auto file = work.getChildFile ("song.wav");
    file.replaceWithText ("x");

    EXPECT_EQ (call ("revealPath", { file.getFullPathName() }), juce::var (true));
    const auto lines = recorded (2);
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[0].startsWith ("dbus-send|"));
    EXPECT_EQ (lines[1], "xdg-open|" + work.getFullPathName());

    // Missing items and relative paths: true, nothing opened. No argument: false.
    EXPECT_EQ (call ("revealPath", { work.getChildFile ("missing").getFullPathName() }), juce::var (true));
    EXPECT_EQ (call ("revealPath", { "relative/path" }), juce::var (true));
    EXPECT_EQ (call ("revealPath"), juce::var (false));
    EXPECT_EQ (recordedBeforeSentinel().size(), 2);
}

TEST_F (SystemNativesTest, ShellExecuteStartsRegisteredToolsAndExistingPathsWithArgumentLists)
{
    const auto listed = script (work.getChildFile ("listed.sh"), "listed", 0);
    const auto inBin = script (bin.getChildFile ("inbin.sh"), "inbin", 0);
    const auto stray = script (work.getChildFile ("stray.sh"), "stray", 0);
    app.setStoreValue ("allowed_apps", "listed", listed.getFullPathName());

    // By name, with parameters: each text one argument, an array one per element.
    EXPECT_EQ (call ("shellExecute", { juce::var ("listed"), juce::var ("a b"), juce::Array<juce::var> { juce::var ("-x"), 3 } }), juce::var (true));
    EXPECT_EQ (recorded (1)[0], "listed|a b|-x|3");

    // By path: an existing executable runs wherever it lies.
    EXPECT_EQ (call ("shellExecute", { inBin.getFullPathName(), juce::Array<juce::var>() }), juce::var (true));
    EXPECT_EQ (recorded (2)[1], "inbin");
    EXPECT_EQ (call ("shellExecute", { stray.getFullPathName(), juce::var ("$(touch pwned)") }), juce::var (true));
    EXPECT_EQ (recorded (3)[2], "stray|$(touch pwned)");

    EXPECT_EQ (call ("shellExecute", { "Listed" }), juce::var (false));          // names are case-sensitive
    EXPECT_EQ (call ("shellExecute", { work.getChildFile ("none").getFullPathName() }), juce::var (false));
    EXPECT_EQ (call ("shellExecute"), juce::var (false));

    EXPECT_EQ (recordedBeforeSentinel().size(), 3);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

TEST_F (SystemNativesTest, BrowserGetsTheAddressAsOneArgument)
{
    EXPECT_EQ (call ("launchInDefaultBrowser", { "https://example.com/a?q=$(id)&r='x'" }), juce::var (true));
    recorded (1);
    EXPECT_EQ (call ("launchInDefaultBrowser", { "someone@example.com" }), juce::var (true));
    EXPECT_EQ (call ("launchInDefaultBrowser", { "--help" }), juce::var (false));   // never an option
    EXPECT_EQ (call ("launchInDefaultBrowser"), juce::var (false));

    const auto lines = recorded (2);
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[0], "xdg-open|https://example.com/a?q=%24(id)&r=%27x%27");   // as juce::URL writes it
    EXPECT_EQ (lines[1], "xdg-open|mailto:someone@example.com");
}

TEST_F (SystemNativesTest, FileSha256)
{
    const auto f = work.getChildFile ("abc.txt");
    f.replaceWithText ("abc");

    EXPECT_EQ (call ("getFileSHA256", { f.getFullPathName() }),
               juce::var ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ (call ("getFileSHA256", { f.getFullPathName().replace ("/", "\\\\") }),    // normalised
               juce::var ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    const auto zeros = juce::var (juce::String::repeatedString ("0", 64));
    EXPECT_EQ (call ("getFileSHA256", { work.getChildFile ("missing").getFullPathName() }), zeros);
    EXPECT_EQ (call ("getFileSHA256", { work.getFullPathName() }), zeros);
    EXPECT_EQ (call ("getFileSHA256", { "/dev/zero" }), zeros);      // would never end
    EXPECT_EQ (call ("getFileSHA256"), juce::var (false));
}

TEST_F (SystemNativesTest, CheckDependenciesNamesTheFirstMissingTool)
{
    app.setStoreValue ("allowed_apps", "a", "/usr/bin/a");
    app.setStoreValue ("allowed_apps", "b", "/usr/bin/b");
    app.setStoreValue ("allowed_apps", "blank", "");

    const struct { const char* list; juce::var expected; } cases[] = {
        { "a,b", false },
        { "", false },
        { "a,zz,yy", "zz" },
        { "a,blank", "blank" },
        { "a,", "" },           // the empty last item counts as missing
        { "a,,b", "" },
        { "a, b", " b" },       // items are not trimmed
    };

    for (auto& c : cases)
        EXPECT_EQ (call ("checkDependencies", { c.list }), c.expected) << c.list;

    EXPECT_EQ (call ("checkDependencies"), juce::var (false));
}
