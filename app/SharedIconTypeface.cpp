#include "app/SharedIconTypeface.h"
#include "BinaryData.h"

juce::Typeface::Ptr SharedIconTypeface::getTypeface()
{
    std::call_once (made, [this]
    {
        typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::fontawesomewebfont_ttf,
                                                            (size_t) BinaryData::fontawesomewebfont_ttfSize);
    });
    return typeface;
}
