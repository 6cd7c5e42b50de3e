/*
 * Turns the current recipe into a script job for CuvantrelApplication. makeRunSetup pairs a recipe
 * reading with the folder, app and gvar texts of its run environment. runRecipeFunction reads the
 * file once and refuses unknown spices, unsupported core versions and read errors. It then builds
 * a CoreJS job, registers it with the dialogs, the job list and the listener arrays, and queues it
 * on a one-thread pool. cleanUpJobs passes the jobs to JobCleanup with callbacks that clear the
 * recipe and detach each job from the dialogs.
 */
#include "app/CuvantrelApplication.h"

#include "core/ListenerArray.h"
#include "core/platform/NetworkStatus.h"
#include "engine/BuiltInKeys.h"
#include "engine/CoreVersion.h"
#include "engine/JobCleanup.h"
#include "engine/RecipeReader.h"
#include "engine/RunEnvironment.h"

// Running a recipe's functions as script jobs, and cleaning the jobs up.

namespace
{
    // The menu bar's mirror of "debugModeOn", read at start-up before any command runs.
    bool isDebugModeOn (CuvantrelApplication& app)
    {
        return app.isDebugMode();
    }

    void showNoRecipeAlert()
    {
        // Shown as a blocking modal loop that ends when Okay or Return is pressed.
        juce::AlertWindow alert (JUCE_APPLICATION_NAME_STRING, "No recipe loaded, select one first from the cookbook",
                                 juce::MessageBoxIconType::WarningIcon);
        alert.addButton ("Okay", 1, juce::KeyPress (juce::KeyPress::returnKey));

        // Gives the alert's buttons keyboard focus so they can be reached from the keyboard.
        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->setWantsKeyboardFocus (true);

        alert.runModalLoop();
    }
}

CuvantrelApplication::RunSetup CuvantrelApplication::makeRunSetup (RecipeReader::Reading reading,
                                                                   const juce::String& recipeName,
                                                                   const juce::String& recipePath)
{
    RunEnvironment::Run run;
    run.recipeName = recipeName;
    run.recipePath = recipePath;
    run.debugMode = isDebugModeOn (*this);
    // flavour is true only when the recipe was read without error.
    run.flavour = reading.error.isEmpty();
    // Whole seconds since the epoch, with the milliseconds cut off.
    run.startEpoch = juce::Time::currentTimeMillis() / 1000;

    // The system facts are read from the cpuMegahertz member each time a setup is made.
    auto texts = RunEnvironment::build (juce::File (getDataFolderPath()), run,
                                        RunEnvironment::readSystemFacts (cpuMegahertz));
    return { std::move (reading), std::move (texts) };
}

void CuvantrelApplication::buildRunEnvironment (juce::String& error, juce::String& foldersJson, juce::String& appsJson,
                                                juce::String& gvarJson, const juce::String& recipeName,
                                                const juce::String& recipePath, const juce::String& recipeText,
                                                bool& spiceUnknown, juce::String& recipeId, juce::var& header)
{
    // Parses the given text instead of reading a file, with the same flags as runRecipeFunction.
    const auto setup = makeRunSetup (RecipeReader::parse (recipeParserListeners, recipeText, false, false),
                                     recipeName, recipePath);
    // The environment texts are built even when the reading failed, so callers must check error.
    setup.reading.writeTo (error, spiceUnknown, recipeId, header);
    foldersJson = setup.texts.folders;
    appsJson = setup.texts.apps;
    gvarJson = setup.texts.gvar;
}

void CuvantrelApplication::runRecipeFunction (const juce::String& functionName)
{
    // With no recipe chosen, the alert is shown and then the cookbook is opened to pick one.
    if (currentRecipePath.isEmpty())
    {
        showNoRecipeAlert();
        ListenerArray::call (uiListeners, [] (InterfaceUserListener& l) { l.showCookbook(); });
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
        writeToLog ("FAILED to load recipe spice");
        writeToLog ("unknown chef !");
        return;
    }

    // A positive result from compareVersionStrings against this program's coreVersion refuses the
    // run.
    if (compareVersionStrings (header.getProperty ("core_version", {}).toString(), coreVersion) > 0)
    {
        writeToLog ("FAILED to load recipe");
        writeToLog ("core_version not supported");
        return;
    }

    if (error.isNotEmpty())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, JUCE_APPLICATION_NAME_STRING,
                                                "Failed to load recipe\n" + error);
        writeToLog ("FAILED to load recipe " + error);
        return;
    }

    // The raw job is owned through jobs and the cleanup path, not by the pool.
    auto* job = new CoreJS (setup.reading.text, setup.texts.folders, setup.texts.apps, setup.texts.gvar, permission,
                            isDebugModeOn (*this), functionName);
    // The network is tested here, on the message thread, before the job is queued.
    job->natives.online = NetworkStatus::isOnline();

    if (header.getProperty ("type", {}).toString().equalsIgnoreCase ("installer"))
        job->isInstaller = true;

    writeToLog ("loaded recipe");

    // All registrations happen before addJob, so the job reaches the dialogs and the application
    // from its first step.
    ListenerArray::call (dialogListeners, [job] (DialogComponentListener& l) { l.setScriptJob (job); });
    jobs.add (job);
    ListenerArray::add<CoreJSListener> (jobListeners, job);
    ListenerArray::add<AppListener> (job->appListeners, this);
    ListenerArray::add<AppListener> (job->natives.appListeners, this);

    // An application object that was never initialised (tests, tools) gets its pool here.
    if (jobPool == nullptr)
        jobPool = std::make_unique<juce::ThreadPool> (1, poolStackBytes, juce::Thread::Priority::normal);

    // With false, the pool does not delete the job when it ends. JobCleanup disposes of it later.
    jobPool->addJob (job, false);

    // A count of zero right after adding is logged, since it means the job did not stay in the
    // pool.
    if (jobPool->getNumJobs() == 0)
        writeToLog ("threadPool jobs = 0");
}

// Nothing to do without jobs or without a pool to remove them from.
void CuvantrelApplication::cleanUpJobs (bool shuttingDown)
{
    if (jobs.isEmpty() || jobPool == nullptr)
        return;

    // The first callback clears the current recipe and asks the UI to select it again. The second
    // detaches one job from every dialog.
    JobCleanup cleanup { jobs, *jobPool, jobListeners, this,
                         [this]
                         {
                             setRecipe ({});
                             ListenerArray::call (uiListeners, [] (InterfaceUserListener& l) { l.reselectCurrentRecipe(); });
                         },
                         [this] (CoreJSListener* job)
                         {
                             ListenerArray::call (dialogListeners, [job] (DialogComponentListener& l) { l.removeScriptJob (job); });
                         } };
    cleanup.run (shuttingDown);
}
