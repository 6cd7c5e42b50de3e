/*
 * Implements the asset helpers: file locations are checked by resolving links with realpath, image
 * bytes are sized from their header before any decoding, and images are scaled and then written
 * through a temporary file. decode and decodeFile hand bytes to ImageFileFormat::loadFrom only
 * after maxBytes and the pixel count that peekSize reads from the header have passed. writeJpeg
 * and writePng share one write helper and differ only in the format object.
 */
#include "ui/cookbook/RecipeAsset.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
    // Returns the canonical absolute path, with every symbolic link and dot segment resolved by
    // the C library, or a default File when the path does not exist or cannot be resolved; the
    // buffer realpath allocates is freed once its text is copied.
    juce::File resolved (const juce::File& file)
    {
        char* real = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);
        if (real == nullptr)
            return {};

        const juce::File result { juce::String (juce::CharPointer_UTF8 (real)) };
        std::free (real);
        return result;
    }

    int bigEndian16 (const juce::uint8* p)  { return (p[0] << 8) | p[1]; }

    // The image is encoded into target plus "_temp" first, and the old target is deleted only once
    // that file is complete, so a failed encode never leaves a half-written target.
    bool write (const juce::Image& image, const juce::File& target, juce::ImageFileFormat& format)
    {
        if (! image.isValid() || target == juce::File())
            return false;

        auto temp = juce::File (target.getFullPathName() + "_temp");
        temp.deleteFile();

        {
            juce::FileOutputStream out (temp);
            if (! out.openedOk() || ! format.writeImageToStream (image, out))
            {
                temp.deleteFile();
                return false;
            }
            // The stream closes at the end of this block, before the move below.
            out.flush();
        }

        target.deleteFile();
        if (temp.moveFileTo (target))
            return true;

        temp.deleteFile();
        return false;
    }
}

