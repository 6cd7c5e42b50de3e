#pragma once

#include <functional>

#include "core/AppListener.h"
#include "app/AppViews.h"
#include "engine/CoreJS.h"
#include "engine/RecipePrompts.h"
#include "engine/RecipeReader.h"
#include "engine/RunEnvironment.h"

/**
    The recipe the user works with and the runs of its functions: selection
    and import of recipe files, the run environment, the one-thread job pool,
    the script jobs and their clean-up.

    It reaches the stores, the log and the data folder through the
    application's AppListener (which it also hands to the recipe reader and to
    every job), and the user interface through the application's views.
    Message thread, except isJobRunning and isBusy, which rely on the pool's
    own lock.
*/
class RecipeSession
{
public:
    RecipeSession (AppListener& app, const AppViews& views, int cpuMegahertz);
    ~RecipeSession();

    // Selection and import
    /** Makes the recipe the selected one; while a job runs or waits the selection
        stays (one log line, and a notice when a recipe was named). */
    void setRecipe (const juce::String& recipePath);
    juce::String getRecipePath() const                  { return currentRecipePath; }
    bool importRecipeFile (const juce::String& path);

    /** The selected recipe's palette colours (ARGB), from the recipe palette table. */
    const juce::Array<juce::uint32>& getPalette() const { return recipePalette; }

    /** The boxes and questions of selection and import (alert windows unless replaced). */
    void setPrompts (std::unique_ptr<RecipePrompts> prompts)   { recipePrompts = std::move (prompts); }

    // Running
    /** Checks the recipe text once more and builds the run's folders, apps and global
        variables texts. */
    void buildRunEnvironment (juce::String& error, juce::String& foldersJson, juce::String& appsJson,
                              juce::String& gvarJson, const juce::String& recipeName, const juce::String& recipePath,
                              const juce::String& recipeText, bool& spiceUnknown, juce::String& recipeId,
                              juce::var& header);

    /** What a run starts from: the recipe's reading (its verified text is what runs) and
        the run's folders, apps and global variables texts. */
    struct RunSetup
    {
        RecipeReader::Reading reading;
        RunEnvironment::Texts texts;
    };

    RunSetup makeRunSetup (RecipeReader::Reading reading, const juce::String& recipeName, const juce::String& recipePath);

    /** Starts a job for the function of the selected recipe. While a job runs or
        waits nothing starts: one log line, and the window's notice says why. */
    void runRecipeFunction (const juce::String& functionName);

    /** The notice for a run refused while a job runs. */
    static constexpr const char* runRefusedNote = "A recipe is running: start another when it ends";

    /** Asks every job to exit and ends a form a script waits on. */
    void stopRecipe();

    bool isJobRunning() const;
    bool isBusy() const;

    /** Deletes finished jobs, one per call; with all, asks every job to exit and
        removes every one, within a bound. */
    void cleanUpJobs (bool all);

    /** Makes the pool (one thread named "Pool"). */
    void startPool();

    /** Asks every job to exit and removes them all within a bound; a pool whose
        thread is stuck in a call is let go rather than stopped by force. */
    void stopPool();

    /** Removes every job and deletes the pool. */
    void shutdown();

    const juce::OwnedArray<CoreJS>& getJobs() const                 { return jobs; }
    const juce::Array<CoreJSListener*>& getJobListeners() const     { return jobListeners; }
    juce::ThreadPool* getJobPool() const noexcept                   { return jobPool.get(); }

    /** The listeners the recipe reader asks for the "spices" store: the application. */
    const juce::Array<AppListener*>& getParserListeners() const     { return recipeParserListeners; }

    /** The debug-dialog switch handed to runs; by default the setting "debugModeOn". */
    std::function<bool()> isDebugMode;

    /** Told the path of each selection (the menu bar enables "Delete recipe" from it). */
    std::function<void (const juce::String& recipePath)> onRecipeSelected;

    /** The online test each job makes on its own thread as it starts. */
    std::function<bool()> onlineTest;

    /** Stack of the "Pool" thread: deep enough for the regular-expression matcher. */
    static constexpr size_t poolStackBytes = 256 * 1024 * 1024;

private:
    RecipePrompts& prompts();

    AppListener& app;
    const AppViews& views;
    const int cpuMegahertz;

    juce::String currentRecipePath;
    juce::Array<juce::uint32> recipePalette;
    std::unique_ptr<RecipePrompts> recipePrompts;
    juce::Array<AppListener*> recipeParserListeners;

    std::unique_ptr<juce::ThreadPool> jobPool;
    juce::OwnedArray<CoreJS> jobs;                    // oldest first
    juce::Array<CoreJSListener*> jobListeners;

    JUCE_DECLARE_NON_COPYABLE (RecipeSession)
};
