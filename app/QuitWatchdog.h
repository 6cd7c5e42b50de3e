#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <juce_core/juce_core.h>

/**
    Ends the process a fixed time after a quit was asked for, whatever the
    message thread is doing. JUCE quits on the message thread; when that
    thread is stuck (a long script call, a blocking round trip to the X
    server), nothing else would end the process.

    A quit signal reaches the watchdog's thread through a pipe (the one thing
    a signal handler may safely do); a quit request taken on any thread arms it
    the same way. At the deadline the thread runs the final save (which must
    bound its own waits), writes "quit watchdog: the quit took too long, the
    process ends" and "close session" to the log with one plain write unless
    the session already closed, and calls _exit(0): exit() would
    run static destructors under a message thread that is still running.

    One per process, made by main before the application object and destroyed
    after JUCE's main returns, which stops the thread without firing.
*/
class QuitWatchdog
{
public:
   #if defined (__SANITIZE_THREAD__)
    // Under the thread sanitizer an orderly shut-down itself can take longer
    // than the release build's deadline; the watchdog is for a stuck thread.
    static constexpr int defaultGraceMs = 60000;
   #else
    static constexpr int defaultGraceMs = 10000;
   #endif

    explicit QuitWatchdog (int graceMs = defaultGraceMs);
    ~QuitWatchdog();

    /** The live watchdog, or null. */
    static QuitWatchdog* getInstance() noexcept;

    /** Starts the countdown; async-signal-safe, so a signal handler may call it.
        Later calls keep the first deadline. Does nothing without a watchdog. */
    static void arm() noexcept;

    /** The file "close session" is appended to when the watchdog ends the process. */
    void setLogFile (const juce::File& logFile);

    /** Work done on the watchdog's thread just before it ends the process;
        an empty function removes it. Removing waits while it runs. */
    void setFinalSave (std::function<void()> save);

    /** The session's "close session" line was written: the watchdog writes no second one. */
    void sessionClosed() noexcept           { closed = true; }

    bool isArmed() const noexcept           { return armed; }

private:
    void run();
    [[noreturn]] void fire();

    const int graceMs;
    int readFd = -1, writeFd = -1;
    std::atomic<bool> armed { false }, closed { false };
    std::timed_mutex hooksLock;               // the log path and the final save
    std::string logPath;
    std::function<void()> finalSave;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (QuitWatchdog)
};
