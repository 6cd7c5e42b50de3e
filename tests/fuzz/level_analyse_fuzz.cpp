// libFuzzer target: levelFileAnalyse on mutated WAV, AIFF and FLAC bytes.
// The first byte picks the file's extension (and so the reader) and whether
// dialogue gating is on; the rest is the file. One level state serves every
// input, as one job's state serves every file a recipe analyses.

#include <cstddef>
#include <cstdint>

#include <juce_core/juce_core.h>

#include "level/LevelEngineState.h"
#include "level/LevelFileOperations.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static LevelEngineState state;
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("level_analyse_fuzz_" + juce::String (juce::Time::currentTimeMillis()));
        f.createDirectory();
        return f;
    }();

    if (size < 1)
        return 0;

    static const char* const extensions[] { ".wav", ".aiff", ".flac" };
    const auto file = folder.getChildFile (juce::String ("input") + extensions[data[0] % 3]);
    file.replaceWithData (data + 1, size - 1);

    auto* props = new juce::DynamicObject();
    props->setProperty ("DialogGate", (data[0] & 0x80) != 0);
    props->setProperty ("AdjustTargetType", (data[0] & 0x40) != 0 ? "TruePeakHP" : "LUFS");
    LevelEngine::levelFileAnalyse (state, file, juce::var (props));

    file.deleteFile();
    return 0;
}
