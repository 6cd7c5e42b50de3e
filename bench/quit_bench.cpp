// Times how long the application takes to end after a quit signal, against the
// bound of 12 s, in three situations, each started afresh and repeated:
//  - idle, SIGTERM;
//  - idle, SIGINT;
//  - the message thread stuck: the X server is stopped first, so the window
//    hangs in its next round trip and only the quit watchdog can end it.
// The application runs on an X server of the benchmark's own (Xvfb), with a
// HOME of its own. Prints the median and the highest time per situation and
// the highest as a ratio of the bound.
#include <algorithm>
#include <cstdio>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <juce_core/juce_core.h>

extern char** environ;

namespace
{
    constexpr int runs = 3;
    constexpr double boundMs = 12000.0;

    double now()    { return juce::Time::getMillisecondCounterHiRes(); }

    pid_t spawn (const juce::StringArray& args, const juce::StringArray& extraEnv, int stderrTo = -1)
    {
        std::vector<std::string> argStore, envStore;
        for (auto& a : args)
            argStore.push_back (a.toStdString());
        for (char** e = environ; *e != nullptr; ++e)
        {
            const juce::String entry (*e);
            const auto name = entry.upToFirstOccurrenceOf ("=", true, false);
            bool replaced = false;
            for (auto& x : extraEnv)
                replaced = replaced || x.startsWith (name);
            if (! replaced)
                envStore.emplace_back (*e);
        }
        for (auto& x : extraEnv)
            envStore.push_back (x.toStdString());

        std::vector<char*> argv, env;
        for (auto& a : argStore) argv.push_back (a.data());
        argv.push_back (nullptr);
        for (auto& e : envStore) env.push_back (e.data());
        env.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        if (stderrTo >= 0)
            posix_spawn_file_actions_adddup2 (&actions, stderrTo, 2);
        pid_t pid = -1;
        const bool ok = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), env.data()) == 0;
        posix_spawn_file_actions_destroy (&actions);
        return ok ? pid : -1;
    }

    struct Server
    {
        pid_t pid = -1;
        juce::String display;

        Server()
        {
            int fds[2];
            if (pipe (fds) != 0)
                return;
            const int quiet = open ("/dev/null", O_WRONLY);
            pid = spawn ({ "Xvfb", "-displayfd", juce::String (fds[1]), "-noreset", "-nolisten", "tcp",
                           "-screen", "0", "1280x800x24" }, {}, quiet);
            close (quiet);
            close (fds[1]);

            pollfd p { fds[0], POLLIN, 0 };
            char c = 0;
            while (pid > 0 && poll (&p, 1, 30000) > 0 && read (fds[0], &c, 1) == 1 && c != '\n')
                display << c;
            close (fds[0]);
            display = display.trim().isEmpty() ? juce::String() : ":" + display.trim();
        }

        ~Server()
        {
            if (pid > 0)
            {
                kill (pid, SIGCONT);
                kill (pid, SIGTERM);
                waitpid (pid, nullptr, 0);
            }
        }
    };

    // One start, quit as the situation says: milliseconds from the signal to the end, or -1.
    double timeQuit (const Server& server, const juce::File& app, int signal, bool stuck)
    {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("cuvantrel-quit", "", false);
        home.createDirectory();
        const auto log = home.getChildFile (".config/cuvantrel.app_data/log.txt");

        const auto pid = spawn ({ app.getFullPathName() },
                                { "HOME=" + home.getFullPathName(), "DISPLAY=" + server.display });
        if (pid <= 0)
            return -1;

        const auto startEnd = now() + 60000;
        while (now() < startEnd && ! log.loadFileAsString().contains (" ready"))
            juce::Thread::sleep (20);
        juce::Thread::sleep (1500);   // the first timer tick and the cookbook's slide are over

        if (stuck)
        {
            kill (server.pid, SIGSTOP);
            juce::Thread::sleep (1000);
        }

        const auto start = now();
        kill (pid, signal);
        int status = 0;
        double ms = -1;
        while (now() - start < 60000)
        {
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                ms = now() - start;
                break;
            }
            juce::Thread::sleep (2);
        }

        if (stuck)
            kill (server.pid, SIGCONT);
        if (ms < 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
        }
        home.deleteRecursively();
        return ms;
    }
}

int main (int argc, char** argv)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto app = argc > 1 ? juce::File (argv[1]) : self.getParentDirectory().getSiblingFile ("cuvantrel");
    if (! app.existsAsFile())
    {
        std::printf ("needs %s\n", app.getFullPathName().toRawUTF8());
        return 1;
    }

    Server server;
    if (server.display.isEmpty())
    {
        std::printf ("cannot start Xvfb\n");
        return 1;
    }

    struct Situation { const char* name; int signal; bool stuck; };
    const Situation situations[] = {
        { "idle, SIGTERM", SIGTERM, false },
        { "idle, SIGINT", SIGINT, false },
        { "message thread stuck, SIGTERM", SIGTERM, true },
    };

    std::printf ("from the quit signal to the end of the process, %d runs each, median / highest; bound %.0f ms\n",
                 runs, boundMs);
    for (auto& s : situations)
    {
        std::vector<double> times;
        int unended = 0;
        for (int r = 0; r < runs; ++r)
        {
            const auto ms = timeQuit (server, app, s.signal, s.stuck);
            if (ms < 0)
                ++unended;
            else
                times.push_back (ms);
        }

        if (times.empty())
        {
            std::printf ("  %-32s never ended within 60 s\n", s.name);
            continue;
        }
        std::sort (times.begin(), times.end());
        std::printf ("  %-32s %8.1f ms / %8.1f ms; highest / bound %.2f%s\n", s.name, times[times.size() / 2],
                     times.back(), times.back() / boundMs, unended > 0 ? " (some runs never ended)" : "");
    }
    return 0;
}
