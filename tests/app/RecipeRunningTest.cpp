#include <gtest/gtest.h>

#include "app/CuvantrelApplication.h"
#include "core/JsonStore.h"
#include "core/platform/NetworkStatus.h"
#include "tests/support/RecordingListeners.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestSigner.h"

namespace
{
    const TestSigner& builtInSigner()   { static TestSigner s; return s; }
    const TestSigner& userSigner()      { static TestSigner s; return s; }
    const TestSigner& strangerSigner()  { static TestSigner s; return s; }

    juce::String recipeText (const juce::String& headerLines, const juce::String& script)
    {
        return "header={\n\"title\":\"Run Test\",\n" + headerLines + "\"os\":\"linux\"\n};\n" + script;
    }

    const char* const mainScript = "function main()\n{\n    echo(\"main ran\");\n}\n";

    struct RecipeRunning : public ::testing::Test
    {
        RecipeRunning()
        {
            NetworkStatus::setReachabilityProbe ([] { return false; });
            app->uiListeners.add (&ui);
            app->recipePrompts = std::make_unique<ScriptedPrompts>();
            app->setSetting ("builtInSpices", builtInSigner().spice);
            app->setStoreValue ("spices", "user-pub", userSigner().spice);
        }

        ~RecipeRunning() override
        {
            app->cleanUpJobs (true);
            app->uiListeners.clear();
            NetworkStatus::setReachabilityProbe ({});
        }

        juce::File write (const juce::String& name, const juce::String& text)
        {
            juce::String recipes;
            app->getStoreValue ("allowed_folders", "recipes", recipes);
            auto file = juce::File (recipes).getChildFile (name + ".recipe");
            file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
            return file;
        }

        // The texts of the log lines so far, without their date and time.
        juce::StringArray log() const
        {
            juce::StringArray lines;
            for (auto& call : ui.get())
                if (call.startsWith ("logMessage("))
                {
                    auto line = call.fromFirstOccurrenceOf ("(", false, false).dropLastCharacters (1);
                    for (int i = 0; i < 4; ++i)     // "12 Dec 2026 15:05:13 "
                        line = line.fromFirstOccurrenceOf (" ", false, false);
                    lines.add (line);
                }
            return lines;
        }

        juce::StringArray logAfter (int count) const
        {
            auto lines = log();
            lines.removeRange (0, count);
            return lines;
        }

