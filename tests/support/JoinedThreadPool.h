#pragma once

#include <juce_core/juce_core.h>

/**
    A juce::ThreadPool that, when it goes, waits for its jobs without a limit
    (asking running ones to stop) and lets each of its threads end by itself
    before the pool's own destructor stops them. That destructor stops a thread
    which does not end within half a second by force, and a forced stop may
    abort the whole test process. A job that never ends when asked holds the
    test until the test runner's own time-out. Destroyed on the thread that
    made it, never on one of its own threads.
*/
class JoinedThreadPool : public juce::ThreadPool
{
public:
    using juce::ThreadPool::ThreadPool;

    ~JoinedThreadPool()
    {
        removeAllJobs (true, -1);

        // One job per thread tells the thread it runs on to end after it; each
        // thread runs at most one, since it ends straight after.
        struct Retired
        {
            juce::CriticalSection lock;
            juce::Array<juce::Thread*> threads;
            juce::WaitableEvent oneMore;
        } retired;

        struct RetireJob : public juce::ThreadPoolJob
        {
            explicit RetireJob (Retired& r) : juce::ThreadPoolJob ("retire"), retired (r) {}
            JobStatus runJob() override
            {
                auto* thread = juce::Thread::getCurrentThread();
                thread->signalThreadShouldExit();
                const juce::ScopedLock sl (retired.lock);
                retired.threads.add (thread);
                retired.oneMore.signal();
                return jobHasFinished;
            }
            Retired& retired;
        };

        const int count = getNumThreads();
        for (int i = 0; i < count; ++i)
            addJob (new RetireJob (retired), true);

        for (;;)
        {
            {
                const juce::ScopedLock sl (retired.lock);
                if (retired.threads.size() >= count)
                    break;
            }
            retired.oneMore.wait (-1);
        }

        for (auto* thread : retired.threads)
            thread->waitForThreadToExit (-1);
    }
};
