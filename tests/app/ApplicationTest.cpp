/*
 * Tests CuvantrelApplication built directly, without a window, on the user's real application data
 * folder cuvantrel.app_data. Because every test uses that same folder, stores, settings and the
 * log carry over from one construction to the next. The tests cover the default folders and
 * allowed_folders entries and their repair at the next start. They also cover log format,
 * permissions, trimming and appends from two AppLogger objects, settings in settings.xml, and
 * forwarding to windows attached with attachViews, which RecordingUi and RecordingDialog record as
 * text. The rest covers ListenerArray's call order and queries made without a job pool.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

#include "app/AppLogger.h"
#include "app/CuvantrelApplication.h"
#include "core/ListenerArray.h"
#include "tests/support/RecordingListeners.h"

namespace
{
    juce::File dataFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("cuvantrel.app_data");
    }

    juce::StringArray logLines()
    {
        juce::StringArray lines;
        lines.addLines (dataFolder().getChildFile ("log.txt").loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    // One application object per test, constructed as JUCE's entry would, without a window.
    struct AppFixture : public ::testing::Test
    {
        // Each test gets a fresh application, and it is destroyed with the fixture unless a test
        // resets it earlier.
        std::unique_ptr<CuvantrelApplication> app { std::make_unique<CuvantrelApplication>() };
    };
}

TEST_F (AppFixture, ConstructionMakesTheDataFolderAndTheDefaultFolderEntriesInOrder)
{
    const auto dir = dataFolder();
    for (auto name : { "recipes", "content", "bin", "output", "temp" })
        EXPECT_TRUE (dir.getChildFile (name).isDirectory()) << name;

    juce::NamedValueSet folders;
    app->getStore ("allowed_folders", folders);
    // Six entries: home, then the five subfolders made in the data folder.
    ASSERT_EQ (folders.size(), 6);
    const char* order[] = { "home", "recipes", "content", "bin", "output", "temp" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (folders.getName (i).toString(), order[i]);
    // home points at the documents folder, while the other entries point into the data folder.
    EXPECT_EQ (folders["home"].toString(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
    EXPECT_EQ (folders["bin"].toString(), dir.getChildFile ("bin").getFullPathName());
}

TEST (Application, ChangedAndEmptiedFolderEntriesAtTheNextStart)
{
    // Neither the temporary path nor its "nested" child exists, so the next start has to make the
    // folder.
    const auto elsewhere = juce::File::createTempFile ("out").getChildFile ("nested");
    {
        CuvantrelApplication app;
        app.setStoreValue ("allowed_folders", "output", elsewhere.getFullPathName());
        // The first application is destroyed at the closing brace, so the second one below is a
        // fresh start reading what it left.
        app.setStoreValue ("allowed_folders", "temp", "");
    }
    // With the entry pointing elsewhere, the default output folder, once deleted, must stay gone
    // after the next start.
    dataFolder().getChildFile ("output").deleteRecursively();

    CuvantrelApplication app;
    juce::String temp, output;
    app.getStoreValue ("allowed_folders", "temp", temp);
    app.getStoreValue ("allowed_folders", "output", output);
    // An emptied entry returns to its default, while a changed entry is kept and its folder made.
    EXPECT_EQ (temp, dataFolder().getChildFile ("temp").getFullPathName());
    EXPECT_EQ (output, elsewhere.getFullPathName());
    EXPECT_TRUE (elsewhere.isDirectory());
    EXPECT_FALSE (dataFolder().getChildFile ("output").exists());
    elsewhere.getParentDirectory().deleteRecursively();
}

TEST (Application, InvalidAllowedFoldersFileIsReplacedByTheDefaults)
{
    dataFolder().createDirectory();
    // Unparsable text is dropped, and the file is read again as the six default entries.
    dataFolder().getChildFile ("allowed_folders.json").replaceWithText ("{{{ not json");
    CuvantrelApplication app;
    juce::NamedValueSet folders;
    app.getStore ("allowed_folders", folders);
    EXPECT_EQ (folders.size(), 6);
}

TEST_F (AppFixture, LogLinesCarryDateAndTimeAndBlankTextsAreSkipped)
{
    RecordingUi ui;
    app->attachViews (&ui, nullptr);

    const auto before = logLines().size();
    // Text that is only whitespace reaches neither the log file nor the window.
    app->writeToLog (" \t\r\n ");
    EXPECT_EQ (logLines().size(), before);
    EXPECT_TRUE (ui.get().isEmpty());

    // 4990 x's put "END" at characters 4990 to 4992. The window's copy stops after 2000
    // characters, so "END" never reaches it, while the log keeps the whole text.
    const auto longText = juce::String::repeatedString ("x", 4990) + "END" + juce::String::repeatedString ("y", 7);
    app->writeToLog ("first\nsecond");
    app->writeToLog (longText);

    const auto lines = logLines();
    // The last three lines are "first" with its stamp, "second" without one, and the long text.
    const auto& first = lines[lines.size() - 3];
    // "12 Dec 2026 9:07:03 first": day, month, year, H:MM:SS, text
    const auto fields = juce::StringArray::fromTokens (first, " ", {});
    EXPECT_EQ (fields[0].getIntValue(), juce::Time::getCurrentTime().getDayOfMonth());
    EXPECT_EQ (fields[1], juce::Time::getCurrentTime().getMonthName (true));
    EXPECT_EQ (fields[2].getIntValue(), juce::Time::getCurrentTime().getYear());
    // The hour may have one or two digits, which the leading wildcard allows.
    EXPECT_TRUE (fields[3].matchesWildcard ("*:??:??", false)) << first;
    EXPECT_EQ (fields[4], "first");
    EXPECT_EQ (lines[lines.size() - 2], "second");       // no stamp before the second line
    EXPECT_TRUE (lines[lines.size() - 1].endsWith (longText));

    const auto calls = ui.get();
    ASSERT_EQ (calls.size(), 2);
    // Two calls, because "first\nsecond" is one write. The long text reaches the window cut to its
    // first 2000 characters and closed by ")".
    EXPECT_TRUE (calls[1].endsWith (longText.substring (0, 2000) + ")"));
    EXPECT_FALSE (calls[1].contains ("END"));
    app->detachViews();
}

TEST_F (AppFixture, LogFileIsReadableByItsOwnerAlone)
{
    struct stat st {};
    ASSERT_EQ (::stat (dataFolder().getChildFile ("log.txt").getFullPathName().toRawUTF8(), &st), 0);
    // Only the owner's read and write bits are set in the file mode.
    EXPECT_EQ (st.st_mode & 0777, 0600);
}

TEST (Application, LogLongerThanTheLimitIsCutAtALineEnd)
{
    dataFolder().createDirectory();
    const auto log = dataFolder().getChildFile ("log.txt");
    juce::MemoryOutputStream big;
    // Each line takes 15 to 19 bytes, so 20000 lines come well over 131072 bytes. After one start
    // and close the file must be at most that plus 2048. It must begin at a whole line, keep the
    // last old line and end with the new session's lines.
    for (int i = 0; i < 20000; ++i)
        big << "line number " << i << "\r\n";
    ASSERT_TRUE (log.replaceWithData (big.getData(), big.getDataSize()));

    { CuvantrelApplication app; }

    const auto text = log.loadFileAsString();
    EXPECT_LE (text.getNumBytesAsUTF8(), (size_t) 131072 + 2048);
    EXPECT_TRUE (text.trimStart().startsWith ("line number ")) << text.substring (0, 40);
    EXPECT_TRUE (text.contains ("line number 19999\r\n"));
    EXPECT_TRUE (text.contains (AppLogger::welcomeMessage()));
    EXPECT_TRUE (text.trimEnd().endsWith ("close session"));
}

// Two writers on one log, as two processes would be: every line arrives
// whole, none overwrites another.
TEST (Application, LogWritersAppendWholeLines)
{
    const auto folder = juce::File::createTempFile ("log-writers");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile ("log.txt");
    constexpr int linesEach = 400;

    {
        // Two loggers on one file, each appending on its own thread, as two processes would.
        AppLogger first (file, "first"), second (file, "second");
        auto write = [] (AppLogger& logger, char c)
        {
            for (int i = 0; i < linesEach; ++i)
                logger.logMessage (juce::String::repeatedString (juce::String::charToString (c), 700) + juce::String (i));
        };
        std::thread a ([&] { write (first, 'a'); }), b ([&] { write (second, 'b'); });
        a.join();
        b.join();
    }

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    int whole = 0;
    for (auto& line : lines)
        if (line.length() > 700)
        {
            const auto c = line[0];
            EXPECT_TRUE (line.substring (0, 700).containsOnly (juce::String::charToString (c))) << line;
            EXPECT_TRUE (line.substring (700).containsOnly ("0123456789")) << line;
            ++whole;
        }
    EXPECT_EQ (whole, 2 * linesEach);
    folder.deleteRecursively();
}

TEST_F (AppFixture, SettingsKeysAreStoredCaseSensitivelyInPropertiesXml)
{
    app->setSetting ("debugModeOn", "1");
    // Keys that differ only in case are kept as two separate values.
    app->setSetting ("DebugModeOn", "0");
    app->setSetting ("", "ignored");
    app->setSetting ("show_more_recipes", "1");
    app->removeSetting ("show_more_recipes");

    juce::String v, missing = "x";
    app->getSetting ("debugModeOn", v);
    EXPECT_EQ (v, "1");
    // A removed key reads back as empty, replacing the caller's "x".
    app->getSetting ("show_more_recipes", missing);
    EXPECT_EQ (missing, "");

    // Destroying the application writes settings.xml.
    app.reset();   // saves
    auto xml = juce::parseXML (dataFolder().getChildFile ("settings.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    juce::StringPairArray values (false);
    for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
        values.set (e->getStringAttribute ("name"), e->getStringAttribute ("val"));
    EXPECT_EQ (values["debugModeOn"], "1");
    EXPECT_EQ (values["DebugModeOn"], "0");
    EXPECT_FALSE (values.containsKey ("show_more_recipes"));
    // lastOpenFolder is present though the test never set it, so the application writes it itself.
    EXPECT_TRUE (values.containsKey ("lastOpenFolder"));
}

TEST_F (AppFixture, DebugSwitchFlipsAndTellsTheWindow)
{
    RecordingUi ui;
    app->setSetting ("debugModeOn", "0");
    app->attachViews (&ui, nullptr);
    // Two flips go from 0 to 1 and back to 0, and the window is told the new state each time.
    app->toggleDebugMode();
    app->toggleDebugMode();
    juce::String v;
    app->getSetting ("debugModeOn", v);
    EXPECT_EQ (v, "0");
    EXPECT_EQ (ui.get(), juce::StringArray ({ "setPermissionState(1)", "setPermissionState(0)" }));
    app->detachViews();
}

TEST (ListenerWalk, GoesFromLastToFirstAndSurvivesRemovalDuringACall)
{
    struct L { juce::String name; };
    L a { "a" }, b { "b" }, c { "c" }, d { "d" };
    juce::Array<L*> listeners;
    // b is added twice but kept once, so four listeners remain.
    for (auto* l : { &a, &b, &c, &d, &b })
        ListenerArray::add (listeners, l);
    ASSERT_EQ (listeners.size(), 4);

    juce::StringArray seen;
    // The walk goes from last to first. When c removes itself and d, which was already called, the
    // walk still reaches b and a exactly once.
    ListenerArray::call (listeners, [&] (L& l)
    {
        seen.add (l.name);
        if (l.name == "c")      // removes itself and one already called
        {
            listeners.removeAllInstancesOf (&c);
            listeners.removeAllInstancesOf (&d);
        }
    });
    EXPECT_EQ (seen, juce::StringArray ({ "d", "c", "b", "a" }));

    juce::Array<L*> empty;
    int calls = 0;
    ListenerArray::call (empty, [&] (L&) { ++calls; });
    EXPECT_EQ (calls, 0);
}

TEST_F (AppFixture, ForwardersReachEveryWindowLastAddedFirst)
{
    RecordingUi first ("1"), second ("2");
    app->attachViews (&first, nullptr);
    // Both windows receive every call, each recording it with its own prefix. addSingleFile is
    // recorded as addFile.
    app->attachViews (&second, nullptr);

    app->addFiles ({ "/a", "/b" });
    app->addFile ("/c");
    app->addSingleFile ("/d");
    app->removeFile ("/e", 3);
    app->removeAllFiles();
    app->removeSelectedFiles();
    app->selectAllFiles();
    app->clearItemCache();
    app->setMode (1, true);
    app->setProgress (42.5);
    app->setMainMessage ("hello");
    app->setFileProperty ("/f", 1, "file_status", "done");
    app->removeFileProperty ("/f", 1, "file_status");
    app->showDialogView();
    app->hideDialogView();
    app->showAbout();

    const juce::StringArray expected {
        "addFiles(/a|/b,-1,-1)", "addFile(/c,-1,-1)", "addFile(/d,-1,-1)", "removeFile(/e,3)", "removeAllFiles",
        "removeSelectedFiles", "selectAllFiles", "clearItemCache", "setMode(1,1)", "setProgress(42.5)",
        "setMainMessage(hello)", "setFileProperty(/f,1,file_status,done)", "removeFileProperty(/f,1,file_status)",
        "showDialog", "hideDialog", "showAbout" };

    juce::StringArray firstExpected, secondExpected;
    for (auto& e : expected) { firstExpected.add ("1:" + e); secondExpected.add ("2:" + e); }
    EXPECT_EQ (first.get(), firstExpected);
    EXPECT_EQ (second.get(), secondExpected);

    // With a reference result, the first listener (called last) writes last.
    first.propertyAnswer = "from-first";
    second.propertyAnswer = "from-second";
    juce::String value;
    // Each window writes the value, and the first window, being called last, decides it.
    app->getFileProperty ("/f", 0, "k", value);
    EXPECT_EQ (value, "from-first");

    juce::StringArray paths, tools, titles;
    app->getToolInstallers (paths, tools, titles);
    // Each recording window adds its own name, and the order shows the later-attached window
    // answered first.
    EXPECT_EQ (paths, juce::StringArray ({ "2", "1" }));
    app->detachViews();

    // With no window the caller's initial value stays.
    juce::var files ("initial");
    // After detachViews no window answers, so the passed value is left as it was.
    app->getFiles (files);
    EXPECT_EQ (files.toString(), "initial");
}

TEST_F (AppFixture, DialogForwardersAndStopRecipe)
{
    RecordingDialog dialog;
    dialog.chosen = "/chosen";
    dialog.dialogResult = juce::JSON::parse (R"({"returns":1})");
    // Only a dialog is attached, so the calls below go to it alone.
    app->attachViews (nullptr, &dialog);

    juce::String chosen;
    app->openFileDialog ("t", "/s", "*.wav", chosen);
    EXPECT_EQ (chosen, "/chosen");
    juce::var result;
    app->showDialog ("title", "msg", "w", juce::var(), "", result);
    EXPECT_EQ ((int) result["returns"], 1);
    // stopRecipe reaches the dialog as abortDialog.
    app->stopRecipe();

    EXPECT_EQ (dialog.get(), juce::StringArray ({ "openFileDialog(t,/s,*.wav)", "dialog(title,msg,w,null,)", "abortDialog" }));
    app->detachViews();
}

TEST_F (AppFixture, StoreWritesAskTheWindowToRefreshItsSettings)
{
    RecordingUi ui;
    app->attachViews (&ui, nullptr);
    app->setStoreValue ("global_var", "a", "1");
    app->removeStoreValue ("global_var", "a");
    // A store name containing "../" writes nothing, so three calls give only two refreshes.
    app->setStoreValue ("nonsense/../x", "a", "1");
    EXPECT_EQ (ui.get(), juce::StringArray ({ "refreshSettings", "refreshSettings" }));
    app->detachViews();
}

TEST_F (AppFixture, AllowedAppsAreReadAsTheRawParsedFile)
{
    const auto file = dataFolder().getChildFile ("allowed_apps.json");
    juce::var result ("initial");

    // A missing file and a whitespace-only file both give a void result, and a JSON array is
    // returned as parsed.
    file.deleteFile();
    app->getAllowedApps (result);
    EXPECT_TRUE (result.isVoid());

    file.replaceWithText ("[\"a\", \"b\"]");
    app->getAllowedApps (result);
    EXPECT_EQ (result.size(), 2);

    file.replaceWithText ("   \n ");
    app->getAllowedApps (result);
    EXPECT_TRUE (result.isVoid());
}

TEST_F (AppFixture, JobQueriesWithoutAPool)
{
    // Both flags start true, so each query must actively set false when there is no pool.
    bool running = true, busy = true;
    app->isJobRunning (running);
    app->isBusy (busy);
    EXPECT_FALSE (running);
    EXPECT_FALSE (busy);
}

TEST_F (AppFixture, DataFolderAndOfflineAnswersAreTheSameFromEveryThread)
{
    juce::String expectedFolder;
    bool expectedOffline = true;
    app->getDataFolder (expectedFolder);
    app->isOffline (expectedOffline);
    EXPECT_EQ (expectedFolder, dataFolder().getFullPathName());

    // The store natives ask from the "Pool" thread while the message thread asks too.
    std::atomic<int> mismatches { 0 };
    auto ask = [&]
    {
        for (int i = 0; i < 200; ++i)
        {
            juce::String folder;
            // offline starts opposite to the expected answer, so a call that leaves it unset
            // counts as a mismatch.
            bool offline = ! expectedOffline;
            app->getDataFolder (folder);
            app->isOffline (offline);
            if (folder != expectedFolder || offline != expectedOffline)
                ++mismatches;
        }
    };

    std::thread worker (ask);
    ask();
    worker.join();
    EXPECT_EQ (mismatches.load(), 0);
}
