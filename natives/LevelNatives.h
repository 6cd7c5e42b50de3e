#pragma once

#include "natives/NativeCall.h"

/**
    The two level natives: "levelFileAnalyse" (input path, settings) and
    "levelFileProcess" (input path, output path, settings). They normalise the
    paths and hand the work to the level engine with the job's LevelEngineState
    (Helpers::level). Both run synchronously on the thread that runs the calling
    script code, normally the job's "Pool" thread, and ask the job between
    blocks whether it wants to end.
*/
namespace LevelNatives
{
    /** The measurements as a new object; false on failure (also with fewer than 2 arguments), an object
        with "error" for a file no format reads ("cannot read this format") or a cancelled job ("cancelled").
        With "TagsOnly" true in the settings the file is not measured: the answer is { "Input_Tags": "left out" }
        when a copy would leave its tags out (AudioTags::fitsUnderCap), else { "Input_Tags": "kept" }; false
        when there is no such file. */
    juce::var levelFileAnalyse (Helpers& helpers, const juce::var::NativeFunctionArgs& args);

    /** The settings object given (shared with the script), with the Output_ keys of the written copy, or
        with "error" added on failure ("cancelled" when the job asked to stop); false on failure. */
    juce::var levelFileProcess (Helpers& helpers, const juce::var::NativeFunctionArgs& args);
}
