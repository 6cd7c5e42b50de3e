/*
 * Wraps text into lines that fit a width in a given font. Line breaks in the text are kept, each
 * paragraph is cut into pieces a line may end after, and lines are filled greedily; past maxLines,
 * the last kept line loses whole words and ends with the ellipsis.
 */
#include "ui/look/TextWrap.h"

namespace
{
    bool isDigit (juce::juce_wchar c)     { return c >= '0' && c <= '9'; }

    // The pieces of a paragraph that a line may end after: words, each number kept with its unit.
    juce::StringArray pieces (const juce::String& paragraph)
    {
        juce::StringArray words;
        words.addTokens (paragraph, " \t", {});
        words.removeEmptyStrings();

        juce::StringArray result;
        for (auto& word : words)
        {
            // A word starting with a letter or % after a piece ending in a digit joins it, so
            // "wait 5 min" gives "wait" and "5 min".
            const bool unitOfNumber = ! result.isEmpty() && isDigit (result[result.size() - 1].getLastCharacter())
                                      && (juce::CharacterFunctions::isLetter (word[0]) || word[0] == '%');
            if (unitOfNumber)
                result.set (result.size() - 1, result[result.size() - 1] + " " + word);
            else
                result.add (word);
        }
        return result;
    }
}

bool TextWrap::fitsOnOneLine (const juce::String& text, const juce::Font& font, float width)
{
    // Any line break means the text does not fit; outer spaces are not measured.
    return ! text.containsAnyOf ("\r\n") && font.getStringWidthFloat (text.trim()) <= width;
}

juce::StringArray TextWrap::lines (const juce::String& text, const juce::Font& font, float width, int maxLines)
{
    maxLines = juce::jmax (1, maxLines);
    auto fits = [&] (const juce::String& s) { return font.getStringWidthFloat (s) <= width; };

    juce::StringArray all;
    // Blank paragraphs add no line; a piece wider than width still gets its own line, unbroken.
    for (auto& paragraph : juce::StringArray::fromLines (text))
    {
        juce::String line;
        for (auto& piece : pieces (paragraph))
        {
            if (line.isEmpty())
                line = piece;
            else if (fits (line + " " + piece))
                line << " " << piece;
            else
            {
                all.add (line);
                line = piece;
            }
        }
        if (line.isNotEmpty())
            all.add (line);
    }

    // Empty or blank text still gives one empty line.
    if (all.isEmpty())
        return { juce::String() };

    if (all.size() <= maxLines)
        return all;

    // The last line shown says that more follows, after a whole word.
    all.removeRange (maxLines, all.size());
    auto last = all[maxLines - 1];
    // A last line reduced to one word keeps it and gets the ellipsis even if it overflows.
    while (! fits (last + ellipsis) && last.containsChar (' '))
        last = last.upToLastOccurrenceOf (" ", false, false).trimEnd();
    all.set (maxLines - 1, last + ellipsis);
    return all;
}
