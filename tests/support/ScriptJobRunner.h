#pragma once

#include <gtest/gtest.h>
#include "engine/CoreJS.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/support/JoinedThreadPool.h"
#include "tests/support/TestTime.h"

/** What a test run hands to the job besides the recipe text. */
struct ScriptRunOptions
{
    juce::String entry = "main";
    juce::String folders = "{}";
    juce::String apps = "{}";
    juce::String gvar = R"({"flavour":true})";
    int permission = 0;
    bool debugDialogs = false;
};

/**
    Runs real recipe texts as CoreJS jobs on a one-thread pool, the way the
    application does, with a RecordingAppListener in both of the job's
    AppListener arrays.
*/
class ScriptJobRunner
{
public:
    using Options = ScriptRunOptions;

    /** A recipe text: a header with a title, then the script. */
    static juce::String recipe (const juce::String& script, const juce::String& title = "Test Recipe")
    {
        return "header={\n\"title\":\"" + title + "\",\n\"chef\":\"tester\"\n};\n" + script;
    }

    std::unique_ptr<CoreJS> make (const juce::String& recipeText, const Options& o = {})
    {
        auto job = std::make_unique<CoreJS> (recipeText, o.folders, o.apps, o.gvar, o.permission,
                                             o.debugDialogs, o.entry);
        job->appListeners.add (&listener);
        job->natives.appListeners.add (&listener);
        return job;
    }

    /** Queues the job and waits until the pool has let go of it. */
    void run (CoreJS& job)
    {
        pool.addJob (&job, false);
        waitUntilDone (job);
    }

    void waitUntilDone (CoreJS& job)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (60000);

        while (pool.contains (&job) && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (2);

        ASSERT_FALSE (pool.contains (&job)) << "the job did not finish";
    }

    /** Runs a recipe and hands the finished job back (its engine keeps the script's globals). */
    std::unique_ptr<CoreJS> runRecipe (const juce::String& recipeText, const Options& o = {})
    {
        auto job = make (recipeText, o);
        run (*job);
        return job;
    }

    /** A global of a finished job's script, read as JSON text. */
    static juce::String global (CoreJS& job, const juce::String& expression)
    {
        return juce::JSON::toString (job.engine->evaluate (expression), true);
    }

    RecordingAppListener listener;
    JoinedThreadPool pool { 1, 64 * 1024 * 1024 };
};
