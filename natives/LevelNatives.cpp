#include "natives/LevelNatives.h"

#include <sys/stat.h>

#include "level/AudioTags.h"
#include "level/LevelEngineState.h"
#include "level/LevelFileOperations.h"

namespace LevelNatives
{
namespace
{
    // A script's path: backslashes and doubled separators normalised; a relative
    // path is taken from the working folder, as juce::File would.
    juce::File scriptPath (const juce::String& text)
    {
        const auto path = LevelEngine::normalisePath (text);
        if (path.isEmpty())
            return {};
        return juce::File::isAbsolutePath (path) ? juce::File (path)
                                                 : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    // A FIFO or device is no audio file: reading or writing it may block for ever.
    bool isNeitherFifoNorDevice (const juce::File& f)
    {
        struct stat info;
        return ::stat (f.getFullPathName().toRawUTF8(), &info) != 0 || S_ISREG (info.st_mode) || S_ISDIR (info.st_mode);
    }

    // The engine asks between blocks whether the job wants to end; the question
    // reaches this call's helpers only while the call runs.
    struct StopQuestion
    {
        LevelEngineState& state;

        StopQuestion (LevelEngineState& s, Helpers& helpers) : state (s)
        {
            state.shouldStop = [&helpers] { return helpers.exitRequested(); };
        }

        ~StopQuestion()  { state.shouldStop = nullptr; }
    };
}

juce::var levelFileAnalyse (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto in = scriptPath (NativeArgs::text (args, 1));

    if (helpers.level == nullptr || ! isNeitherFifoNorDevice (in))
        return false;

    // A recipe that hands a file's tags to another program asks first whether
    // the engine's copies would leave them out.
    const auto props = NativeArgs::get (args, 2);
    if ((bool) props.getProperty ("TagsOnly", false))
    {
        if (! in.existsAsFile())
            return false;
        auto* answer = new juce::DynamicObject();
        answer->setProperty ("Input_Tags", AudioTags::fitsUnderCap (in) ? "kept" : "left out");
        return juce::var (answer);
    }

    const StopQuestion stop (*helpers.level, helpers);
    return LevelEngine::levelFileAnalyse (*helpers.level, in, props);
}

juce::var levelFileProcess (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto in = scriptPath (NativeArgs::text (args, 1));
    const auto out = scriptPath (NativeArgs::text (args, 2));

    if (helpers.level == nullptr
         || ! isNeitherFifoNorDevice (in) || ! isNeitherFifoNorDevice (out))
        return false;

    const StopQuestion stop (*helpers.level, helpers);
    return LevelEngine::levelFileProcess (*helpers.level, in, out, NativeArgs::get (args, 3));
}
}
