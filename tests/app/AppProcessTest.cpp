/*
 * Starts the real application as a child process through AppProcess and checks it only from
 * outside. The checks cover the log's opening lines and closing line, the folders and files left
 * in its data folder, the data folder chosen when words in the binary's own path mark it portable
 * and offline, and, under strace, that no font file is opened while it starts. Each test first
 * requires an X display. cookbookShows reads the JSON UI map the application writes to the file
 * named by CUVANTREL_UI_MAP.
 */
#include <gtest/gtest.h>
#include <csignal>

#include "tests/support/AppProcess.h"
#include "tests/support/TestTime.h"

namespace
{
    // Whether the UI map shows the cookbook panel slid fully into the window.
    bool cookbookShows (const juce::File& mapFile)
    {
        const auto map = juce::JSON::parse (mapFile);
        juce::var window, panel;
        if (map.isArray())
            for (auto& e : *map.getArray())
            {
                // An entry matches by id or by name, and entries with a "tree" property are passed
                // over. Only the first match is kept for the window and for the panel.
                auto is = [&e] (const char* id) { return ! e.hasProperty ("tree") && (e["id"].toString() == id || e["name"].toString() == id); };
                if (! window.isObject() && is ("cuvantrel.app"))
                    window = e;
                if (! panel.isObject() && is ("sidepanel"))
                    panel = e;
            }
        // Fully slid in means the panel's left edge equals the window's and the panel is wider
        // than 100 pixels. A missing or non-array map, or either entry absent, gives false, so the
        // caller keeps polling.
        return window.isObject() && panel.isObject() && (int) panel["x"] == (int) window["x"] && (int) panel["w"] > 100;
    }

    void requireDisplay()
    {
        ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
            << "these tests start the real application: run them under Xvfb (./test.sh does)";
    }
}

TEST (AppProcess, StartsLogsShowsItsWindowAndShutsDownOnSigint)
{
    requireDisplay();
    AppProcess app ({});
    ASSERT_TRUE (app.start());
    ASSERT_TRUE (app.waitForLog ("ready")) << app.log();

    // The window shows, titled with the application's name (this process's, not another test's).
    EXPECT_TRUE (TestTime::waitFor ([&] { return AppProcess::mainWindowOf (app.processId()).isNotEmpty(); }, 20000, 50));

    // The exit status of 0 expected below shows that SIGINT ends the application in order, not by
    // the signal's default action.
    ASSERT_TRUE (app.stop (SIGINT));
    EXPECT_EQ (app.exitStatus(), 0);

    juce::StringArray lines;
    lines.addLines (app.log());
    lines.removeEmptyStrings();
    // i walks the start-up lines in their fixed order once empty lines are removed, so each check
    // below is tied to one position.
    int i = 0;
    EXPECT_EQ (lines[i++], juce::String::repeatedString ("*", 58));
    EXPECT_TRUE (lines[i++].startsWith ("initialized - build date "));
    EXPECT_TRUE (lines[i++].startsWith ("Log started: "));
    EXPECT_EQ (lines[i++], "working online");
    EXPECT_EQ (lines[i++], "setting up app environment values");
    // The build date text from the second line must close this line too: if the second line reads
    // "initialized - build date D", this one ends with " cuvantrel.app 1.0.319 D".
    EXPECT_TRUE (lines[i++].endsWith (" cuvantrel.app 1.0.319 " + lines[1].fromFirstOccurrenceOf ("build date ", false, false)));
    EXPECT_TRUE (lines[i++].contains (" Linux "));
    EXPECT_TRUE (lines[i++].endsWith (" 64bit"));
    EXPECT_TRUE (lines[i++].contains (" UserLanguage "));
    EXPECT_TRUE (lines[i++].contains (" DisplayLanguage "));
    EXPECT_TRUE (lines[i++].endsWith (" ready"));
    EXPECT_EQ (lines[lines.size() - 1], "close session");

    const auto data = app.dataFolder();
    for (auto name : { "recipes", "content", "bin", "output", "temp" })
        EXPECT_TRUE (data.getChildFile (name).isDirectory()) << name;

    const auto folders = data.getChildFile ("allowed_folders.json").loadFileAsString();
    // last starts at -1, so the first key only has to be present. Each later key must come after
    // the one before it, and a missing key gives -1 and fails. The default folder entries must
    // therefore appear in this order in the file.
    int last = -1;
    for (auto key : { "\"home\"", "\"recipes\"", "\"content\"", "\"bin\"", "\"output\"", "\"temp\"" })
    {
        const int at = folders.indexOf (key);
        EXPECT_GT (at, last) << key;
        last = at;
    }

    // The window's place was kept for the next start.
    EXPECT_TRUE (data.getChildFile ("settings.xml").loadFileAsString().contains ("userWindowPos"));
}

