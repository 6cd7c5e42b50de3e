/*
 * Holds the recipe choice and the script jobs, reaching the application through an AppListener and
 * the windows through AppViews. setRecipe and importRecipeFile choose and install recipes.
 * runRecipeFunction reads the chosen recipe once, checks it and queues a CoreJS job on a
 * one-thread pool. isBusy counts the jobs in that pool and refuses both a new run and a change of
 * recipe while any is there. startPool makes the pool, while stopPool and shutdown clean up the
 * jobs and release or delete it. The destructor runs shutdown.
 */
#include "app/RecipeSession.h"

#include "core/platform/NetworkStatus.h"
#include "engine/BuiltInKeys.h"
#include "engine/JobCleanup.h"
#include "engine/RecipeImport.h"
#include "engine/RecipePaletteTable.h"
#include "engine/RecipeReader.h"
#include "engine/RunEnvironment.h"
#include "ui/cookbook/SidePanelList.h"
#include "ui/look/SVLookAndFeel.h"

namespace
{
    juce::MessageBoxIconType toIconType (RecipePrompts::Icon icon)
    {
        // Any icon other than warning is shown as info.
        return icon == RecipePrompts::Icon::warning ? juce::MessageBoxIconType::WarningIcon
                                                    : juce::MessageBoxIconType::InfoIcon;
    }

    // Boxes that do not wait, and modal questions (a nested message loop).
    struct AlertWindowPrompts : public RecipePrompts
    {
        void showMessageBox (Icon icon, const juce::String& title, const juce::String& text) override
        {
            juce::AlertWindow::showMessageBoxAsync (toIconType (icon), title, text);
        }

        bool askQuestion (Icon icon, const juce::String& title, const juce::String& text,
                          const juce::String& confirmButton) override
        {
            // Blocks in a nested message loop. Returns true only when the confirm button was
            // pressed.
            return juce::AlertWindow::showOkCancelBox (toIconType (icon), title, text, confirmButton, {});
        }
    };

    // The import's prompts go to the session's; an installed recipe is
    // listed and selected in the recipe list.
    struct ImportListener : public RecipeImportListener
    {
        ImportListener (RecipePrompts& p, const AppViews& v) : prompts (p), views (v) {}

        void showMessageBox (Icon icon, const juce::String& title, const juce::String& text) override
        {
            prompts.showMessageBox (icon, title, text);
        }

        bool askQuestion (Icon icon, const juce::String& title, const juce::String& text,
                          const juce::String& confirmButton) override
        {
            return prompts.askQuestion (icon, title, text, confirmButton);
        }

        void recipeInstalled (const juce::File& destination) override
        {
            // The list is rebuilt first so the new file is in it before it is selected.
            views.toUi ([] (InterfaceUserListener& l) { l.rebuildRecipeList (false); });
            views.toUi ([&] (InterfaceUserListener& l) { l.selectRecipeByFile (destination.getFullPathName()); });
        }

        RecipePrompts& prompts;
        // A reference to the session's views. The listener lives only for the duration of
        // importRecipeFile.
        const AppViews& views;
    };

    void showNoRecipeAlert()
    {
        juce::AlertWindow alert (JUCE_APPLICATION_NAME_STRING, "No recipe loaded, select one first from the cookbook",
                                 juce::MessageBoxIconType::WarningIcon);
        alert.addButton ("Okay", 1, juce::KeyPress (juce::KeyPress::returnKey));

        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->setWantsKeyboardFocus (true);

        // Blocks until Okay or Return is pressed.
        alert.runModalLoop();
    }
}

RecipeSession::RecipeSession (AppListener& a, const AppViews& v, int megahertz)
    : app (a), views (v), cpuMegahertz (megahertz)
{
    // Registers the application as a parser listener, so the RecipeReader and BuiltInKeys calls
    // made here reach it.
    ListenerArray::add (recipeParserListeners, &app);

    // The setting is read at each call, so a change takes effect at the next run. atoi makes "1"
    // count as on, while "", "0" and any non-numeric text count as off.
    isDebugMode = [this]
    {
        juce::String value;
        app.getSetting ("debugModeOn", value);
        return std::atoi (value.toRawUTF8()) > 0;
    };

    // A replaceable hook. Each job gets a copy and calls it on its own thread.
    onlineTest = [] { return NetworkStatus::isOnline(); };
}

