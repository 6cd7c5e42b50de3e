#pragma once

#include <juce_core/juce_core.h>

/** The memory a tag reader would take for a file's tags, found from the sizes
    its tag structures declare, before any tag reader sees them: ID3v2 tags
    (with each compressed frame counted as it inflates), FLAC metadata blocks,
    the Ogg comment packet, RIFF and AIFF chunks, MP4 atoms and APE tags.
    Counting stops as soon as the total passes the limit, so a hostile file
    costs no more than reading the limit's worth of bytes.
    Pure logic over a stream; callable on any thread. */
class TagSizeCheck
{
public:
    /** The bytes the tags hold; once it passes `limit`, some number above it. */
    static juce::int64 tagBytes (juce::InputStream& in, juce::int64 limit);
};
