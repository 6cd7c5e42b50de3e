#pragma once

#include <optional>
#include <juce_graphics/juce_graphics.h>

/**
    A recipe's preview image (its "asset") as the preview pane stores it: the
    file "asset.png" in a folder named after the recipe inside the content
    folder. Whatever a recipe names, downloaded or local, is decoded as an
    image and written anew, never copied as bytes; the bytes read and the
    pixels decoded are limited first, so a hostile file cannot make the
    decoder allocate without bound.

    No window needed; any thread (each call stands alone).
*/
namespace RecipeAsset
{
    /** The most bytes read of one asset, downloaded or local. */
    constexpr juce::int64 maxBytes = 32 * 1024 * 1024;

    /** The most pixels an asset may have to be decoded (8000 x 5000). */
    constexpr juce::int64 maxPixels = 40'000'000;

    /** The asset location of a recipe; a default File when the content
        folder is not an absolute path or the recipe is no existing file. */
    juce::File locationFor (const juce::String& contentFolder, const juce::String& recipePath);

    /** An existing file, not a folder, with at least one byte. */
    bool isUsableFile (const juce::File& file);

    /** Whether a file lies inside one of the folders once every link is resolved. */
    bool isInsideAnyOf (const juce::File& file, const juce::Array<juce::File>& folders);

    /** Width and height from a PNG, JPEG or GIF header; nothing for other data. */
    std::optional<juce::Point<int>> peekSize (const void* data, size_t size);

    /** The image in the bytes; a null image for data that is no PNG, JPEG or
        GIF, or whose picture has more than maxPixels. */
    juce::Image decode (const juce::MemoryBlock& bytes);

    /** A file's image, read only when it has at most maxBytes. */
    juce::Image decodeFile (const juce::File& file);

    /** Scaled so its shorter side is about 1000 pixels (halving first while
        more than half must go); smaller images are returned as they are. */
    juce::Image scaleDown (const juce::Image& image);

    /** Writes the image as JPEG (default quality) or PNG through a temporary
        file beside the target, then moves it into place; false on failure. */
    bool writeJpeg (const juce::Image& image, const juce::File& target);
    bool writePng (const juce::Image& image, const juce::File& target);
}
