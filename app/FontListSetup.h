#pragma once

/**
    JUCE's Linux font list reads the system's font configuration and every font
    file it names when it is first used, even by a typeface made from memory.
    The application draws only with the fonts compiled into it (the look and
    feel answers every font request), so the list is made empty instead: its
    one setting, JUCE_FONT_PATH, names no folder while the first typeface is
    made, and is then put back as it was, so programs started later see the
    environment unchanged.

    Call once in main, before any other thread exists (it sets an environment
    variable) and before any font is used.
*/
void makeJuceFontListEmpty();
