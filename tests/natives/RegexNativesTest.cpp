#include "app/RecipeSession.h"
#include "natives/RegexNatives.h"
#include "tests/natives/NativeTestSupport.h"

using namespace NativeTest;

namespace
{
    // The stack the "Pool" thread is given for scripts.
    constexpr size_t poolStackBytes = RecipeSession::poolStackBytes;
}

TEST (RegexNatives, OptionTokensAndTheirCaseRules)
{
    namespace rc = std::regex_constants;
    auto syntax = [] (const char* options) { return RegexNatives::parseRegexOptions (options).syntax; };
    auto match = [] (const char* options) { return RegexNatives::parseRegexOptions (options).match; };

    EXPECT_TRUE ((syntax ("i") & rc::icase) != 0);
    EXPECT_TRUE ((syntax ("I") & rc::icase) != 0);
    EXPECT_TRUE ((syntax ("i;x") & rc::icase) != 0);
    EXPECT_FALSE ((syntax ("io") & rc::icase) != 0);
    EXPECT_FALSE ((syntax (" i") & rc::icase) != 0);
    EXPECT_FALSE ((syntax ("ECMAScript") & rc::icase) != 0);
    EXPECT_TRUE ((syntax ("egrep") & rc::egrep) != 0);
    EXPECT_TRUE ((syntax ("EGREP;n") & rc::nosubs) != 0);
    EXPECT_TRUE ((syntax ("basic;ECMAScript") & rc::ECMAScript) != 0);    // the first grammar in table order wins
    EXPECT_TRUE ((syntax ("") & rc::ECMAScript) != 0);
    EXPECT_TRUE ((match ("NBOL;psed") & rc::match_not_bol) != 0);
    EXPECT_TRUE ((match ("NBOL;psed") & rc::format_sed) != 0);
    EXPECT_EQ (match ("undefined"), rc::match_default);

    expectCases ({
        { "matchesWildcardRegEx", { "ABC", "abc", "i" }, yes },
        { "matchesWildcardRegEx", { "ABC", "abc", "I" }, yes },
        { "matchesWildcardRegEx", { "ABC", "abc", "ECMAScript" }, no },
        { "matchesWildcardRegEx", { "ABC", "abc", " i" }, no },
        { "matchesWildcardRegEx", { "ABC", "abc", "i;x" }, yes },
        // Ignoring case folds A-Z only.
        { "matchesWildcardRegEx", { text ("\xc3\x89"), text ("\xc3\xa9"), "i" }, no },
        { "matchesWildcardRegEx", { "a", "^a", "nbol" }, no },
        { "matchesWildcardRegEx", { "a", "a$", "neol" }, no },
        { "matchesWildcardRegEx", { "ab", "^ab", "fval" }, no },
        { "matchesWildcardRegEx", { "ab", "\\bab", "fval" }, yes },
        { "matchesWildcardRegEx", { "xab", "ab", "cont" }, no },
        { "matchesWildcardRegEx", { "x\ny", "q\ny", "egrep" }, yes },
        { "matchesWildcardRegEx", { "x\ny", "q\ny", "" }, no },
    });
}

TEST (RegexNatives, SearchAndFirstMatch)
{
    const V lines = "k=1\nk=2\n";
    const V pattern = "(?:k=)(.*?)(?=[\n\r])";

    expectCases ({
        { "searchRegEx", { lines, pattern, "o", -1 }, array ({ "1", "2" }) },
        { "searchRegEx", { lines, pattern, "o", 0 }, array ({ "1" }) },
        { "searchRegEx", { lines, pattern, "o", 5 }, array ({ "1", "2" }) },
        { "searchRegEx", { lines, pattern, "o", undefined() }, array ({ "1" }) },
        { "searchRegEx", { lines, "k=", "", -1 }, array ({ "k=", "k=" }) },
        { "searchRegEx", { lines, "zz", "", -1 }, array ({}) },
        { "searchRegEx", { "ab", "(a)|(b)", "", -1 }, array ({ "", "b" }) },
        { "searchRegEx", { "aaa", "a*", "", -1 }, array ({ "aaa", "" }) },
        { "getFirstMatchRegEx", { "(a)(b)?", "xa" }, array ({ "a", "a", "" }) },
        { "getFirstMatchRegEx", { "q", "xa" }, array ({}) },
        { "matchesWildcardRegEx", { "hello world", "wor", undefined() }, yes },
        { "matchesWildcardRegEx", { "hello world", "^wor", undefined() }, no },
        // The expression works on bytes: "." takes one byte of a two-byte character.
        { "replaceRegEx", { text ("\xc3\xa9"), ".", "x" }, text ("xx") },
        { "getFirstMatchRegEx", { ".", text ("\xc3\xa9") }, array ({ juce::String::charToString (0xfffd) }) },
        { "searchRegEx", { text ("\xc3\xa9t\xc3\xa9"), text ("\xc3\xa9"), "", -1 }, array ({ text ("\xc3\xa9"), text ("\xc3\xa9") }) },
    });
}

