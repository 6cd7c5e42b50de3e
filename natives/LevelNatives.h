#pragma once

#include "natives/NativeCall.h"

/**
    The two level natives: "levelFileAnalyse" (input path, settings) and
    "levelFileProcess" (input path, output path, settings). They normalise the
    paths and hand the work to the level engine with the job's LevelEngineState
    (Helpers::level). Both run synchronously on the thread that runs the calling
    script code, normally the job's "Pool" thread.
*/
namespace LevelNatives
{
    /** The measurements as a new object; false or undefined on failure (false with fewer than 2 arguments). */
    juce::var levelFileAnalyse (Helpers& helpers, const juce::var::NativeFunctionArgs& args);

    /** The settings object given (shared with the script, "error" added on failure); false on failure. */
    juce::var levelFileProcess (Helpers& helpers, const juce::var::NativeFunctionArgs& args);
}
