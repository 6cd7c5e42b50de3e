/*
 * Drives a RecipeSession through whole runs of signed recipe files and checks the log lines,
 * window calls and jobs that each run leaves behind. The RecipeRunning fixture sets up allowed
 * folders in the recording application's data folder, installs scripted prompts and two registered
 * signing keys, and replaces the online test so no network is used. Its run helper selects a
 * recipe, calls runRecipeFunction and waits on the job pool, then returns only the log lines added
 * meanwhile. The tests cover refusals by signer or core version, accepted runs and their engine
 * globals, installer clean-up, tampered and byte-swapped files, and the refusal of a second run or
 * a new selection while a job is queued or running.
 */
#include <gtest/gtest.h>

#include "app/AppStores.h"
#include "core/JsonStore.h"
#include "app/RecipeSession.h"
#include "ui/cookbook/SidePanelList.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/support/RecordingListeners.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestSigner.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestTime.h"

namespace
{
    // Three separate static signers, each built once on first use. The fixture registers the first
    // as the built-in key and the second as a user key, and leaves the third unregistered so its
    // signature is unknown.
    const TestSigner& builtInSigner()   { static TestSigner s; return s; }
    const TestSigner& userSigner()      { static TestSigner s; return s; }
    const TestSigner& strangerSigner()  { static TestSigner s; return s; }

    // Builds recipe text whose header has a fixed title and os. headerLines goes between them, so
    // each caller's line must end in a comma and a newline, e.g. "\"core_version\":\"0.6\",\n".
    juce::String runnableRecipe (const juce::String& headerLines, const juce::String& script)
    {
        return "header={\n\"title\":\"Run Test\",\n" + headerLines + "\"os\":\"linux\"\n};\n" + script;
    }

    // Entry function used by most tests; its single echo is the "main ran" line the tests look for
    // in the log.
    const char* const mainScript = "function main()\n{\n    echo(\"main ran\");\n}\n";

    // A recipe session with what it needs: the application as a recording listener
    // on a temporary data folder with the default folder entries, a recording window,
    // and no network.
    struct RecipeRunning : public ::testing::Test
    {
        // The allowed folders are written into the data folder first, because write() reads the
        // recipes folder from that store.
        RecipeRunning()
        {
            AppStores (juce::File ("/opt/cuvantrel/cuvantrel"), app.folder).setUpAllowedFolders();
            views.uiListeners.add (&ui);
            session.setPrompts (std::make_unique<ScriptedPrompts>());
            // Offline; and no job starts before runRecipeFunction has returned, so its
            // own log lines always come first.
            session.onlineTest = [this] { runReturned.wait (10000); return false; };
            // The built-in key goes into a setting and the user key into the spices store under
            // "user-pub"; a signature from any other signer is expected to be refused as unknown.
            app.setSetting ("builtInSpices", builtInSigner().spice);
            app.setStoreValue ("spices", "user-pub", userSigner().spice);
        }

        ~RecipeRunning() override
        {
            // Clears any jobs a test left before the session and the recording members are
            // destroyed; the tests themselves call cleanUpJobs with false.
            session.cleanUpJobs (true);
        }

        juce::File write (const juce::String& name, const juce::String& text)
        {
            // Recipes go into the recipes entry of allowed_folders with a .recipe suffix. Writing
            // the same name again overwrites the file, which the byte-swap test relies on.
            auto file = juce::File (app.storeValue ("allowed_folders", "recipes")).getChildFile (name + ".recipe");
            file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
            return file;
        }

        juce::StringArray log() const       { return app.logLines(); }

        // Drops the first count lines. Callers take count from log().size() before an action, so
        // the result holds only what that action logged.
        juce::StringArray logAfter (int count) const
        {
            auto lines = log();
            lines.removeRange (0, count);
            return lines;
        }