namespace RecipeAsset
{
juce::File locationFor (const juce::String& contentFolder, const juce::String& recipePath)
{
    if (! juce::File::isAbsolutePath (contentFolder) || ! juce::File::isAbsolutePath (recipePath))
        return {};

    const juce::File recipe (recipePath);
    if (! recipe.existsAsFile())
        return {};

    // Example: content folder /c and recipe /r/Pasta.recipe give /c/Pasta/asset.png; recipes with
    // the same file name in different folders share one location.
    return juce::File (contentFolder).getChildFile (recipe.getFileNameWithoutExtension()).getChildFile ("asset.png");
}

bool isUsableFile (const juce::File& file)
{
    return file != juce::File() && file.existsAsFile() && file.getSize() > 0;
}

bool isInsideAnyOf (const juce::File& file, const juce::Array<juce::File>& folders)
{
    // Both sides are resolved, so a link inside an allowed folder that points outside it is
    // rejected, and a file that does not exist is never inside.
    const auto real = resolved (file);
    if (real == juce::File())
        return false;

    for (auto& folder : folders)
    {
        if (folder == juce::File())
            continue;

        const auto realFolder = resolved (folder);
        // A default-constructed folder entry is skipped, and so is a folder that cannot be
        // resolved.
        if (realFolder != juce::File() && real.isAChildOf (realFolder))
            return true;
    }
    return false;
}

std::optional<juce::Point<int>> peekSize (const void* data, size_t size)
{
    auto* p = static_cast<const juce::uint8*> (data);

    static const juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    // PNG: width and height are read as the first two 32-bit big-endian fields of the IHDR chunk,
    // at bytes 16 and 20; a value beyond int's range becomes int's maximum, which decode then
    // rejects through maxPixels.
    if (size >= 24 && std::memcmp (p, pngSignature, 8) == 0 && std::memcmp (p + 12, "IHDR", 4) == 0)
    {
        auto big32 = [] (const juce::uint8* q) { return ((juce::int64) q[0] << 24) | (q[1] << 16) | (q[2] << 8) | q[3]; };
        const auto w = big32 (p + 16), h = big32 (p + 20);
        if (w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
            return juce::Point<int> (std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
        return juce::Point<int> ((int) w, (int) h);
    }

    // GIF: width and height are 16-bit little-endian values at bytes 6 and 8.
    if (size >= 10 && std::memcmp (p, "GIF8", 4) == 0)
        return juce::Point<int> (p[6] | (p[7] << 8), p[8] | (p[9] << 8));

    // JPEG: walks the marker segments (an 0xff byte, a marker byte and, for most markers, a 16-bit
    // big-endian length that counts itself) until a frame-header marker supplies the size.
    if (size >= 4 && p[0] == 0xff && p[1] == 0xd8)
    {
        size_t i = 2;
        while (i + 4 <= size)
        {
            if (p[i] != 0xff)
                return std::nullopt;

            const auto marker = p[i + 1];
            if (marker == 0xff) { ++i; continue; }                                       // fill byte
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { i += 2; continue; }   // no length
            if (marker == 0xd9 || marker == 0xda)
                return std::nullopt;                                                      // no frame header before the data

            // Example: a segment at i = 2 with length 16 moves i to 20, where the next marker's
            // 0xff must be.
            const auto length = (size_t) bigEndian16 (p + i + 2);
            const bool frameHeader = marker >= 0xc0 && marker <= 0xcf
                                  && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

            if (frameHeader)
            {
                if (i + 9 > size)
                    return std::nullopt;
                // The frame header holds the height at offset 5 and the width at offset 7 from the
                // marker, so the two are read in swapped order into the Point.
                return juce::Point<int> (bigEndian16 (p + i + 7), bigEndian16 (p + i + 5));
            }

            // A length under 2 cannot count its own two bytes, so the data is treated as having no
            // readable size.
            if (length < 2)
                return std::nullopt;
            i += 2 + length;
        }
    }

    return std::nullopt;
}

juce::Image decode (const juce::MemoryBlock& bytes)
{
    // The byte cap and the pixel count claimed by the header are both checked before loadFrom.
    // Example: a 10000 x 5000 PNG claims 50,000,000 pixels and yields a null image.
    if (bytes.getSize() == 0 || (juce::int64) bytes.getSize() > maxBytes)
        return {};

    const auto size = peekSize (bytes.getData(), bytes.getSize());
    if (! size || size->x <= 0 || size->y <= 0 || (juce::int64) size->x * size->y > maxPixels)
        return {};

    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}

juce::Image decodeFile (const juce::File& file)
{
    // The size is checked before loadFileAsData, so an oversized file is never read into memory.
    if (! isUsableFile (file) || file.getSize() > maxBytes)
        return {};

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};

    return decode (bytes);
}

juce::Image scaleDown (const juce::Image& image)
{
    if (! image.isValid())
        return image;

    auto result = image;
    // s is the factor that brings the shorter side to 1000, being the larger of the two ratios;
    // when s is 1 or more the image is already that small and is returned untouched.
    float s = juce::jmax (1000.0f / (float) result.getWidth(), 1000.0f / (float) result.getHeight());

    while (s > 0.0f && s < 1.0f)
    {
        // While more than half must go, the image is halved and s doubled, so each pass resamples
        // by at most 2, and the last pass applies what remains; a factor of 0.01 or less is
        // applied in one step. Example: 4000 x 3000 gives s = 1/3, one halving to 2000 x 1500 with
        // s = 2/3, then 1333 x 1000.
        if (s > 0.01f && s < 0.5f)
        {
            result = result.rescaled ((int) ((float) result.getWidth() * 0.5f), (int) ((float) result.getHeight() * 0.5f),
                                      juce::Graphics::highResamplingQuality);
            s *= 2.0f;
        }
        else
        {
            result = result.rescaled ((int) ((float) result.getWidth() * s), (int) ((float) result.getHeight() * s),
                                      juce::Graphics::highResamplingQuality);
            break;
        }
    }

    return result;
}

bool writeJpeg (const juce::Image& image, const juce::File& target)
{
    juce::JPEGImageFormat jpeg;
    return write (image, target, jpeg);
}

bool writePng (const juce::Image& image, const juce::File& target)
{
    juce::PNGImageFormat png;
    return write (image, target, png);
}
}
