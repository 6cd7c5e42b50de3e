// Starts the application and an empty JUCE application (built only for this
// benchmark) one after the other, again and again, on the display of the run
// (an Xvfb), and times each from its start until its first top-level window
// is mapped. Prints the medians with the lowest and highest run, and the
// application's lead over the empty one (aim: under 15 ms). Then, for the
// application alone, the time from the mapping until it is ready: its first
// timer tick done and its window painted, which the window marks with the
// property _CUVANTREL_READY (aim: under 50 ms). Each run's ratios against the
// empty application's start of the same round are printed with their median
// and spread, and the machine's load at the start and the end.
//
// Both run with HOME set to one folder of the benchmark's own, warmed by a
// first run that is not counted (the first start of the application creates
// its data folder and installs its recipes). Between runs each process is
// ended with SIGTERM and waited for, as the application allows one instance.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <X11/Xlib.h>
#include <juce_core/juce_core.h>

#include "bench/BenchStats.h"

extern char** environ;

namespace
{
    constexpr int runs = 9;

    double now()    { return juce::Time::getMillisecondCounterHiRes(); }

    struct DisplayWatch
    {
        DisplayWatch() : display (XOpenDisplay (nullptr))
        {
            if (display != nullptr)
                XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
        }
        ~DisplayWatch()       { if (display != nullptr) XCloseDisplay (display); }

        void drain()
        {
            while (XPending (display) > 0)
            {
                XEvent e;
                XNextEvent (display, &e);
            }
        }

        // Waits for a window of the root to be mapped; false after timeoutMs.
        bool waitForMap (double timeoutMs)
        {
            const auto end = now() + timeoutMs;
            while (now() < end)
            {
                while (XPending (display) > 0)
                {
                    XEvent e;
                    XNextEvent (display, &e);
                    if (e.type == MapNotify && ! e.xmap.override_redirect)
                    {
                        mapped = e.xmap.window;
                        return true;
                    }
                }
                juce::Thread::sleep (0);
            }
            return false;
        }

        // Waits until a window carries the ready mark; false after timeoutMs. The
        // mark may land on a window mapped after the first one (a window whose
        // native window is made again), so every window mapped meanwhile is watched.
        bool waitForReady (double timeoutMs)
        {
            const auto ready = XInternAtom (display, "_CUVANTREL_READY", False);

            auto watchAndCheck = [&] (::Window w)
            {
                XSelectInput (display, w, PropertyChangeMask);
                Atom type = None;
                int format = 0;
                unsigned long count = 0, left = 0;
                unsigned char* data = nullptr;
                const bool has = XGetWindowProperty (display, w, ready, 0, 1, False, AnyPropertyType,
                                                     &type, &format, &count, &left, &data) == Success && type != None;
                if (data != nullptr)
                    XFree (data);
                return has;
            };

            if (watchAndCheck (mapped))   // set before the watch began
                return true;

            const auto end = now() + timeoutMs;
            while (now() < end)
            {
                while (XPending (display) > 0)
                {
                    XEvent e;
                    XNextEvent (display, &e);
                    if (e.type == MapNotify && e.xmap.event == DefaultRootWindow (display) && watchAndCheck (e.xmap.window))
                        return true;
                    if (e.type == PropertyNotify && e.xproperty.atom == ready)
                        return true;
                }
                juce::Thread::sleep (0);
            }
            return false;
        }

        ::Window mapped = 0;

        ::Display* display;
    };

    std::vector<char*> environmentWithHome (std::vector<std::string>& storage, const juce::File& home)
    {
        for (char** e = environ; *e != nullptr; ++e)
            if (juce::String (*e).upToFirstOccurrenceOf ("=", false, false) != "HOME")
                storage.emplace_back (*e);
        storage.emplace_back (("HOME=" + home.getFullPathName()).toStdString());

        std::vector<char*> env;
        for (auto& s : storage)
            env.push_back (s.data());
        env.push_back (nullptr);
        return env;
    }

