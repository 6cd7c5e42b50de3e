// Times native calls made from a script through the prelude wrappers, the
// bridge and the dispatcher, against a plain script function and against a
// wrapper of the prelude's shape around one of the engine's own functions
// (Math.abs: the floor that shape allows), all in the same engine.
//
// Every case is a loop of 100,000 calls. The cases run interleaved, round
// after round, so that a loaded machine slows them alike; each round's empty
// loop is subtracted from that round's cases. Printed per case: the median
// over the rounds, the ratio of medians against the plain call and against
// the wrapper floor, and the spread (lowest and highest ratio of one round).
#include <algorithm>
#include <cstdio>
#include <vector>
#include <juce_core/juce_core.h>
#include "engine/CoreJS.h"

#include "bench/BenchStats.h"

namespace
{
    constexpr int calls = 100000;
    constexpr int rounds = 21;

    struct Case
    {
        const char* label;
        const char* call;
        std::vector<double> ms {};
    };

    using BenchStats::median;

    juce::String loopFunction (int index, const char* call)
    {
        return "function loop" + juce::String (index) + "()\n{\n    for (var i = 0; i < " + juce::String (calls)
               + "; ++i)\n        " + call + ";\n}\n";
    }
}

int main()
{
    std::vector<Case> cases {
        { "empty loop", "i" },
        { "plain script function", "plain(i)" },
        { "wrapper floor (Math.abs)", "shaped(i)" },
        { "echo (start of the table)", "echo(i)" },
        { "getCurrentEpoch (start)", "getCurrentEpoch()" },
        { "setGlobalVar (middle, gated)", "setGlobalVar(\"k\", i)" },
        { "getFiles (middle)", "getFiles()" },
        { "toHexString (end)", "toHexString(\"ab\", 1)" },
        { "isCanceled (end)", "isCanceled()" },
    };

    juce::String script = "header={\n\"title\":\"bench\"\n};\n"
                          "function plain(i) { return i; }\n"
                          "function shaped(i)\n{\n    if (callptr && apiptr)\n"
                          "        return Math.abs(callptr, apiptr, \"shaped\", i);\n}\n"
                          "function main() {}\n";
    for (size_t c = 0; c < cases.size(); ++c)
        script << loopFunction ((int) c, cases[c].call);

    // A signed recipe without debug dialogs: the gated native runs without asking.
    CoreJS job (script, "{}", "{}", "{\"flavour\":true}", 1, false, "main");
    job.runJob();

    if (job.engine == nullptr)
    {
        std::printf ("the script did not run\n");
        return 1;
    }

    for (int r = 0; r < rounds + 1; ++r)      // the first round only warms up
    {
        for (size_t c = 0; c < cases.size(); ++c)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto result = job.engine->evaluate ("loop" + juce::String ((int) c) + "()");
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
            juce::ignoreUnused (result);

            if (r > 0)
                cases[c].ms.push_back (elapsed);
        }
    }

    auto net = [&cases] (size_t c, int r) { return cases[c].ms[(size_t) r] - cases[0].ms[(size_t) r]; };
    auto netMedian = [&] (size_t c)
    {
        std::vector<double> v;
        for (int r = 0; r < rounds; ++r)
            v.push_back (net (c, r));
        return median (v);
    };

    const double plain = netMedian (1), floor = netMedian (2);
    std::printf ("%d calls per loop, %d interleaved rounds, empty loop (median %.1f ms) subtracted\n\n",
                 calls, rounds, median (cases[0].ms));
    std::printf ("%-30s %10s %10s %18s %10s\n", "case", "median ms", "vs plain", "spread vs plain", "vs floor");

    for (size_t c = 1; c < cases.size(); ++c)
    {
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r)
            ratios.push_back (net (c, r) / net (1, r));
        std::sort (ratios.begin(), ratios.end());

        const double m = netMedian (c);
        std::printf ("%-30s %10.1f %10.2f %8.2f - %-7.2f %10.2f\n", cases[c].label, m, m / plain,
                     ratios.front(), ratios.back(), m / floor);
    }

    std::vector<double> endToStart;
    for (int r = 0; r < rounds; ++r)
        endToStart.push_back (net (cases.size() - 1, r) / net (4, r));
    std::sort (endToStart.begin(), endToStart.end());
    std::printf ("\nend of the table against its start (isCanceled / getCurrentEpoch, per round): median %.2f (%.2f - %.2f)\n",
                 median (endToStart), endToStart.front(), endToStart.back());
    return 0;
}
