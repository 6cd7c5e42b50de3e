#pragma once

#include <juce_core/juce_core.h>

/**
    Paths as scripts give them: every path-taking native passes its text
    through normalisePath before it becomes a juce::File. Used by the file,
    download, store and level natives and by the tool runner.
*/

/** Every backslash becomes "/", then every run of "/" becomes one "/".
    Nothing else changes (no trimming, no "." or ".." resolution). */
juce::String normalisePath (const juce::String& path);

/** The normalised text as a juce::File; a relative text is taken against the
    process's working directory, an empty text gives a File with an empty path. */
juce::File fileFromScriptPath (const juce::String& path);
