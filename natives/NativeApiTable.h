#pragma once

#include <vector>
#include "natives/NativeCall.h"

/**
    The script API table: every native name in the order the dispatcher tests
    them, the number of script arguments each needs, the value a call with too
    few arguments answers at once, and the handler (null for the form-dialog
    names, which answer undefined).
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
    };

    /** All 112 entries, "levelFileAnalyse" first and "cmd" last. */
    const std::vector<Entry>& table();

    /** The entry whose name equals the given one ignoring case, or null. */
    const Entry* find (const juce::String& name);

    /** The value answered for a call with too few arguments. */
    juce::var fewerValue (Fewer fewer);
}
