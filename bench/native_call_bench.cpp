// Times 100,000 native calls made from a script through the prelude, the
// bridge and the dispatcher, against 100,000 calls of a plain script function
// in the same engine, and prints the ratio.
#include <cstdio>
#include <juce_core/juce_core.h>
#include "engine/CoreJS.h"

namespace
{
    constexpr int calls = 100000;

    double runMs (const juce::String& loopBody)
    {
        const auto script = "header={\n\"title\":\"bench\"\n};\n"
                            "function plain(i) { return i; }\n"
                            "function main()\n{\n    for (var i = 0; i < " + juce::String (calls) + "; ++i)\n        "
                            + loopBody + ";\n}\n";

        CoreJS job (script, "{}", "{}", "{\"flavour\":true}", 0, false, "main");
        const auto start = juce::Time::getMillisecondCounterHiRes();
        job.runJob();
        return juce::Time::getMillisecondCounterHiRes() - start;
    }
}

int main()
{
    const double plain = runMs ("plain(i)");

    struct Native { const char* label; const char* call; };
    for (auto n : { Native { "getCurrentEpoch (early in the table)", "getCurrentEpoch()" },
                    Native { "isCanceled (last but one in the table)", "isCanceled()" } })
    {
        const double native = runMs (n.call);
        std::printf ("%-40s %8.1f ms for %d calls; plain script function %8.1f ms; ratio %.2f\n",
                     n.label, native, calls, plain, native / plain);
    }

    return 0;
}
