/*
 * Finds the running program's own file and picks its data folder from that path: beside the
 * program when the path contains "portable" in any case, otherwise in the user's application data
 * folder.
 */
#include "app/DataFolder.h"

#include <climits>
#include <unistd.h>

namespace DataFolder
{
juce::File applicationFile()
{
    char buffer[PATH_MAX + 1] = {};
    // readlink writes no terminating null, so the returned length bounds the text; on failure (-1)
    // or an empty result, JUCE's own lookup is used.
    const auto n = ::readlink ("/proc/self/exe", buffer, PATH_MAX);
    if (n > 0)
        return juce::File (juce::String::fromUTF8 (buffer, (int) n));

    return juce::File::getSpecialLocation (juce::File::currentApplicationFile);
}

bool pathContains (const juce::String& path, const juce::String& word)
{
    return path.containsIgnoreCase (word);
}

juce::File locationFor (const juce::File& application)
{
    // The word can sit in any folder name: "/home/u/Portable/bin/app" puts the data folder in
    // "/home/u/Portable/bin".
    const auto base = pathContains (application.getFullPathName(), "portable")
                        ? application.getParentDirectory()
                        : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    return base.getChildFile ("cuvantrel.app_data");
}
}