        void waitForJobs()
        {
            // Polls every 5 ms until the pool is empty or the deadline passes. TestTime::ms scales
            // the 30000 ms budget, and the final assertion reports any job still left.
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (30000);
            while (session.getJobPool() != nullptr && session.getJobPool()->getNumJobs() > 0
                   && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (5);
            ASSERT_EQ (session.getJobPool()->getNumJobs(), 0);
        }

        // Dismisses a message box and runs the message loop until it has deleted itself.
        static void closeAndWaitForDeletion (juce::Component* box)
        {
            // The SafePointer turns null once the box is deleted, which lets the wait below see
            // the deletion without touching a freed pointer.
            juce::Component::SafePointer<juce::Component> held (box);
            box->exitModalState (0);
            EXPECT_TRUE (MessagePump::until ([&] { return held == nullptr; })) << "the dismissed box was not deleted";
        }

        // Selects a recipe file, runs an entry and waits for the job to end;
        // the log lines of the run (not of the selection) come back.
        juce::StringArray run (const juce::File& recipe, const juce::String& entry = "main")
        {
            session.setRecipe (recipe.getFullPathName());
            const auto before = log().size();
            // The event is reset before the call and signalled after it, so a job held by the
            // fixture's onlineTest cannot log anything ahead of runRecipeFunction's own lines.
            runReturned.reset();
            session.runRecipeFunction (entry);
            runReturned.signal();
            // A refused run leaves no job, so there is nothing to wait for.
            if (! session.getJobs().isEmpty())
                waitForJobs();
            return logAfter (before);
        }

        RecordingAppListener app { RecordingAppListener::Stores::onDisk };
        RecordingUi ui;
        AppViews views;
        // Manual reset is true, so once signalled the event stays open for every later wait until
        // it is reset again.
        juce::WaitableEvent runReturned { true };
        // Declared last, so it is constructed after the listener and views it is given and
        // destroyed before them.
        RecipeSession session { app, views, 0 };
    };
}

TEST_F (RecipeRunning, WithoutARecipeTheAlertShowsAndTheCookbookOpens)
{
    juce::String alertText;
    // The alert is expected to be modal inside runRecipeFunction. This queued callback therefore
    // runs while it is up, records its text and dismisses it with 1.
    juce::MessageManager::callAsync ([&alertText]
    {
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
        {
            alertText = alert->getDescription();   // title ". " message
            alert->exitModalState (1);
        }
    });

    session.setRecipe ({});
    const auto before = log().size();
    session.runRecipeFunction ("main");

    EXPECT_EQ (alertText, "cuvantrel.app. No recipe loaded, select one first from the cookbook");
    EXPECT_TRUE (ui.get().contains ("showCookbook"));
    EXPECT_TRUE (session.getJobs().isEmpty());
    // This refusal is expected to add no log line, unlike the refusals below.
    EXPECT_EQ (log().size(), before);
}

TEST_F (RecipeRunning, RefusalsLeaveExactlyTheirTwoLogLinesAndNoJob)
{
    struct Case { const TestSigner* signer; const char* core; juce::StringArray lines; };
    // The unregistered signer is refused as unknown. Both registered signers reach the version
    // check, where 0.6.6 and 0.7 are refused; each refusal logs exactly the two lines listed.
    const Case cases[] = {
        { &strangerSigner(), "0.6",   { "FAILED to load recipe spice", "unknown chef !" } },
        { &builtInSigner(),  "0.6.6", { "FAILED to load recipe", "core_version not supported" } },
        { &userSigner(),     "0.7",   { "FAILED to load recipe", "core_version not supported" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.core);
        // The user signer signs with the name "user" and the others with "chef".
        const auto text = c.signer->sign (runnableRecipe ("\"core_version\":\"" + juce::String (c.core) + "\",\n", mainScript),
                                          c.signer == &userSigner() ? "user" : "chef");
        EXPECT_EQ (run (write ("Refused", text)), c.lines);
        EXPECT_TRUE (session.getJobs().isEmpty());
    }
}

TEST_F (RecipeRunning, AcceptedRecipesRunWithTheirPermissionValue)
{
    struct Case { const TestSigner* signer; const char* chef; const char* coreLine; const char* permission; };
    // Accepted cases are built-in recipes with core_version 0.6.5 or 0.6, and a user recipe with
    // none. _permission_changes_ is expected to be 1 for built-in recipes and -1 for the user
    // recipe.
    const Case cases[] = {
        { &builtInSigner(), "maker", "\"core_version\":\"0.6.5\",\n", "1" },
        { &builtInSigner(), "maker", "\"core_version\":\"0.6\",\n",   "1" },
        { &userSigner(),    "user",  "",                              "-1" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.chef) + " " + c.coreLine);
        const auto recipe = write ("Loudness Check", c.signer->sign (runnableRecipe (c.coreLine, mainScript), c.chef));
        const auto lines = run (recipe);
        // The full log of a successful run, in order; if it differs, the streamed text prints the
        // actual lines joined by |.
        EXPECT_EQ (lines, juce::StringArray ({ "loaded recipe", "recipe initialzed", "running recipe",
                                               "main ran", "recipe finished" })) << lines.joinIntoString ("|");
        ASSERT_EQ (session.getJobs().size(), 1);
        auto& job = *session.getJobs()[0];
        EXPECT_EQ (job.engine->evaluate ("_permission_changes_").toString(), c.permission);
        EXPECT_TRUE ((bool) job.engine->evaluate ("gvar.flavour"));
        EXPECT_EQ (job.engine->evaluate ("gvar.recipe_name").toString(), "Loudness Check");
        EXPECT_EQ (job.engine->evaluate ("gvar.recipe_path").toString(), recipe.getFullPathName());
        // The output folder and recipe_name follow the file name "Loudness Check", not the header
        // title "Run Test".
        EXPECT_TRUE (job.engine->evaluate ("folders.output").toString().endsWith ("/output/Loudness Check"));
        EXPECT_TRUE (session.getJobListeners().contains (&job));
        EXPECT_TRUE (job.appListeners.contains (&app) && job.natives.appListeners.contains (&app));
        EXPECT_FALSE (job.isInstaller);

        // Cleaning up with false removes the finished job and its listener entry, so the next case
        // starts from an empty session.
        session.cleanUpJobs (false);
        EXPECT_TRUE (session.getJobs().isEmpty());
        EXPECT_TRUE (session.getJobListeners().isEmpty());
    }
}

TEST_F (RecipeRunning, AnUndeclaredEntryRunsTheTopLevelStatementsOnly)
{
    // A top-level statement before main lets the test see that the script body ran even though the
    // requested entry does not exist.
    const auto recipe = write ("About", builtInSigner().sign (runnableRecipe ("", "var top = 1;\n" + juce::String (mainScript)), "maker"));
    // A missing entry is logged as not existing, yet the recipe still runs, so a job exists and
    // top evaluates to 1.
    EXPECT_EQ (run (recipe, "onAbout"), juce::StringArray ({ "loaded recipe", "recipe initialzed", "onAbout does not exist",
                                                             "running recipe", "recipe finished" }));
    ASSERT_EQ (session.getJobs().size(), 1);
    EXPECT_EQ (session.getJobs()[0]->engine->evaluate ("top").toString(), "1");
}

TEST_F (RecipeRunning, AnInstallerJobReselectsTheRecipeWhenItIsCleanedUp)
{
    // The header type INSTALLER is expected to mark the job as an installer when it is run with
    // the install entry.
    const auto recipe = write ("Installer", builtInSigner().sign (runnableRecipe ("\"type\":\"INSTALLER\",\n", mainScript), "maker"));
    run (recipe, "cuvantrel_install");
    ASSERT_EQ (session.getJobs().size(), 1);
    EXPECT_TRUE (session.getJobs()[0]->isInstaller);

    // Cleaning up an installer job asks the window to reselect the recipe and leaves the session
    // with an empty recipe path.
    session.cleanUpJobs (false);
    EXPECT_TRUE (ui.get().contains ("reselectCurrentRecipe"));
    EXPECT_TRUE (session.getRecipePath().isEmpty());
}

TEST_F (RecipeRunning, ATamperedRecipeIsRefusedButItsValuesAreStillBuilt)
{
    // Changing a signed line after signing makes the content disagree with its spice.
    auto text = builtInSigner().sign (runnableRecipe ("", mainScript), "maker").replace ("main ran", "main ran!");
    const auto recipe = write ("Tampered", text);

    juce::String error, folders, apps, gvar, id;
    bool unknown = true;
    juce::var header;
    // Called directly to show that folders, apps and gvar are still filled when an error is
    // reported. unknown comes back false for this registered signer, and flavour comes back as a
    // false bool.
    session.buildRunEnvironment (error, folders, apps, gvar, "Tampered", recipe.getFullPathName(), text, unknown, id, header);
    EXPECT_EQ (error, "recipe spice does not match content !");
    EXPECT_FALSE (unknown);
    EXPECT_TRUE (JsonStore::parse (folders)["output"].toString().endsWith ("/Tampered"));
    EXPECT_TRUE (JsonStore::parse (apps).isObject());
    const auto g = JsonStore::parse (gvar);
    EXPECT_TRUE (g["flavour"].isBool());
    EXPECT_FALSE ((bool) g["flavour"]);
    EXPECT_EQ (g["recipe_name"].toString(), "Tampered");

    // Through run, the same file logs one line and starts no job. Its alert stays open, so it is
    // closed below before the test ends.
    EXPECT_EQ (run (recipe), juce::StringArray ({ "FAILED to load recipe recipe spice does not match content !" }));
    EXPECT_TRUE (session.getJobs().isEmpty());

    // the message box is asynchronous: close it
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getDescription(), "cuvantrel.app. Failed to load recipe\nrecipe spice does not match content !");
    closeAndWaitForDeletion (box);
}

