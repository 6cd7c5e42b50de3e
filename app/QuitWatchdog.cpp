/*
 * Runs a thread that, once armed, ends the process with _exit(0) if the process is still running a
 * grace period later, first calling the final save hook and appending a line to the log. Arm and
 * stop travel as single bytes through a non-blocking pipe, so arming needs only a write and can be
 * done from a signal handler. The hooks are guarded by a timed mutex shared with their setters.
 * _exit skips static destructors and atexit handlers.
 */
#include "app/QuitWatchdog.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
    // These are published after the thread starts and cleared first in the destructor, so arm on a
    // missing or dying watchdog writes nothing.
    std::atomic<QuitWatchdog*> liveWatchdog { nullptr };
    std::atomic<int> liveWriteFd { -1 };

    constexpr char armByte = 'q', stopByte = 's';

    void writeByte (int fd, char byte) noexcept
    {
        if (fd < 0)
            return;

        const int savedErrno = errno;   // a signal handler must leave errno as it found it
        while (::write (fd, &byte, 1) < 0 && errno == EINTR) {}
        errno = savedErrno;
    }
}

QuitWatchdog::QuitWatchdog (int grace) : graceMs (grace)
{
    int fds[2];
    // Without a pipe no thread starts and liveWriteFd stays -1, so arm has nothing to write to and
    // a quit is never cut short.
    if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readFd = fds[0];
    writeFd = fds[1];
    thread = std::thread ([this] { run(); });

    liveWatchdog = this;
    liveWriteFd = writeFd;
}

QuitWatchdog::~QuitWatchdog()
{
    liveWriteFd = -1;
    liveWatchdog = nullptr;

    if (thread.joinable())
    {
        writeByte (writeFd, stopByte);
        thread.join();
    }

    if (readFd >= 0)  ::close (readFd);
    if (writeFd >= 0) ::close (writeFd);
}

QuitWatchdog* QuitWatchdog::getInstance() noexcept
{
    return liveWatchdog.load();
}

void QuitWatchdog::arm() noexcept
{
    writeByte (liveWriteFd.load(), armByte);
}

void QuitWatchdog::setLogFile (const juce::File& logFile)
{
    const std::lock_guard<std::timed_mutex> lock (hooksLock);
    logPath = logFile.getFullPathName().toStdString();
}

void QuitWatchdog::setFinalSave (std::function<void()> save)
{
    const std::lock_guard<std::timed_mutex> lock (hooksLock);
    finalSave = std::move (save);
}

void QuitWatchdog::run()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline;

    for (;;)
    {
        int timeoutMs = -1;
        if (armed)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
            // fire never returns, because it ends the process with _exit.
            if (left <= 0)
                fire();
            // With graceMs 3000 and the watchdog armed just now, poll waits up to 3000 ms; the
            // timeout returns 0, and the loop comes back with left at or below zero and fires.
            timeoutMs = (int) left;
        }

        pollfd p { readFd, POLLIN, 0 };
        if (::poll (&p, 1, timeoutMs) <= 0)
            continue;

        char bytes[64];
        const auto n = ::read (readFd, bytes, sizeof (bytes));
        for (ssize_t i = 0; i < n; ++i)
        {
            if (bytes[i] == stopByte)
                return;

            // A second arm does not push the deadline back, and a stop byte ends the thread even
            // after arming.
            if (bytes[i] == armByte && ! armed)
            {
                deadline = Clock::now() + std::chrono::milliseconds (graceMs);
                armed = true;
            }
        }
    }
}

void QuitWatchdog::fire()
{
    // Held until the process ends: the application cannot take its hooks away meanwhile.
    // A holder that does not let go within a second is skipped.
    const bool haveHooks = hooksLock.try_lock_for (std::chrono::seconds (1));

    if (haveHooks && finalSave != nullptr)
        finalSave();

    if (haveHooks && ! closed && ! logPath.empty())
    {
        const int fd = ::open (logPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0)
        {
            // The line is written without its terminating null, hence sizeof minus one.
            static const char line[] = "quit watchdog: the quit took too long, the process ends\r\nclose session\r\n";
            (void) ! ::write (fd, line, sizeof (line) - 1);
            ::close (fd);
        }
    }

    ::_exit (0);
}
