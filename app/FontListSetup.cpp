/*
 * Builds JUCE's font list once while JUCE_FONT_PATH names /dev/null, so that list stays empty,
 * then restores the variable.
 */
#include "app/FontListSetup.h"

#include <cstdlib>
#include <string>
#include <juce_graphics/juce_graphics.h>

#include "BinaryData.h"

void makeJuceFontListEmpty()
{
    const char* const variable = "JUCE_FONT_PATH";
    const char* const previous = std::getenv (variable);
    // The value is copied because setenv may invalidate the pointer getenv returned; a variable
    // that was unset is unset again rather than left set to an empty text.
    const std::string kept = previous != nullptr ? previous : "";

    // Not a folder: the list's scan finds nothing to read there.
    ::setenv (variable, "/dev/null", 1);
    (void) juce::Typeface::createSystemTypefaceFor (BinaryData::OpenSansRegular_ttf,
                                                    (size_t) BinaryData::OpenSansRegular_ttfSize);

    if (previous != nullptr)
        ::setenv (variable, kept.c_str(), 1);
    else
        ::unsetenv (variable);
}