RecipeSession::~RecipeSession()
{
    // Stops the jobs and the pool before the members they use go away.
    shutdown();
}

RecipePrompts& RecipeSession::prompts()
{
    // The prompts object is made on first use and kept for the session's life.
    if (recipePrompts == nullptr)
        recipePrompts = std::make_unique<AlertWindowPrompts>();

    return *recipePrompts;
}

//==============================================================================
void RecipeSession::setRecipe (const juce::String& recipePath)
{
    // A running job owns the window: its recipe stays the one the window names.
    // A recipe someone chose is told apart from the clean-ups that only clear the choice.
    if (isBusy())
    {
        // The refusal is logged on every call, including the clean-ups made with an empty path.
        app.writeToLog ("recipe not changed: a job is running");
        if (recipePath.isNotEmpty())
            views.toUi ([] (InterfaceUserListener& l) { l.showNotice (SidePanelList::jobRunningNote); });
        return;
    }

    // Stored before reading, so a recipe that fails to read still becomes the current path.
    currentRecipePath = recipePath;

    // Called with every accepted path: an empty one, and one whose file fails to read.
    if (onRecipeSelected)
        onRecipeSelected (recipePath);

    if (recipePath.isEmpty())
    {
        views.toUi ([] (InterfaceUserListener& l) { l.setRecipeInfo ({}, "no recipe selected", {}, {}); });
        views.toUi ([] (InterfaceUserListener& l) { l.setRecipeFunctions ({}); });
        views.toUi ([] (InterfaceUserListener& l) { l.queueAssetRequest ({}); });
        views.toUi ([] (InterfaceUserListener& l) { l.hideCookbook(); });
        views.toUi ([] (InterfaceUserListener& l) { l.clearFileProperties(); });
        return;
    }

    // A relative path is not resolved: the reader gets a default File instead.
    const auto file = juce::File::isAbsolutePath (recipePath) ? juce::File (recipePath) : juce::File();
    const auto reading = RecipeReader::read (recipeParserListeners, file, false, false);
    const auto& error = reading.error;
    const auto& header = reading.header;

    if (error.isNotEmpty())
    {
        // The previous recipe's info and palette stay.
        prompts().showMessageBox (RecipePrompts::Icon::warning, JUCE_APPLICATION_NAME_STRING, error);
        app.writeToLog ("set recipe error: " + error);
        views.toUi ([] (InterfaceUserListener& l) { l.clearFileProperties(); });
        return;
    }

    auto text = [&header] (const char* key) { return header.getProperty (key, {}).toString(); };

    // A palette name goes to a table row and then to colours.
    recipePalette = RecipePaletteTable::parseColours (RecipePaletteTable::getRow (RecipePaletteTable::rowForName (text ("palette"))));

    // The default look-and-feel takes the palette only when it is an SVLookAndFeel. Its theme is
    // rebuilt before the UI is told to update its colours.
    if (auto* lookAndFeel = dynamic_cast<SVLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
    {
        lookAndFeel->setPalette (recipePalette);
        lookAndFeel->setupTheme();
    }

    views.toUi ([] (InterfaceUserListener& l) { l.updateColours(); });

    views.toUi ([&] (InterfaceUserListener& l) { l.setRecipeInfo (text ("chef"), text ("title"), text ("description"), text ("instructions")); });
    views.toUi ([&] (InterfaceUserListener& l) { l.setRecipeFunctions (text ("functions")); });
    views.toUi ([&] (InterfaceUserListener& l) { l.queueAssetRequest (text ("asset")); });
    views.toUi ([] (InterfaceUserListener& l) { l.hideCookbook(); });
    views.toUi ([] (InterfaceUserListener& l) { l.clearFileProperties(); });
}

bool RecipeSession::importRecipeFile (const juce::String& path)
{
    // The listener and the import live only for this call. Their result says whether the path was
    // handled.
    ImportListener listener (prompts(), views);
    return RecipeImport (app, listener).importFile (path);
}

//==============================================================================
RecipeSession::RunSetup RecipeSession::makeRunSetup (RecipeReader::Reading reading, const juce::String& recipeName,
                                                     const juce::String& recipePath)
{
    RunEnvironment::Run run;
    run.recipeName = recipeName;
    run.recipePath = recipePath;
    // isDebugMode reads the setting anew for each run.
    run.debugMode = isDebugMode();
    run.flavour = reading.error.isEmpty();
    run.startEpoch = juce::Time::currentTimeMillis() / 1000;

    juce::String dataFolder;
    // The data folder is asked of the application each time.
    app.getDataFolder (dataFolder);

    auto texts = RunEnvironment::build (juce::File (dataFolder), run, RunEnvironment::readSystemFacts (cpuMegahertz));
    return { std::move (reading), std::move (texts) };
}

void RecipeSession::buildRunEnvironment (juce::String& error, juce::String& foldersJson, juce::String& appsJson,
                                         juce::String& gvarJson, const juce::String& recipeName,
                                         const juce::String& recipePath, const juce::String& recipeText,
                                         bool& spiceUnknown, juce::String& recipeId, juce::var& header)
{
    // Parses the given text with the same flags as runRecipeFunction. The environment texts are
    // built even when the reading failed, so callers must check error.
    const auto setup = makeRunSetup (RecipeReader::parse (recipeParserListeners, recipeText, false, false),
                                     recipeName, recipePath);
    setup.reading.writeTo (error, spiceUnknown, recipeId, header);
    foldersJson = setup.texts.folders;
    appsJson = setup.texts.apps;
    gvarJson = setup.texts.gvar;
}

void RecipeSession::runRecipeFunction (const juce::String& functionName)
{
    // One job at a time: a run asked for while one runs or waits is not queued behind it.
    if (isBusy())
    {
        app.writeToLog ("recipe not run: a job is running");
        // A refused run shows runRefusedNote.
        views.toUi ([] (InterfaceUserListener& l) { l.showNotice (runRefusedNote); });
        return;
    }

    if (currentRecipePath.isEmpty())
    {
        showNoRecipeAlert();
        views.toUi ([] (InterfaceUserListener& l) { l.showCookbook(); });
        return;
    }

    // The file is read once, now: the text that passed the check is the text that runs.
    const auto recipeFile = juce::File::getCurrentWorkingDirectory().getChildFile (currentRecipePath);
    const auto setup = makeRunSetup (RecipeReader::read (recipeParserListeners, recipeFile, false, false),
                                     recipeFile.getFileNameWithoutExtension(), recipeFile.getFullPathName());
    const auto& header = setup.reading.header;
    const auto& error = setup.reading.error;
    const bool spiceUnknown = setup.reading.spiceUnknown;

    // The maker's own keys are compared exactly, as the signature check does.
    const auto spice = header.getProperty ("spice", {}).toString();
    // Permission is 1 only for a non-empty spice found among the built-in keys. Every other recipe
    // runs with 0.
    const int permission = spice.isNotEmpty() && BuiltInKeys::get (recipeParserListeners).contains (spice) ? 1 : 0;

    // The checks go in order: spice, then core version, then read error. The first two only write
    // to the log and show no box.
    if (spiceUnknown)
    {
        app.writeToLog ("FAILED to load recipe spice");
        app.writeToLog ("unknown chef !");
        return;
    }

    if (! RecipeReader::checkCompatibility (header).coreVersionSupported)
    {
        app.writeToLog ("FAILED to load recipe");
        app.writeToLog ("core_version not supported");
        return;
    }

    if (error.isNotEmpty())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, JUCE_APPLICATION_NAME_STRING,
                                                "Failed to load recipe\n" + error);
        app.writeToLog ("FAILED to load recipe " + error);
        return;
    }

    auto* job = new CoreJS (setup.reading.text, setup.texts.folders, setup.texts.apps, setup.texts.gvar, permission,
                            isDebugMode(), functionName);

    // The online test may wait seconds for the network: the job makes it on its own
    // thread before the script starts, so the message thread never waits for it.
    job->onlineTest = onlineTest;

    if (header.getProperty ("type", {}).toString().equalsIgnoreCase ("installer"))
        job->isInstaller = true;

    app.writeToLog ("loaded recipe");

    // All registrations happen before addJob, so the job reaches the dialogs and the application
    // from its first step.
    views.toDialogs ([job] (DialogComponentListener& l) { l.setScriptJob (job); });
    jobs.add (job);
    ListenerArray::add<CoreJSListener> (jobListeners, job);
    ListenerArray::add<AppListener> (job->appListeners, &app);
    ListenerArray::add<AppListener> (job->natives.appListeners, &app);

    // A session whose pool was never started (tests, tools) gets its pool here.
    if (jobPool == nullptr)
        startPool();

    // With false, the pool does not delete the job when it ends. cleanUpJobs disposes of it later.
    jobPool->addJob (job, false);

    // A count of zero right after adding is logged, since it means the job did not stay in the
    // pool.
    if (jobPool->getNumJobs() == 0)
        app.writeToLog ("threadPool jobs = 0");
}

