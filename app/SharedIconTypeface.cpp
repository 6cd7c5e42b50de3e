#include "app/SharedIconTypeface.h"
#include "BinaryData.h"

SharedIconTypeface::SharedIconTypeface()
    : typeface (juce::Typeface::createSystemTypefaceFor (BinaryData::fontawesomewebfont_ttf,
                                                         (size_t) BinaryData::fontawesomewebfont_ttfSize))
{
}
