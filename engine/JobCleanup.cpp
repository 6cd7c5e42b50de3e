#include "engine/JobCleanup.h"
#include "core/ListenerArray.h"

void JobCleanup::run (bool shuttingDown)
{
    const int count = shuttingDown ? jobs.size() : juce::jmin (1, jobs.size());
    juce::Array<CoreJS*> finished, abandoned;

    // Every job hears the exit request first, so that no queued job starts
    // while an earlier one is being waited for.
    if (shuttingDown)
        for (auto* job : jobs)
            job->signalJobShouldExit();

    for (int i = 0; i < count; ++i)
    {
        auto* job = jobs[i];

        if (pool.contains (job))
        {
            // queued or running
            if (! shuttingDown)
                continue;

            if (! waitForExit (*job))
            {
                // Still running after every request: deleting it would pull
                // the engine from under its thread, so it is let go instead.
                detach (*job);
                abandoned.add (job);
                continue;
            }
        }
        else if (job->isInstaller && i == jobs.size() - 1 && installerFinished != nullptr)
        {
            installerFinished();
        }

        detach (*job);
        pool.removeJob (job, false, 1000);
        finished.add (job);
    }

    for (auto* job : abandoned)
        jobs.removeObject (job, false);

    for (int i = finished.size(); --i >= 0;)
        jobs.removeObject (finished[i], true);
}

bool JobCleanup::waitForExit (CoreJS& job)
{
    job.signalJobShouldExit();
    const auto start = juce::Time::getMillisecondCounter();

    // A queued job never starts once asked to exit; take it out of the queue.
    if (! job.isRunning())
        pool.removeJob (&job, false, 1000);

    while (job.isRunning())
    {
        const auto waited = (int) (juce::Time::getMillisecondCounter() - start);

        if (waited >= giveUpAfterMs)
            return false;

        if (waited >= stopAfterMs)
            job.stopScript();

        juce::Thread::sleep (100);
    }

    return true;
}

void JobCleanup::detach (CoreJS& job)
{
    ListenerArray::remove<CoreJSListener> (jobListeners, &job);
    ListenerArray::remove (job.appListeners, application);

    if (forgetFormJob != nullptr)
        forgetFormJob (&job);
}