TEST (RegexNatives, ReplaceWithReferencesAndFormatOptions)
{
    expectCases ({
        { "replaceRegEx", { "a-b-c", "-", "+", "ofir" }, text ("a+b-c") },
        { "replaceRegEx", { "a-b-c", "-", "+", "nunm" }, text ("++") },
        { "replaceRegEx", { "abc", "(b)", "[$1]" }, text ("a[b]c") },
        { "replaceRegEx", { "abc", "(b)", "[\\1]", "psed" }, text ("a[b]c") },
        { "replaceRegEx", { "abc", "(b)", "[&]", "psed" }, text ("a[b]c") },
        { "replaceRegEx", { "abc", "(b)", "[$&$&]" }, text ("a[bb]c") },
        { "replaceRegEx", { "abc", "z", "y" }, text ("abc") },
        { "replaceRegEx", { "abc", "B", "y", "i" }, text ("ayc") },
        { "replaceRegEx", { "abc", "b", "y", undefined() }, text ("ayc") },
    });
}

TEST (RegexNatives, InvalidPatternLogsOnceAndGivesTheFallback)
{
    const std::vector<std::pair<const char*, std::vector<V>>> calls {
        { "replaceRegEx", { "abc", "(", "x" } },
        { "searchRegEx", { "abc", "(", "", -1 } },
        { "getFirstMatchRegEx", { "(", "abc" } },
        { "matchesWildcardRegEx", { "abc", "(" } },
    };
    const std::vector<V> fallbacks { text (""), array ({}), array ({}), no };

    for (size_t i = 0; i < calls.size(); ++i)
    {
        Harness h;
        EXPECT_EQ (describe (h.call (calls[i].first, calls[i].second)), describe (fallbacks[i])) << calls[i].first;
        ASSERT_EQ (h.app.logLines().size(), 1) << calls[i].first;
        EXPECT_TRUE (h.app.logLines()[0].isNotEmpty());
    }
}

// A repeat over a long subject recurses once per character; on the stack the
// "Pool" thread gets, a megabyte of ".*" must be refused like a faulty
// expression rather than overflow the stack, and a subject that fits must work.
TEST (RegexNatives, LongSubjectIsRefusedNotCrashedOnThePoolStack)
{
    const juce::String megabyte = juce::String::repeatedString ("x", 1 << 20);
    const juce::String fits = juce::String::repeatedString ("x", 50000);

    runOnThreadWithStack (poolStackBytes, [&]
    {
        Harness h;
        EXPECT_EQ (describe (h.call ("replaceRegEx", { megabyte, ".*", "y" })), describe (text ("")));
        EXPECT_EQ (describe (h.call ("searchRegEx", { megabyte, "(x*)", "", -1 })), describe (array ({})));
        EXPECT_EQ (describe (h.call ("matchesWildcardRegEx", { megabyte, "^.*$" })), describe (no));
        EXPECT_EQ (h.app.logLines().size(), 3);

        // A pattern without a repeat does not recurse per character: any length is fine.
        EXPECT_EQ (describe (h.call ("matchesWildcardRegEx", { megabyte + "end", "xend$" })), describe (yes));

        EXPECT_EQ (h.call ("replaceRegEx", { fits, ".*", "y" }).toString(), "yy");
        EXPECT_EQ (h.app.logLines().size(), 3);
    });
}

// A runaway match must end once the job is asked to exit, and end the script
// as cancelled: each fallback (false, an empty list, an empty text) would pass
// for a real result. A short match still finishes after a cancel.
TEST (RegexNatives, RunawayMatchEndsTheScriptAsCancelled)
{
    Harness h;
    std::atomic<bool> exitAsked { false };
    h.helpers.shouldExit = [&] { return exitAsked.load(); };

    EXPECT_EQ (describe (h.call ("matchesWildcardRegEx", { "aab", "(a*)*b" })), describe (yes));

    // Without the exit check these would run for days.
    exitAsked = true;
    const auto runaway = juce::String::repeatedString ("a", 40);

    EXPECT_EQ (h.errorOf ("matchesWildcardRegEx", { runaway, "(a*)*b" }), "cancelled");
    EXPECT_EQ (h.errorOf ("searchRegEx", { runaway, "(a|aa)*c", "", -1 }), "cancelled");
    EXPECT_EQ (h.errorOf ("getFirstMatchRegEx", { "(a|aa)*c", runaway }), "cancelled");
    EXPECT_EQ (h.errorOf ("replaceRegEx", { runaway, "(a|aa)*c", "x" }), "cancelled");
    EXPECT_EQ (h.app.logLines().size(), 0) << "a cancel is no faulty expression";

    EXPECT_EQ (h.call ("replaceRegEx", { "a-b", "-", "+" }).toString(), "a+b");
}
