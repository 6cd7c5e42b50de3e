#pragma once

#include <juce_core/juce_core.h>

/** Where the program keeps its data, and the facts read from its own path. */
namespace DataFolder
{
    /** The running program's own file, read from /proc/self/exe (not from argv[0]). */
    juce::File applicationFile();

    /** True when the path contains the word, compared ignoring case. */
    bool pathContains (const juce::String& path, const juce::String& word);

    /** "cuvantrel.app_data" beside the application when its path contains "portable",
        otherwise in the user's application data folder. Not created here. */
    juce::File locationFor (const juce::File& application);
}
