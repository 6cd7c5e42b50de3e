#pragma once

#include <juce_core/juce_core.h>

/** The memory a tag reader would take for a file's tags, found from the sizes
    its tag structures declare, before any tag reader sees them: ID3v2 tags
    (with each compressed frame counted as it inflates), FLAC metadata blocks,
    the Ogg header packets, RIFF and AIFF chunks, MP4 atoms and APE tags.

    The structures are found where TagLib looks for them (the reader that its
    FileRef picks by the extension, and the one it picks by content) and where
    ffmpeg looks (the tags at the start, then the structure its first bytes
    name). Where the readers could read one structure in different ways (a
    size that reads two ways, a pad byte one reader skips and the other does
    not, a search that would go on past a megabyte), the result is above the
    limit, so the file's tags are left out.

    Counting stops as soon as the total passes the limit, so a hostile file
    costs no more than reading the limit's worth of bytes.
    Pure logic over a stream; callable on any thread. */
class TagSizeCheck
{
public:
    /** The bytes the tags hold; once it passes `limit`, some number above it.
        `extension` is the file's (without the dot, any case); empty when the
        stream has no name, and then the content alone tells the readers. */
    static juce::int64 tagBytes (juce::InputStream& in, juce::int64 limit, const juce::String& extension = {});
};