void RecipeSession::stopRecipe()
{
    // Asks each job in the pool, queued or running, to exit. The jobs must notice the request
    // themselves: nothing is stopped by force here.
    if (jobPool != nullptr)
        for (int i = 0; i < jobPool->getNumJobs(); ++i)
            if (auto* job = jobPool->getJob (i))
                job->signalJobShouldExit();

    // Any open script dialog is aborted as well.
    views.toDialogs ([] (DialogComponentListener& l) { l.abortDialog(); });
}

bool RecipeSession::isJobRunning() const
{
    // Only the first job is checked. With one worker thread, that is the job that can be running.
    if (jobPool != nullptr)
        if (auto* job = jobPool->getJob (0))
            return jobPool->isJobRunning (job);

    return false;
}

bool RecipeSession::isBusy() const
{
    // Counts queued jobs as well as running ones, so a job waiting its turn also makes the session
    // busy.
    return jobPool != nullptr && jobPool->getNumJobs() > 0;
}

void RecipeSession::cleanUpJobs (bool shuttingDown)
{
    if (jobs.isEmpty() || jobPool == nullptr)
        return;

    // The first callback clears the current recipe and asks the UI to select it again. The second
    // detaches one job from every dialog.
    JobCleanup cleanup { jobs, *jobPool, jobListeners, &app,
                         [this]
                         {
                             setRecipe ({});
                             views.toUi ([] (InterfaceUserListener& l) { l.reselectCurrentRecipe(); });
                         },
                         [this] (CoreJSListener* job)
                         {
                             views.toDialogs ([job] (DialogComponentListener& l) { l.removeScriptJob (job); });
                         } };
    cleanup.run (shuttingDown);
}

void RecipeSession::startPool()
{
    // One worker thread named "Pool" runs every script job. Its stack is large:
    // the regular-expression natives recurse once per character. Priority 6 of
    // the old 0-10 scale is nearest to normal.
    if (jobPool == nullptr)
        jobPool = std::make_unique<juce::ThreadPool> (1, poolStackBytes, juce::Thread::Priority::normal);
}

void RecipeSession::stopPool()
{
    // The jobs are cleaned up as for a shut-down before the pool is emptied.
    cleanUpJobs (true);

    // A job stuck in a call that never returns keeps its thread: it ends with
    // the process, since stopping a thread by force may abort the whole process.
    if (jobPool != nullptr && ! jobPool->removeAllJobs (true, 2000))
    {
        app.writeToLog ("a script job did not stop: left to end with the application");
        (void) jobPool.release();
    }
}

void RecipeSession::shutdown()
{
    // Stops the jobs first. reset then deletes a pool that emptied and does nothing for one that
    // was released.
    stopPool();
    jobPool.reset();
}
