/*
 * Gives GoogleTest a PrintTo for StringArray, so failures show each element quoted on its own line
 * with newlines escaped.
 */
#pragma once

#include <juce_core/juce_core.h>
#include <ostream>

// Readable GoogleTest failure messages for JUCE types.
namespace juce
{
    inline void PrintTo (const StringArray& array, std::ostream* os)
    {
        *os << "{";

        for (int i = 0; i < array.size(); ++i)
            *os << (i > 0 ? ",\n  \"" : "\n  \"") << array[i].replace ("\n", "\\n") << "\"";

        *os << " }";
    }
}
