#pragma once

#include <functional>
#include "engine/CoreJS.h"

/**
    Removes script jobs from the application: finished jobs one at a time, the
    oldest first (the application timer's tick), or every job at shutdown, after
    asking the running one to exit. A job counts as finished once the pool no
    longer holds it, which covers a job cancelled while it was still queued.

    Runs on the message thread.
*/
struct JobCleanup
{
    juce::OwnedArray<CoreJS>& jobs;
    juce::ThreadPool& pool;
    juce::Array<CoreJSListener*>& jobListeners;
    AppListener* application = nullptr;

    /** Called when an installer's job was the last one: clears the recipe selection and selects it again. */
    std::function<void()> installerFinished;

    /** Removes a job from the form dialog's list of job listeners. */
    std::function<void (CoreJSListener*)> forgetFormJob;

    /** Shutdown: a job still running this long after the exit request gets the engine's stop request. */
    int stopAfterMs = 5000;

    /** Shutdown: a job still running this long after the exit request is let go without being deleted;
        with the pool's last wait, quitting takes at most about 12 s. */
    int giveUpAfterMs = 10000;

    void run (bool shuttingDown);

private:
    bool waitForExit (CoreJS& job);
    void detach (CoreJS& job);
};
