/*
 * Starts desktop helper programs with posix_spawnp and an argument vector, never through a shell.
 * start leaves the child to a detached reaper thread. run polls waitpid every 10 ms until the
 * child ends or its time-out passes, then hands a child that is still running to a reaper as well.
 * openDocument and revealFileReporting build on these, and getInstance returns a test replacement
 * when one is set, otherwise a static real instance.
 */
#include "core/platform/SystemOpener.h"
#include "core/platform/SpawnArguments.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    // Atomic because getInstance may read it on any thread; it does not own the object it points
    // to.
    std::atomic<SystemOpener*> replacement { nullptr };

    // Starts the program with an argument vector; -1 when it could not be started.
    pid_t spawn (const juce::String& program, const juce::StringArray& arguments)
    {
        if (program.isEmpty())
            return -1;

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init (&actions);
        posix_spawnattr_init (&attributes);

        // The child reads stdin from /dev/null and inherits no descriptor above 2, while stdout
        // and stderr remain this process's.
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addclosefrom_np (&actions, 3);

        // POSIX_SPAWN_SETSID puts the child in a new session and process group, so signals sent to
        // this program's group do not reach it.
        SpawnArguments::resetSignals (attributes, POSIX_SPAWN_SETSID);

        SpawnArguments argv (program, arguments);
        pid_t pid = -1;
        // posix_spawnp searches PATH when the name has no '/'. Failure is reported through its
        // return code, not through errno.
        const int rc = ::posix_spawnp (&pid, argv.program(), &actions, &attributes, argv.data(), environ);

        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
        return rc == 0 ? pid : -1;
    }

    // waitpid in a detached thread collects the exit status so the child does not remain a zombie,
    // retrying while interrupted.
    void reapLater (pid_t pid)
    {
        std::thread ([pid]
        {
            int status = 0;
            while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    }
}

bool SystemOpener::start (const juce::String& program, const juce::StringArray& arguments)
{
    const pid_t pid = spawn (program, arguments);
    if (pid < 0)
        return false;

    reapLater (pid);
    return true;
}

bool SystemOpener::run (const juce::String& program, const juce::StringArray& arguments, int timeoutMs)
{
    const pid_t pid = spawn (program, arguments);
    if (pid < 0)
        return false;

    // The end time is taken from the millisecond counter. A timeout of 0 or below still allows one
    // check of waitpid before giving up.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (;;)
    {
        int status = 0;
        const pid_t r = ::waitpid (pid, &status, WNOHANG);

        // True only for a normal exit with status 0; a child ended by a signal gives false.
        if (r == pid)
            return WIFEXITED (status) && WEXITSTATUS (status) == 0;

        if (r < 0 && errno != EINTR)
            return false;

        // On time-out the child is left running and a reaper thread waits for it.
        if (juce::Time::getMillisecondCounter() >= end)
        {
            reapLater (pid);
            return false;
        }

        juce::Thread::sleep (10);
    }
}

bool SystemOpener::openDocument (const juce::String& pathOrAddress)
{
    // xdg-open takes a leading "-" as an option.
    if (pathOrAddress.isEmpty() || pathOrAddress.startsWithChar ('-'))
        return false;

    return start ("xdg-open", { pathOrAddress });
}

bool SystemOpener::revealFile (const juce::File& file)
{
    return revealFileReporting (file) != Reveal::failed;
}

SystemOpener::Reveal SystemOpener::revealFileReporting (const juce::File& file)
{
    // Asks the file manager over D-Bus to show the file, allowing dbus-send 4 s against its 3 s
    // reply time-out. Any failure falls back to opening the parent folder.
    const bool shown = run ("dbus-send", { "--session", "--print-reply", "--reply-timeout=3000",
                                           "--dest=org.freedesktop.FileManager1", "--type=method_call",
                                           "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                                           "array:string:" + fileUri (file), "string:" },
                            4000);

    if (shown)
        return Reveal::shown;

    return openDocument (file.getParentDirectory().getFullPathName()) ? Reveal::handedOver : Reveal::failed;
}

juce::String SystemOpener::fileUri (const juce::File& file)
{
    // Commas too are encoded: dbus-send separates array items with them.
    const auto path = file.getFullPathName().toStdString();
    const char* hex = "0123456789ABCDEF";
    juce::String uri ("file://");

    for (const char ch : path)
    {
        const auto c = (unsigned char) ch;
        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 128)
            uri += (char) c;
        else if (c == '-' || c == '.' || c == '_' || c == '~' || c == '/')
            uri += (char) c;
        else
            uri << "%" << juce::String::charToString ((juce::juce_wchar) hex[c >> 4])
                << juce::String::charToString ((juce::juce_wchar) hex[c & 15]);
    }

    return uri;
}

SystemOpener& SystemOpener::getInstance()
{
    // The real instance is made on the first call. A replacement set later takes over from the
    // next call.
    static SystemOpener real;
    auto* r = replacement.load();
    return r != nullptr ? *r : real;
}

void SystemOpener::setInstance (SystemOpener* r)
{
    replacement = r;
}