    // One start: milliseconds until the window was mapped, or -1; with readyMs,
    // also the milliseconds from the mapping until the window was marked ready (-1: never).
    double timeStart (DisplayWatch& x, const juce::File& binary, const juce::File& home, double* readyMs = nullptr)
    {
        std::vector<std::string> storage;
        auto env = environmentWithHome (storage, home);
        const auto path = binary.getFullPathName().toStdString();
        char* argv[] = { const_cast<char*> (path.c_str()), nullptr };

        x.drain();
        const auto start = now();
        pid_t pid = -1;
        if (posix_spawn (&pid, path.c_str(), nullptr, nullptr, argv, env.data()) != 0)
            return -1;

        const bool mapped = x.waitForMap (20000);
        const auto elapsed = now() - start;

        if (readyMs != nullptr)
            *readyMs = mapped && x.waitForReady (20000) ? now() - start - elapsed : -1;

        juce::Thread::sleep (100);   // let it finish starting before it is asked to end
        kill (pid, SIGTERM);
        int status = 0;
        const auto end = now() + 20000;
        while (waitpid (pid, &status, WNOHANG) == 0)
        {
            if (now() > end)
            {
                kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
                break;
            }
            juce::Thread::sleep (5);
        }

        return mapped ? elapsed : -1;
    }

}

int main (int argc, char** argv)
{
    const auto loadAtStart = BenchStats::loadAverage();
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto app = argc > 1 ? juce::File (argv[1]) : self.getParentDirectory().getSiblingFile ("cuvantrel");
    const auto empty = argc > 2 ? juce::File (argv[2]) : self.getSiblingFile ("empty_juce_app");

    if (! app.existsAsFile() || ! empty.existsAsFile())
    {
        std::printf ("needs %s and %s\n", app.getFullPathName().toRawUTF8(), empty.getFullPathName().toRawUTF8());
        return 1;
    }

    DisplayWatch x;
    if (x.display == nullptr)
    {
        std::printf ("no display: run it under xvfb-run\n");
        return 1;
    }

    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("cuvantrel-startup", "", false);
    home.createDirectory();

    timeStart (x, app, home);       // warm-up: data folder and recipes
    timeStart (x, empty, home);

    BenchStats::Series appMs, emptyMs, leadMs, readyMs, emptyWhenReady;
    for (int r = 0; r < runs; ++r)
    {
        const auto e = timeStart (x, empty, home);
        double ready = -1;
        const auto a = timeStart (x, app, home, &ready);
        if (a < 0 || e < 0)
        {
            std::printf ("run %d: a window was not mapped\n", r);
            continue;
        }
        appMs.values.push_back (a);
        emptyMs.values.push_back (e);
        leadMs.values.push_back (a - e);
        if (ready >= 0)
        {
            readyMs.values.push_back (ready);
            emptyWhenReady.values.push_back (e);
        }
        else
            std::printf ("run %d: the application never marked its window ready\n", r);
    }

    home.deleteRecursively();

    if (appMs.values.empty())
        return 1;

    std::printf ("start until the window is mapped, %d interleaved runs, medians (lowest - highest)\n", (int) appMs.values.size());
    std::printf ("  empty JUCE application %7.1f ms (%.1f - %.1f)\n", emptyMs.median(), emptyMs.lowest(), emptyMs.highest());
    std::printf ("  cuvantrel              %7.1f ms (%.1f - %.1f)\n", appMs.median(), appMs.lowest(), appMs.highest());
    std::printf ("  difference per run     %7.1f ms (%.1f - %.1f); aim under 15 ms\n",
                 leadMs.median(), leadMs.lowest(), leadMs.highest());
    const auto ratio = BenchStats::ratios (appMs, emptyMs);
    std::printf ("  ratio per run          %7.2f    (%.2f - %.2f); cuvantrel / empty JUCE application\n",
                 ratio.median(), ratio.lowest(), ratio.highest());
    if (! readyMs.values.empty())
    {
        const auto readyRatio = BenchStats::ratios (readyMs, emptyWhenReady);
        std::printf ("  ready after mapping    %7.1f ms (%.1f - %.1f); aim under 50 ms\n",
                     readyMs.median(), readyMs.lowest(), readyMs.highest());
        std::printf ("  ratio per run          %7.2f    (%.2f - %.2f); ready after mapping / empty application's start\n",
                     readyRatio.median(), readyRatio.lowest(), readyRatio.highest());
    }
    BenchStats::printLoad (loadAtStart);
    return 0;
}
