/*
 * Checks IconGlyphTable's 786 rows of names and code points. The first test walks the names, the
 * null-terminated name list and each row's code point and glyph, spot-checks rows found by name
 * and checks the answers for rows out of range. The second reads the installed icon font's
 * stylesheet and requires every row to match it.
 */
#include <gtest/gtest.h>
#include <set>
#include "core/IconGlyphTable.h"

TEST (IconGlyphTable, RowsNamesAndCodePoints)
{
    const auto& names = IconGlyphTable::names();
    ASSERT_EQ (names.size(), IconGlyphTable::numRows);
    EXPECT_EQ (names[0], "Glass");
    EXPECT_EQ (names[785], "Meetup");

    int count = 0;
    // The list ends with a null pointer, so counting up to it must give the same 786 names in the
    // same order.
    for (auto* p = IconGlyphTable::nameList(); *p != nullptr; ++p)
        EXPECT_EQ (juce::String (*p), names[count++]);
    EXPECT_EQ (count, 786);

    std::set<juce::juce_wchar> distinct;
    int aliases = 0;
    for (int row = 0; row < 786; ++row)
    {
        const auto cp = IconGlyphTable::codePoint (row);
        EXPECT_TRUE (cp >= 0xf000 && cp <= 0xf2e0) << names[row];
        EXPECT_EQ (IconGlyphTable::glyph (row), juce::String::charToString (cp));
        // Every code point from 0xf000 to 0xf2e0 lies in the range that UTF-8 writes with three
        // bytes.
        EXPECT_EQ (IconGlyphTable::glyph (row).getNumBytesAsUTF8(), 3u);
        distinct.insert (cp);
        // Only a repeat of the row just before counts; 786 rows with 675 distinct code points hold
        // 111 repeats, so expecting 111 here means every repeated code point sits directly after
        // its equal.
        if (row > 0 && IconGlyphTable::codePoint (row - 1) == cp)
            ++aliases;
    }
    EXPECT_EQ (distinct.size(), 675u);
    EXPECT_EQ (aliases, 111);

    const std::pair<const char*, juce::juce_wchar> telling[] = {
        { "Glass", 0xf000 }, { "Remove", 0xf00d }, { "Close", 0xf00d }, { "Times", 0xf00d }, { "Print", 0xf02f },
        { "Play", 0xf04b }, { "Stop", 0xf04d }, { "Plus", 0xf067 }, { "FolderOpen", 0xf07c }, { "Cogs", 0xf085 },
        { "Download", 0xf019 }, { "Lock", 0xf023 }, { "Cloud", 0xf0c2 }, { "Bars", 0xf0c9 }, { "Wrench", 0xf0ad },
        { "FolderO", 0xf114 }, { "EllipsisV", 0xf142 }, { "File", 0xf15b }, { "FilePdfO", 0xf1c1 },
        { "QuestionCircleO", 0xf29c }, { "Bell", 0xf0f3 }, { "BellO", 0xf0a2 }, { "500px", 0xf26e }, { "Meetup", 0xf2e0 } };

    for (auto& [name, cp] : telling)
        EXPECT_EQ (IconGlyphTable::codePoint (IconGlyphTable::rowOf (name)), cp) << name;

    // Row 786 is one past the end and reads as code point 0, and row -1 gives an empty glyph.
    EXPECT_EQ (IconGlyphTable::codePoint (786), 0);
    EXPECT_TRUE (IconGlyphTable::glyph (-1).isEmpty());
    EXPECT_EQ (IconGlyphTable::rowOf ("folderopen"), -1);   // exact names only
}

// Every row agrees with the icon font's own stylesheet, which names each icon
// in lower case with hyphens ("caret-square-o-down" is CaretSquareODown).
TEST (IconGlyphTable, AgreesWithTheFontsStylesheet)
{
    const juce::File css ("/usr/share/fonts-font-awesome/css/font-awesome.css");
    ASSERT_TRUE (css.existsAsFile()) << "fonts-font-awesome is not installed";

    std::map<juce::String, juce::juce_wchar> fromCss;
    juce::StringArray pending;

    for (auto line : juce::StringArray::fromLines (css.loadFileAsString()))
    {
        line = line.trim();

        // A rule may list several selectors separated by commas; each of the form .fa-name:before
        // is kept until the next content line gives their shared code point.
        for (auto& selector : juce::StringArray::fromTokens (line, ",", {}))
            if (selector.trim().startsWith (".fa-") && selector.contains (":before"))
                pending.add (selector.trim().fromFirstOccurrenceOf (".fa-", false, false).upToFirstOccurrenceOf (":", false, false));

        if (line.startsWith ("content:"))
        {
            // The code point is the hex number after the backslash in the content line.
            const auto cp = (juce::juce_wchar) line.fromFirstOccurrenceOf ("\\", false, false).getHexValue32();

            for (auto& css_name : pending)
            {
                juce::String name;
                // Each hyphen-separated part gets a capital first letter, turning
                // caret-square-o-down into CaretSquareODown.
                for (auto& part : juce::StringArray::fromTokens (css_name, "-", {}))
                    name << part.substring (0, 1).toUpperCase() << part.substring (1);
                fromCss[name] = cp;
            }

            pending.clear();
        }
    }

    // The stylesheet must name exactly as many icons as the table has rows, so no extra or missing
    // name goes unnoticed.
    ASSERT_EQ (fromCss.size(), 786u);

    for (int row = 0; row < IconGlyphTable::numRows; ++row)
    {
        const auto name = IconGlyphTable::names()[row];
        ASSERT_TRUE (fromCss.count (name) == 1) << name;
        EXPECT_EQ (fromCss[name], IconGlyphTable::codePoint (row)) << name;
    }
}
