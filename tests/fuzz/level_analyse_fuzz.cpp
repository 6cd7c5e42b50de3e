// libFuzzer target: levelFileAnalyse on mutated WAV, AIFF and FLAC bytes.
// The first byte picks the file's extension (and so the reader) and whether
// dialogue gating is on; the rest is the file. One level state serves every
// input, as one job's state serves every file a recipe analyses.
//
// A few kilobytes of FLAC can rightly hold an hour of audio, which takes the
// instrumented meter far longer than the fuzzer's per-input limit; inputs
// that would decode to more than a few million samples are left out, so a
// timeout here always means the engine hangs, not that it measured honestly.

#include <cstddef>
#include <cstdint>

#include <juce_audio_formats/juce_audio_formats.h>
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

    {
        constexpr juce::int64 sampleBudget = 4 * 1024 * 1024;
        std::unique_ptr<juce::AudioFormatReader> reader (state.formatManager.createReaderFor (file));
        if (reader != nullptr
            && LevelEngine::plausibleLength (*reader) * (juce::int64) reader->numChannels > sampleBudget)
        {
            file.deleteFile();
            return 0;
        }
    }

    auto* props = new juce::DynamicObject();
    props->setProperty ("DialogGate", (data[0] & 0x80) != 0);
    props->setProperty ("AdjustTargetType", (data[0] & 0x40) != 0 ? "TruePeakHP" : "LUFS");
    LevelEngine::levelFileAnalyse (state, file, juce::var (props));

    file.deleteFile();
    return 0;
}
