/*
 * Holds the palette rows as a constant table, each with a name and a colours text. Row 0 has an
 * empty name, so findNamedRow searches from row 1 and never returns 0. rowForName maps a miss, -1,
 * to row 0.
 */
#include "engine/RecipePaletteTable.h"

namespace
{
    struct Row
    {
        const char* name;
        const char* colours;
    };

    const Row rows[RecipePaletteTable::numRows] = {
        { "",                "5e5e5e,777777,5E71E8,eeeeee,ffffff" },
        { "Razzmic Berry",   "271e25,7a4e75,b090ac,ccc2ca,eae4e9" },
        { "Caramel Smoke",   "110904,36281d,605147,d5bfaf,fff1e6" },
        { "Rose Water",      "1b0f10,624042,b37c80,d8b3b5,fde2e4" },
        { "Velvet Cake",     "180d11,563943,8b556a,caa5b3,fad2e1" },
        { "Mint Cream",      "101e1a,204e40,427667,9cbfb4,e2ece9" },
        { "Leafy Powder",    "0a1113,1a393d,396167,809da2,bee1e6" },
        { "Olive Bronze",    "1e1b0f,3e371a,6e643c,9b957b,f0efeb" },
        { "Blueberry Slate", "161b29,202840,495885,929cb3,dfe7fd" },
    };
}

juce::String RecipePaletteTable::getRow (int row)
{
    // A row such as -1 or 9 falls back to row 0.
    return rows[juce::isPositiveAndBelow (row, numRows) ? row : 0].colours;
}

int RecipePaletteTable::findNamedRow (const juce::String& name)
{
    if (name.isNotEmpty())
        for (int row = 1; row < numRows; ++row)
            if (name == rows[row].name)
                return row;

    return -1;
}

int RecipePaletteTable::rowForName (const juce::String& name)
{
    return juce::jmax (0, findNamedRow (name));
}

juce::Array<juce::uint32> RecipePaletteTable::parseColours (const juce::String& coloursText)
{
    juce::Array<juce::uint32> colours;

    for (auto& piece : juce::StringArray::fromTokens (coloursText, ",", {}))
    {
        // getHexValue32 reads a piece such as "00ff00" as 0x00ff00. Because that value has no
        // alpha byte, it becomes 0xff00ff00. A piece written with its own nonzero alpha byte keeps
        // its value.
        auto value = (juce::uint32) piece.trim().unquoted().getHexValue32();

        if (value < 0x1000000)
            value |= 0xff000000;

        colours.add (value);
    }

    return colours;
}
