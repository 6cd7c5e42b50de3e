#pragma once

#include <string>

// GCC 12 warns falsely inside libstdc++'s regex compiler in sanitizer builds.
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
 #include <regex>
 #pragma GCC diagnostic pop
#else
 #include <regex>
#endif

#include "natives/NativeCall.h"

/**
    The regular-expression natives (std::regex on the UTF-8 bytes of the
    texts) and the option text they share.

    libstdc++ matches by recursion, about one level per character that a
    repeat consumes, so a long subject can overflow the stack. Before a
    pattern is compiled, the stack it may need is estimated from the pattern's
    shape and the subject's length (see stackNeeded) and compared with what is
    left on the calling thread; a call that would not fit is treated like a
    std::regex_error: its description is logged and the native gives its
    fallback result. The "Pool" thread that runs scripts is given a large
    stack for this. A match that runs on stops once the job is asked to exit,
    and ends the script as cancelled (endScriptAsCancelled).

    Run on the thread of the calling script; the only side effect is the log
    line for a faulty expression.
*/
namespace RegexNatives
{
    juce::var replaceRegEx (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var searchRegEx (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var getFirstMatchRegEx (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var matchesWildcardRegEx (Helpers&, const juce::var::NativeFunctionArgs&);

    struct Options
    {
        std::regex_constants::match_flag_type match = std::regex_constants::match_default;
        std::regex_constants::syntax_option_type syntax = std::regex_constants::ECMAScript;
    };

    /** Option names separated by ";", each a whole token compared ignoring
        case ("i", "nbol", "psed", "egrep" ...); unknown tokens are ignored. */
    Options parseRegexOptions (const juce::String& optionText);

    /** The most stack that compiling the pattern and running it once over a
        subject of the given length can take on this build, in bytes. */
    size_t stackNeeded (const std::string& pattern, std::regex_constants::syntax_option_type syntax,
                        size_t subjectBytes);

    /** The stack left below the caller on the calling thread, in bytes. */
    size_t stackAvailable();
}
