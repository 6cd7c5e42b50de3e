#pragma once

#include <juce_core/juce_core.h>

/** Title, artist, album and the other common tags of audio files, read and
    written with TagLib (JUCE's writers drop them). A file's tag structures
    are measured first (TagSizeCheck): tags that would take more than
    `maxTagBytes`, pictures included, are never read, so a hostile tag costs
    no memory. Callable on any thread; one file at a time per call. */
namespace AudioTags
{
    /** The most one file's tags may take: 16 MB, far beyond any real tag. */
    constexpr juce::int64 maxTagBytes = 16 * 1024 * 1024;

    enum class CopyResult
    {
        copied,     // the tags were saved into the copy
        nothing,    // the source has no tags the reader knows
        leftOut,    // the source's tags are over maxTagBytes
        notSaved    // the copy could not take them
    };

    /** True when a file's tags fit under maxTagBytes (also when it has none). */
    bool fitsUnderCap (const juce::File& file);

    /** Gives `to` the tags of `from`, as far as its format can carry them. */
    CopyResult copy (const juce::File& from, const juce::File& to);

    /** As copy, and stores the outcome in `props` as "Output_Tags": "copied",
        "none", "left out" or "not saved". */
    CopyResult copy (const juce::File& from, const juce::File& to, const juce::var& props);

    /** The tags of a file by their upper-case names (TITLE, ARTIST, ...); empty when
        none, unreadable or over the cap. */
    juce::StringPairArray read (const juce::File& file);
}
