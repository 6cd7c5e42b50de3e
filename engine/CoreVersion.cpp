/*
 * Compares dotted version texts through two helpers. toNumbers splits a text at each "." from the
 * right and turns each piece into a VersionNumber that keeps only the piece's trailing digits, as
 * text. compareVersionStrings then compares the two lists position by position, and the list
 * length decides when every shared position is equal.
 */
#include "engine/CoreVersion.h"

namespace
{
    // One piece's trailing number, kept as its digits so that long numbers
    // neither overflow nor lose precision.
    struct VersionNumber
    {
        bool negative = false;
        juce::String digits;   // without leading zeros; empty for 0

        static VersionNumber fromTrailingDigits (const juce::String& piece)
        {
            int start = piece.length();

            // Steps back over the digits at the end of the piece. For "rc-07", start ends at 3, so
            // the digits are "07" and the character before them is "-".
            while (start > 0 && piece[start - 1] >= '0' && piece[start - 1] <= '9')
                --start;

            VersionNumber n;
            // Leading zeros are trimmed so that "007" and "7" compare equal. The sign counts only
            // with digits left, so "-0" and "0" are both zero.
            n.digits = piece.substring (start).trimCharactersAtStart ("0");
            n.negative = start > 0 && piece[start - 1] == '-' && n.digits.isNotEmpty();
            return n;
        }

        int compare (const VersionNumber& other) const
        {
            if (negative != other.negative)
                return negative ? -1 : 1;

            // With no leading zeros, more digits means a larger magnitude, so "12" is above "9" by
            // length alone. Digit texts of equal length compare in digit order as plain text.
            int magnitude = digits.length() != other.digits.length()
                                ? (digits.length() < other.digits.length() ? -1 : 1)
                                : juce::jlimit (-1, 1, digits.compare (other.digits));

            // Between two negatives, the larger magnitude is the lower number.
            return negative ? -magnitude : magnitude;
        }
    };

    juce::Array<VersionNumber> toNumbers (juce::String text)
    {
        juce::Array<VersionNumber> numbers;

        while (text.isNotEmpty())
        {
            // Inserting at the front keeps the list in left-to-right order while the text is
            // consumed from the right.
            numbers.insert (0, VersionNumber::fromTrailingDigits (text.fromLastOccurrenceOf (".", false, false)));

            auto shorter = text.upToLastOccurrenceOf (".", false, false);
            // Without a ".", upToLastOccurrenceOf returns the whole text, so its length is
            // unchanged. The text is then emptied, which ends the loop after the first piece.
            text = shorter.length() < text.length() ? shorter : juce::String();
        }

        return numbers;
    }
}

int compareVersionStrings (const juce::String& a, const juce::String& b)
{
    auto listA = toNumbers (a);
    auto listB = toNumbers (b);

    for (int i = 0; i < juce::jmin (listA.size(), listB.size()); ++i)
        if (auto order = listA.getReference (i).compare (listB.getReference (i)))
            return order;

    if (listA.size() == listB.size())
        return 0;

    return listA.size() < listB.size() ? -1 : 1;
}
