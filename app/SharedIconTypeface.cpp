/*
 * Builds the shared icon typeface from the embedded font the first time any thread asks, then
 * returns that same pointer.
 */
#include "app/SharedIconTypeface.h"
#include "BinaryData.h"
#include "ui/look/EmbeddedTypeface.h"

juce::Typeface::Ptr SharedIconTypeface::getTypeface()
{
    std::call_once (made, [this]
    {
        typeface = makeTypefaceFromFontData (BinaryData::fontawesomewebfont_ttf,
                                             (size_t) BinaryData::fontawesomewebfont_ttfSize);
    });
    return typeface;
}
