/*
 * Starts Xvfb as a child process on a display number it picks itself, creates the window-manager
 * atoms on it and points DISPLAY at it; the destructor ends the child, waits for it and restores
 * DISPLAY. start() hands Xvfb a pipe's write end through -displayfd and reads the number back up
 * to a newline, within a bound stretched by TestTime. freeze() stops or continues the same process
 * by signal. Xvfb's standard error goes to a temporary file that is deleted on destruction.
 */
#include "tests/support/OwnXServer.h"
#include "tests/support/TestTime.h"

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so Xvfb inherits this process's environment.
extern char** environ;

namespace
{
    // JUCE looks the window-manager atoms up without creating them, and a bare
    // server has none; with -noreset the server keeps them after this connection.
    bool createWindowManagerAtoms (const juce::String& display)
    {
        // libX11 is opened at run time and its three functions looked up by name; any one missing
        // makes start() fail.
        void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return false;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        using CloseDisplay = int (*) (void*);
        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
        auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
        void* connection = openDisplay != nullptr ? openDisplay (display.toRawUTF8()) : nullptr;
        if (connection == nullptr || internAtom == nullptr || closeDisplay == nullptr)
            return false;

        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            internAtom (connection, name, 0);
        closeDisplay (connection);   // a round trip: the atoms exist once it returns
        return true;
    }
}

OwnXServer::~OwnXServer()
{
    // Set only by a successful spawn.
    if (pid > 0)
    {
        ::kill (pid, SIGCONT);   // a frozen server could not end
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
    }
    // display is set only once start() succeeded, which is also when DISPLAY was changed.
    if (display.isNotEmpty())
    {
        if (hadDisplay)
            ::setenv ("DISPLAY", previousDisplay.toRawUTF8(), 1);
        else
            ::unsetenv ("DISPLAY");
    }
    log.deleteFile();
}

void OwnXServer::freeze (bool frozen)
{
    if (pid > 0)
        ::kill (pid, frozen ? SIGSTOP : SIGCONT);
}

bool OwnXServer::start (int width, int height)
{
    int fds[2];
    // A second start while a server lives is refused.
    if (pid > 0 || ::pipe (fds) != 0)
        return false;

    // With the defaults this is "1600x1000x24", a 24-bit screen.
    const auto size = juce::String (width) + "x" + juce::String (height) + "x24";
    juce::StringArray argv { "Xvfb", "-displayfd", juce::String (fds[1]), "-noreset", "-nolisten", "tcp", "-screen", "0", size };
    std::vector<char*> cArgs;
    // The pointers point into argv's strings, which outlive the spawn.
    for (auto& a : argv)
        cArgs.push_back (const_cast<char*> (a.toRawUTF8()));
    cArgs.push_back (nullptr);

    // Xvfb writes the display number it chose (a free one) to the pipe once it
    // listens; what it says about taken numbers goes to its log.
    log = juce::File::createTempFile ("xvfb.log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addclose (&actions, fds[0]);
    // The child's standard error is opened onto the log file, truncating it.
    posix_spawn_file_actions_addopen (&actions, 2, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool spawned = ::posix_spawnp (&pid, "Xvfb", &actions, nullptr, cArgs.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);
    // The pid is reset so the destructor and freeze() send no signals.
    if (! spawned)
        pid = -1;

    juce::String number;
    if (spawned)
    {
        pollfd p { fds[0], POLLIN, 0 };
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (60000);
        char c = 0;
        // Each poll waits at most a second, so the deadline is checked regularly; a poll error
        // ends the loop.
        while (juce::Time::getMillisecondCounter() < end && ::poll (&p, 1, 1000) >= 0)
        {
            // POLLHUP is included so a closed pipe reaches the read below, which then returns 0
            // and ends the loop.
            if ((p.revents & (POLLIN | POLLHUP)) == 0)
                continue;
            // Digits are read one byte at a time up to the newline: "7\n" gives display ":7".
            if (::read (fds[0], &c, 1) != 1 || c == '\n')
                break;
            number << c;
        }
    }
    ::close (fds[0]);

    // An empty number means Xvfb never reported one; serverLog() then tells why.
    if (number.trim().isEmpty() || ! createWindowManagerAtoms (":" + number.trim()))
        return false;

    display = ":" + number.trim();
    // The earlier value, or its absence, is kept so that the destructor can restore or unset
    // DISPLAY.
    const auto current = std::getenv ("DISPLAY");
    hadDisplay = current != nullptr;
    previousDisplay = hadDisplay ? juce::String (current) : juce::String();
    ::setenv ("DISPLAY", display.toRawUTF8(), 1);
    return true;
}