TEST_F (RecipeRunning, TheOnlineTestIsMadeOnTheJobsThreadAndReachesItsNatives)
{
    // The test blocks until this thread has returned from runRecipeFunction: made on
    // the message thread, it would wait out its time and find nobody released it.
    juce::WaitableEvent released;
    // Atomics are used because the flags are written on the job's thread and read here on the test
    // thread.
    std::atomic<bool> onMessageThread { true }, wasReleased { false };
    session.onlineTest = [&]
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        // released is signalled only after runRecipeFunction returns, so a true result shows this
        // wait did not block the calling thread.
        wasReleased = released.wait (TestTime::ms (10000));
        return true;
    };

    const auto recipe = write ("Online", builtInSigner().sign (runnableRecipe ("", mainScript), "maker"));
    session.setRecipe (recipe.getFullPathName());
    session.runRecipeFunction ("main");
    released.signal();
    waitForJobs();

    EXPECT_FALSE (onMessageThread.load());
    EXPECT_TRUE (wasReleased.load());
    ASSERT_EQ (session.getJobs().size(), 1);
    // The true returned by onlineTest is expected to show up in the job's natives.
    EXPECT_TRUE (session.getJobs()[0]->natives.online.load());
    EXPECT_TRUE (log().contains ("main ran"));
}

