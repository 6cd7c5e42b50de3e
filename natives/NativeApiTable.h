#pragma once

#include <vector>
#include "natives/NativeCall.h"

/**
    The script API table: every native name in table order, the number of
    script arguments each needs, the value a call with too few arguments
    answers at once, and the handler.

    A name is found by a hash of its ASCII-lower-cased text; names that hold
    other characters are compared with every entry, ignoring case, in table
    order. No two names are equal ignoring case, so either way finds the one
    entry a name can match. The table is built once and then only read, from
    any thread.
*/
namespace NativeApi
{
    enum class Fewer { none, falseValue, emptyText, zero, minusOne, notEnoughArgs };

    struct Entry
    {
        const char* name;
        int needs;          // -1: no minimum, absent arguments read as void
        Fewer fewer;
        NativeHandler handler;
        bool gated = false; // asks a permission question before it runs
        bool waits = false; // can keep its caller waiting (a tool, the network, a sleep, a chooser, a level pass)
        bool wholeFiles = false; // its work grows with the size of the files it reads, copies or removes
    };

    /** All 112 entries, "levelFileAnalyse" first and "cmd" last. */
    const std::vector<Entry>& table();

    /** The entry whose name equals the given one ignoring case, or null. No allocation for an ASCII name. */
    const Entry* find (const juce::String& name);

    /** The most characters, array elements or object properties that script code
        run from a form may hand one native call (and replaceInString may make). */
    constexpr int maxFormCallInput = 1000000;

    /** The value answered for a call with too few arguments. */
    juce::var fewerValue (Fewer fewer);
}
