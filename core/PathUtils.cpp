#include "core/PathUtils.h"

juce::String normalisePath (const juce::String& path)
{
    auto result = path.replaceCharacter ('\\', '/');

    while (result.contains ("//"))
        result = result.replace ("//", "/");

    return result;
}

juce::File fileFromScriptPath (const juce::String& path)
{
    const auto normalised = normalisePath (path);

    if (normalised.isEmpty())
        return {};

    // The File constructor resolves a relative text against the working
    // directory too, but asserts on it; getChildFile is its quiet form.
    if (normalised.startsWithChar ('/') || normalised.startsWithChar ('~'))
        return juce::File (normalised);

    return juce::File::getCurrentWorkingDirectory().getChildFile (normalised);
}