// A signed comment holding two U+FFFD characters, changed into an overlong
// line feed (C0 8A) that JUCE would decode as a real one: the run refuses
// the file, and a genuine file runs exactly the text that was verified.
TEST_F (RecipeRunning, TheTextThatRunsIsTheTextThatWasVerified)
{
    const auto genuine = builtInSigner().sign (runnableRecipe ("", juce::String::fromUTF8 ("// note \xef\xbf\xbd\xef\xbf\xbd"
                                                                                   "echo(\"injected\");\n") + mainScript),
                                               "maker");
    // Uses a std::string because the swapped-in bytes are not valid UTF-8 and must be written
    // without passing through juce::String; six bytes are replaced by two.
    std::string changed (genuine.toRawUTF8());
    changed.replace (changed.find ("\xef\xbf\xbd\xef\xbf\xbd"), 6, "\xc0\x8a");

    const auto recipe = write ("Swapped", genuine);
    // The file is first written genuinely so it exists, then overwritten with the changed bytes.
    ASSERT_TRUE (recipe.replaceWithData (changed.data(), changed.size()));

    // The changed file is refused with a flavour error. Its alert is closed before the genuine
    // text is run.
    EXPECT_EQ (run (recipe), juce::StringArray ({ "FAILED to load recipe recipe has no flavour ! :(" }));
    EXPECT_TRUE (session.getJobs().isEmpty());

    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    closeAndWaitForDeletion (box);

    // The genuine file is rewritten. It runs main but never the echo that stays inside the
    // comment, and the job's script text begins with exactly the signed text.
    write ("Swapped", genuine);
    const auto lines = run (recipe);
    EXPECT_TRUE (lines.contains ("main ran"));
    EXPECT_FALSE (lines.contains ("injected"));
    ASSERT_EQ (session.getJobs().size(), 1);
    EXPECT_TRUE (session.getJobs()[0]->scriptText.startsWith (genuine));
}

