/*
 * Checks RecipePaletteTable lookups and colour parsing. Names must match exactly: otherwise
 * rowForName gives 0 and findNamedRow gives -1. Row 9 yields the same text as row 0. parseColours
 * skips spaces and quotes, gives six-digit entries full alpha and keeps an eight-digit entry's own
 * alpha.
 */
#include <gtest/gtest.h>
#include "engine/RecipePaletteTable.h"

TEST (RecipePaletteTable, NamesAreComparedExactly)
{
    EXPECT_EQ (RecipePaletteTable::rowForName ("Olive Bronze"), 7);
    EXPECT_EQ (RecipePaletteTable::rowForName ("olive bronze"), 0);
    EXPECT_EQ (RecipePaletteTable::rowForName ("Olive Bronze "), 0);
    EXPECT_EQ (RecipePaletteTable::rowForName (""), 0);
    EXPECT_EQ (RecipePaletteTable::findNamedRow ("Mint Cream"), 5);
    EXPECT_EQ (RecipePaletteTable::findNamedRow ("mint cream"), -1);

    EXPECT_EQ (RecipePaletteTable::getRow (7), "1e1b0f,3e371a,6e643c,9b957b,f0efeb");
    EXPECT_EQ (RecipePaletteTable::getRow (9), RecipePaletteTable::getRow (0));
}

TEST (RecipePaletteTable, ColoursAreOpaqueUnlessTheyCarryAlpha)
{
    auto colours = RecipePaletteTable::parseColours (RecipePaletteTable::getRow (0));
    EXPECT_EQ (colours, (juce::Array<juce::uint32> { 0xff5e5e5e, 0xff777777, 0xff5e71e8, 0xffeeeeee, 0xffffffff }));

    colours = RecipePaletteTable::parseColours (" \"102030\" ,80405060");
    EXPECT_EQ (colours, (juce::Array<juce::uint32> { 0xff102030, 0x80405060 }));
}