TEST (AppProcess, PortableAndOfflineWordsInItsOwnPath)
{
    requireDisplay();
    // The folder name mixes upper and lower case, so the portable and offline words are found
    // regardless of case.
    const auto root = juce::File::createTempFile ("apps");
    const auto folder = root.getChildFile ("My PorTable OFFLINE apps");

    AppProcess::Options options;
    options.copyBinaryTo = folder;
    AppProcess app (options);
    ASSERT_TRUE (app.start());
    ASSERT_TRUE (app.waitForLog ("ready")) << app.log();
    ASSERT_TRUE (app.stop (SIGTERM));

    const auto beside = folder.getChildFile ("cuvantrel.app_data");
    EXPECT_TRUE (beside.getChildFile ("log.txt").existsAsFile());
    EXPECT_TRUE (beside.getChildFile ("recipes").isDirectory());
    EXPECT_EQ (app.dataFolder(), beside);
    // Nothing is made under the home folder's .config, so a portable start writes only beside the
    // binary.
    EXPECT_FALSE (app.home().getChildFile (".config/cuvantrel.app_data").exists());

    const auto log = app.log();
    EXPECT_TRUE (log.contains ("working offline"));
    EXPECT_TRUE (log.contains ("running portable version"));
    root.deleteRecursively();
}

TEST (AppProcess, ReadsNoSystemFont)
{
    requireDisplay();
    const auto trace = juce::File::createTempFile ("opens.txt");

    const auto map = juce::File::createTempFile ("map.json");
    AppProcess::Options options;
    // With -f strace follows the application it launches and writes every open and openat call to
    // the trace file. The process AppProcess watches is then strace, and the application is its
    // child.
    options.launcher = { "strace", "-f", "-qq", "-e", "trace=open,openat", "-o", trace.getFullPathName() };
    options.environment.set ("CUVANTREL_UI_MAP", map.getFullPathName());
    AppProcess app (options);
    ASSERT_TRUE (app.start());
    ASSERT_TRUE (app.waitForLog ("ready")) << app.log();

    // This children file lists the child process ids of strace's main thread. trim and getIntValue
    // read the first of them, the application's, and yield 0 when the file is empty.
    const auto children = juce::File ("/proc/" + juce::String (app.processId()) + "/task/"
                                      + juce::String (app.processId()) + "/children").loadFileAsString();
    const int appPid = children.trim().getIntValue();
    ASSERT_GT (appPid, 0);

    // The whole start is traced: the window marks itself ready after the first
    // timer tick and the first paint, and the cookbook, open at a first start,
    // has slid fully in.
    EXPECT_TRUE (TestTime::waitFor ([&] { return AppProcess::isMarkedReady (appPid); }, 60000, 100)) << app.log();
    EXPECT_TRUE (TestTime::waitFor ([&] { return cookbookShows (map); }, 60000, 100)) << map.loadFileAsString();

    // The signal goes to the application, strace ends with it.
    ::kill (appPid, SIGTERM);
    // strace exits once the traced application has ended, so waiting on it waits for both.
    ASSERT_TRUE (app.waitForExit (30000));
    EXPECT_TRUE (app.log().contains ("close session"));

    juce::StringArray opened;
    opened.addLines (trace.loadFileAsString());
    // Without any of the application's own files in the trace, the empty font list below would
    // prove nothing.
    ASSERT_TRUE (opened.joinIntoString ("\n").contains ("log.txt")) << "the trace saw the application's own files";

    juce::StringArray fontFiles;
    for (auto& line : opened)
    {
        // A traced line reads like openat(AT_FDCWD, "path", ...), so the path is the text between
        // the first two quote marks.
        const auto path = line.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        const bool fontFile = path.containsIgnoreCase ("fonts") || path.endsWithIgnoreCase (".ttf")
                           || path.endsWithIgnoreCase (".otf") || path.endsWithIgnoreCase (".pfb")
                           || path.endsWithIgnoreCase (".pcf") || path.endsWithIgnoreCase (".pcf.gz");
        if (fontFile)
            fontFiles.addIfNotAlreadyThere (path);
    }
    // Only the first ten font paths are kept for the failure message; on a shorter list the call
    // removes nothing.
    fontFiles.removeRange (10, fontFiles.size());
    EXPECT_TRUE (fontFiles.isEmpty()) << fontFiles.joinIntoString ("\n");
    trace.deleteFile();
    map.deleteFile();
}
