#pragma once

#include "natives/NativeCall.h"

/**
    The file, folder and path natives: queries, reading and writing whole
    files (text and Base64), copying, renaming, deleting, making folders,
    finding files by wildcard and unzipping.

    Every path argument goes through normalisePath. No path is checked against
    the allowed folders; the one refusal is that nothing that changes a path
    may touch the data folder's control files (see ControlFiles.h). Failures
    are results (false, 0, the empty text or an error text); nothing is logged.
    The one exception is a folder search cut short by a cancel: it ends the
    script as cancelled (endScriptAsCancelled).
    Run on the thread of the calling script; no state, no locks.
*/
namespace FileNatives
{
    juce::var findFile (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var unzipFile (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getFileBytes (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getPathInfo (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var readFile (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var writeFile (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var appendFile (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var deleteFile (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var readFileBase64 (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var writeFileBase64 (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var bytesToDescription (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var copyFile (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var renameFile (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var fileExists (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var fileWritable (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var makeFolder (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var deleteFolder (Helpers&, const juce::var::NativeFunctionArgs&);
}
