/*
 * Tests JobCleanup, which prunes a list of owned script jobs in step with their pool and their
 * listener list. The fixture builds jobs through ScriptJobRunner and keeps them in jobs and
 * jobListeners. It hands both lists to a JobCleanup whose two callbacks count installer
 * reselections and record each listener it asks to forget. Each call of run (false) is one tick,
 * and run (true) is a shutdown. A job must leave the pool, by finishing or by being signalled,
 * before a tick may remove it.
 */
#include <gtest/gtest.h>
#include "engine/JobCleanup.h"
#include "tests/support/ScriptJobRunner.h"
#include "tests/support/TestTime.h"

namespace
{
    const char* quickScript = "function main() { echo(\"ran\"); }\n";
    const char* pollingScript = "function main() { echo(\"polling\"); while (! isCanceled()) sleepMs(5); }\n";

    struct Fixture
    {
        CoreJS* add (const juce::String& script, ScriptRunOptions o = {})
        {
            // The OwnedArray takes ownership of the released job; the application listener and the
            // job's entry in jobListeners mirror what cleanup later removes.
            auto* job = jobs.add (runner.make (ScriptJobRunner::recipe (script), o).release());
            job->appListeners.add (&application);
            jobListeners.add (job);
            return job;
        }

        void waitForLog (const juce::String& line)
        {
            // The deadline goes through TestTime::ms, and polling every 2 ms lets the wait end as
            // soon as the line appears.
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (10000);
            while (! runner.listener.logLines().contains (line) && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (2);
            // A failed ASSERT here only returns from this helper, so the calling test goes on
            // after a timeout.
            ASSERT_TRUE (runner.listener.logLines().contains (line));
        }

        ScriptJobRunner runner;
        RecordingAppListener application;
        juce::OwnedArray<CoreJS> jobs;
        juce::Array<CoreJSListener*> jobListeners;
        int installerCalls = 0;
        juce::Array<CoreJSListener*> forgotten;
        // Declared last, so it is built after, and destroyed before, the members it refers to.
        JobCleanup cleanup { jobs, runner.pool, jobListeners, &application,
                             [this] { ++installerCalls; },
                             [this] (CoreJSListener* l) { forgotten.add (l); } };
    };
}

TEST (JobCleanup, FinishedJobsLeaveOnePerTickOldestFirst)
{
    Fixture f;
    auto* older = f.add (quickScript);
    auto* newer = f.add (quickScript);
    f.runner.run (*older);
    f.runner.run (*newer);

    // One tick removes only the oldest finished job and passes its listener to the forget
    // callback.
    f.cleanup.run (false);
    ASSERT_EQ (f.jobs.size(), 1);
    EXPECT_EQ (f.jobs[0], newer);
    EXPECT_EQ (f.jobListeners, juce::Array<CoreJSListener*> ({ newer }));
    EXPECT_EQ (f.forgotten, juce::Array<CoreJSListener*> ({ older }));

    f.cleanup.run (false);
    EXPECT_EQ (f.jobs.size(), 0);
    EXPECT_TRUE (f.jobListeners.isEmpty());
}

// Regression: a job cancelled while still queued never starts; it used to
// count as "not started" for ever and block every job behind it.
TEST (JobCleanup, RunningAndQueuedJobsStayUntilTheyLeaveThePoolACancelledQueuedJobIsCleaned)
{
    Fixture f;
    auto* running = f.add (pollingScript);
    auto* queued = f.add ("function main() { echo(\"queued ran\"); }\n");
    f.runner.pool.addJob (running, false);
    f.runner.pool.addJob (queued, false);
    // Waiting for the first echo makes sure the oldest job is running before the tick.
    f.waitForLog ("polling");

    f.cleanup.run (false);
    EXPECT_EQ (f.jobs.size(), 2);   // the oldest is still running

    queued->signalJobShouldExit();
    running->signalJobShouldExit();
    f.runner.waitUntilDone (*running);
    f.runner.waitUntilDone (*queued);
    // Signalled while still queued, this job finishes without ever starting, yet it must still
    // leave on a later tick.
    EXPECT_FALSE (queued->hasJobStarted());

    // Ticks still go oldest first: the running job leaves, then the one that never started.
    f.cleanup.run (false);
    ASSERT_EQ (f.jobs.size(), 1);
    EXPECT_EQ (f.jobs[0], queued);
    f.cleanup.run (false);
    EXPECT_EQ (f.jobs.size(), 0);
    EXPECT_FALSE (f.runner.listener.logLines().contains ("queued ran"));
}

TEST (JobCleanup, AnInstallerThatEndsLastReselectsTheRecipe)
{
    struct Case { bool installer; bool another; int expectedCalls; };
    // Rows: a lone finished installer triggers one reselection, another listed job suppresses it,
    // and a non-installer never triggers it.
    for (auto c : { Case { true, false, 1 }, Case { true, true, 0 }, Case { false, false, 0 } })
    {
        Fixture f;
        auto* job = f.add (quickScript);
        job->isInstaller = c.installer;
        f.runner.run (*job);

        if (c.another)
            f.add (quickScript);

        f.cleanup.run (false);
        EXPECT_EQ (f.installerCalls, c.expectedCalls);
    }
}

TEST (JobCleanup, ShutdownStopsEveryJobIncludingOneThatNeverPolls)
{
    Fixture f;
    f.cleanup.stopAfterMs = 300;
    // This loop never calls isCanceled, so a signal alone does not end it; the test expects
    // shutdown to stop it anyway and to log a line containing Interrupted.
    auto* stubborn = f.add ("function main() { echo(\"stubborn\"); while (true) {} }\n");
    auto* polite = f.add (pollingScript);
    f.add (quickScript);   // still queued at shutdown
    f.runner.pool.addJob (stubborn, false);
    f.runner.pool.addJob (polite, false);
    f.runner.pool.addJob (f.jobs[2], false);
    f.waitForLog ("stubborn");

    f.cleanup.run (true);

    EXPECT_EQ (f.jobs.size(), 0);
    EXPECT_EQ (f.runner.pool.getNumJobs(), 0);
    // contains matches whole lines, so this checks that the queued quickScript job never echoed.
    EXPECT_FALSE (f.runner.listener.logLines().contains ("ran"));
    EXPECT_TRUE (f.runner.listener.logLines().joinIntoString ("\n").contains ("Interrupted"));
}
