#include "natives/LevelNatives.h"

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
}

juce::var levelFileAnalyse (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    if (helpers.level == nullptr)
        return false;

    return LevelEngine::levelFileAnalyse (*helpers.level, scriptPath (NativeArgs::text (args, 1)),
                                          NativeArgs::get (args, 2));
}

juce::var levelFileProcess (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    if (helpers.level == nullptr)
        return false;

    return LevelEngine::levelFileProcess (*helpers.level, scriptPath (NativeArgs::text (args, 1)),
                                          scriptPath (NativeArgs::text (args, 2)), NativeArgs::get (args, 3));
}
}