// While a job runs (or waits to) its recipe stays selected: choosing another recipe, or
// none, changes nothing the window names; once the job has ended the choice is taken.
TEST_F (RecipeRunning, WhileAJobRunsItsRecipeStaysSelected)
{
    // main loops until the job is canceled, so the session stays busy until stopRecipe.
    const auto slow = write ("Slow", builtInSigner().sign (runnableRecipe ("", "function main() { while (! isCanceled()) sleepMs(10); }\n"), "maker"));
    const auto other = write ("Other", builtInSigner().sign (runnableRecipe ("", mainScript), "maker"));
    session.setRecipe (slow.getFullPathName());
    runReturned.reset();
    session.runRecipeFunction ("main");
    runReturned.signal();
    ASSERT_TRUE (session.isBusy());

    // The window shows nothing of the other recipe; a recipe someone named is refused
    // with a notice, the clearing of the choice (a clean-up's) quietly.
    ui.clear();
    // Both selections are refused while busy. Only the named recipe shows the notice, and each one
    // logs a line.
    session.setRecipe (other.getFullPathName());
    session.setRecipe ({});
    EXPECT_EQ (session.getRecipePath(), slow.getFullPathName());
    EXPECT_EQ (ui.get(), juce::StringArray ("showNotice(" + juce::String (SidePanelList::jobRunningNote) + ")"));
    // The last two log lines, one for each refused selection.
    EXPECT_EQ (logAfter (log().size() - 2), juce::StringArray ({ "recipe not changed: a job is running",
                                                                 "recipe not changed: a job is running" }));

    // After stopping and waiting for the pool, the same selection goes through and the cookbook is
    // hidden.
    session.stopRecipe();
    waitForJobs();
    session.setRecipe (other.getFullPathName());
    EXPECT_EQ (session.getRecipePath(), other.getFullPathName());
    EXPECT_TRUE (ui.get().contains ("hideCookbook"));
}

// A run asked for while a job waits in the pool or runs is refused, not queued
// behind it: one log line and the window's notice each time, no second job, and
// the running job runs once.
TEST_F (RecipeRunning, ARunAskedForWhileAJobRunsOrWaitsIsRefusedNotQueued)
{
    const auto slow = write ("Slow", builtInSigner().sign (runnableRecipe ("", "function main() { echo(\"START\"); while (! isCanceled()) sleepMs(10); }\n"), "maker"));
    session.setRecipe (slow.getFullPathName());
    runReturned.reset();
    // runReturned stays reset, so the job is held in the pool by onlineTest before its script
    // starts; the first askAgain checks that waiting state.
    session.runRecipeFunction ("main");

    const juce::String refused ("recipe not run: a job is running");
    const auto notice = "showNotice(" + juce::String (RecipeSession::runRefusedNote) + ")";
    auto askAgain = [&] (const char* entry)
    {
        ui.clear();
        const auto before = log().size();
        session.runRecipeFunction (entry);
        EXPECT_EQ (logAfter (before), juce::StringArray (refused)) << entry;
        EXPECT_EQ (ui.get(), juce::StringArray (notice)) << entry;
        EXPECT_EQ (session.getJobs().size(), 1);
        // Still exactly one job, and the pool holds just that one, whether it is queued or
        // running.
        EXPECT_EQ (session.getJobPool()->getNumJobs(), 1);
    };

    // Waiting: the job is queued and has not started its script.
    askAgain ("main");

    // Releasing the event lets the job start. Waiting for START makes the next requests meet a
    // running script.
    runReturned.signal();
    ASSERT_TRUE (TestTime::waitFor ([&] { return log().contains ("START"); }, 30000, 5)) << log().joinIntoString ("\n");
    askAgain ("main");
    askAgain ("onAbout");

    session.stopRecipe();
    waitForJobs();
    // Counts exact matches to show the refused requests neither loaded the recipe again nor ran
    // the script a second time.
    auto count = [this] (const juce::String& line) { int n = 0; for (auto& l : log()) n += l == line ? 1 : 0; return n; };
    EXPECT_EQ (count ("START"), 1);
    EXPECT_EQ (count ("loaded recipe"), 1);

    // Once it has ended the next run starts.
    EXPECT_EQ (run (slow, "onAbout").indexOf (refused), -1);
}