        void waitForJobs()
        {
            const auto end = juce::Time::getMillisecondCounter() + 30000;
            while (app->getJobPool() != nullptr && app->getJobPool()->getNumJobs() > 0
                   && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (5);
            ASSERT_EQ (app->getJobPool()->getNumJobs(), 0);
        }

        // Selects a recipe file, runs an entry and waits for the job to end;
        // the log lines of the run (not of the selection) come back.
        juce::StringArray run (const juce::File& recipe, const juce::String& entry = "main")
        {
            app->setRecipe (recipe.getFullPathName());
            const auto before = log().size();
            app->runRecipeFunction (entry);
            if (! app->jobs.isEmpty())
                waitForJobs();
            return logAfter (before);
        }

        std::unique_ptr<CuvantrelApplication> app { std::make_unique<CuvantrelApplication>() };
        RecordingUi ui;
    };
}

TEST_F (RecipeRunning, WithoutARecipeTheAlertShowsAndTheCookbookOpens)
{
    juce::String alertText;
    juce::MessageManager::callAsync ([&alertText]
    {
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
        {
            alertText = alert->getDescription();   // title ". " message
            alert->exitModalState (1);
        }
    });

    app->setRecipe ({});
    const auto before = log().size();
    app->runRecipeFunction ("main");

    EXPECT_EQ (alertText, "cuvantrel.app. No recipe loaded, select one first from the cookbook");
    EXPECT_TRUE (ui.get().contains ("showCookbook"));
    EXPECT_TRUE (app->jobs.isEmpty());
    EXPECT_EQ (log().size(), before);
}

TEST_F (RecipeRunning, RefusalsLeaveExactlyTheirTwoLogLinesAndNoJob)
{
    struct Case { const TestSigner* signer; const char* core; juce::StringArray lines; };
    const Case cases[] = {
        { &strangerSigner(), "0.6",   { "FAILED to load recipe spice", "unknown chef !" } },
        { &builtInSigner(),  "0.6.6", { "FAILED to load recipe", "core_version not supported" } },
        { &userSigner(),     "0.7",   { "FAILED to load recipe", "core_version not supported" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.core);
        const auto text = c.signer->sign (recipeText ("\"core_version\":\"" + juce::String (c.core) + "\",\n", mainScript),
                                          c.signer == &userSigner() ? "user" : "chef");
        EXPECT_EQ (run (write ("Refused", text)), c.lines);
        EXPECT_TRUE (app->jobs.isEmpty());
    }
}

TEST_F (RecipeRunning, AcceptedRecipesRunWithTheirPermissionValue)
{
    struct Case { const TestSigner* signer; const char* chef; const char* coreLine; const char* permission; };
    const Case cases[] = {
        { &builtInSigner(), "maker", "\"core_version\":\"0.6.5\",\n", "1" },
        { &builtInSigner(), "maker", "\"core_version\":\"0.6\",\n",   "1" },
        { &userSigner(),    "user",  "",                              "-1" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.chef) + " " + c.coreLine);
        const auto recipe = write ("Loudness Check", c.signer->sign (recipeText (c.coreLine, mainScript), c.chef));
        EXPECT_EQ (run (recipe), juce::StringArray ({ "loaded recipe", "recipe initialzed", "running recipe",
                                                      "main ran", "recipe finished" }));
        ASSERT_EQ (app->jobs.size(), 1);
        auto& job = *app->jobs[0];
        EXPECT_EQ (job.engine->evaluate ("_permission_changes_").toString(), c.permission);
        EXPECT_TRUE ((bool) job.engine->evaluate ("gvar.flavour"));
        EXPECT_EQ (job.engine->evaluate ("gvar.recipe_name").toString(), "Loudness Check");
        EXPECT_EQ (job.engine->evaluate ("gvar.recipe_path").toString(), recipe.getFullPathName());
        EXPECT_TRUE (job.engine->evaluate ("folders.output").toString().endsWith ("/output/Loudness Check"));
        EXPECT_TRUE (app->jobListeners.contains (&job));
        EXPECT_TRUE (job.appListeners.contains (app.get()) && job.natives.appListeners.contains (app.get()));
        EXPECT_FALSE (job.isInstaller);

        app->cleanUpJobs (false);
        EXPECT_TRUE (app->jobs.isEmpty());
        EXPECT_TRUE (app->jobListeners.isEmpty());
    }
}

TEST_F (RecipeRunning, AnUndeclaredEntryRunsTheTopLevelStatementsOnly)
{
    const auto recipe = write ("About", builtInSigner().sign (recipeText ("", "var top = 1;\n" + juce::String (mainScript)), "maker"));
    EXPECT_EQ (run (recipe, "onAbout"), juce::StringArray ({ "loaded recipe", "recipe initialzed", "onAbout does not exist",
                                                             "running recipe", "recipe finished" }));
    ASSERT_EQ (app->jobs.size(), 1);
    EXPECT_EQ (app->jobs[0]->engine->evaluate ("top").toString(), "1");
}

TEST_F (RecipeRunning, AnInstallerJobReselectsTheRecipeWhenItIsCleanedUp)
{
    const auto recipe = write ("Installer", builtInSigner().sign (recipeText ("\"type\":\"INSTALLER\",\n", mainScript), "maker"));
    run (recipe, "cuvantrel_install");
    ASSERT_EQ (app->jobs.size(), 1);
    EXPECT_TRUE (app->jobs[0]->isInstaller);

    app->cleanUpJobs (false);
    EXPECT_TRUE (ui.get().contains ("reselectCurrentRecipe"));
    juce::String path ("unchanged");
    app->getRecipePath (path);
    EXPECT_TRUE (path.isEmpty());
}

TEST_F (RecipeRunning, ATamperedRecipeIsRefusedButItsValuesAreStillBuilt)
{
    auto text = builtInSigner().sign (recipeText ("", mainScript), "maker").replace ("main ran", "main ran!");
    const auto recipe = write ("Tampered", text);

    juce::String error, folders, apps, gvar, id;
    bool unknown = true;
    juce::var header;
    app->buildRunEnvironment (error, folders, apps, gvar, "Tampered", recipe.getFullPathName(), text, unknown, id, header);
    EXPECT_EQ (error, "recipe spice does not match content !");
    EXPECT_FALSE (unknown);
    EXPECT_TRUE (JsonStore::parse (folders)["output"].toString().endsWith ("/Tampered"));
    EXPECT_TRUE (JsonStore::parse (apps).isObject());
    const auto g = JsonStore::parse (gvar);
    EXPECT_TRUE (g["flavour"].isBool());
    EXPECT_FALSE ((bool) g["flavour"]);
    EXPECT_EQ (g["recipe_name"].toString(), "Tampered");

    EXPECT_EQ (run (recipe), juce::StringArray ({ "FAILED to load recipe recipe spice does not match content !" }));
    EXPECT_TRUE (app->jobs.isEmpty());

    // the message box is asynchronous: close it
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getDescription(), "cuvantrel.app. Failed to load recipe\nrecipe spice does not match content !");
    box->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

// A signed comment holding two U+FFFD characters, changed into an overlong
// line feed (C0 8A) that JUCE would decode as a real one: the run refuses
// the file, and a genuine file runs exactly the text that was verified.
TEST_F (RecipeRunning, TheTextThatRunsIsTheTextThatWasVerified)
{
    const auto genuine = builtInSigner().sign (recipeText ("", juce::String::fromUTF8 ("// note \xef\xbf\xbd\xef\xbf\xbd"
                                                                                   "echo(\"injected\");\n") + mainScript),
                                               "maker");
    std::string changed (genuine.toRawUTF8());
    changed.replace (changed.find ("\xef\xbf\xbd\xef\xbf\xbd"), 6, "\xc0\x8a");

    const auto recipe = write ("Swapped", genuine);
    ASSERT_TRUE (recipe.replaceWithData (changed.data(), changed.size()));

    EXPECT_EQ (run (recipe), juce::StringArray ({ "FAILED to load recipe recipe has no flavour ! :(" }));
    EXPECT_TRUE (app->jobs.isEmpty());

    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    box->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    write ("Swapped", genuine);
    const auto lines = run (recipe);
    EXPECT_TRUE (lines.contains ("main ran"));
    EXPECT_FALSE (lines.contains ("injected"));
    ASSERT_EQ (app->jobs.size(), 1);
    EXPECT_TRUE (app->jobs[0]->scriptText.startsWith (genuine));
}
