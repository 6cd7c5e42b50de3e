#pragma once

#include <juce_core/juce_core.h>

/** Title, artist, album and the other common tags of audio files, read and
    written with TagLib (JUCE's writers drop them). */
namespace AudioTags
{
    /** Gives `to` the tags of `from`, as far as its format can carry them.
        True when there was nothing to copy or the copy was saved. */
    bool copy (const juce::File& from, const juce::File& to);

    /** The tags of a file by their upper-case names (TITLE, ARTIST, ...); empty when none or unreadable. */
    juce::StringPairArray read (const juce::File& file);
}
