/*
 * Checks that the regex native's stack estimate is never below what compiling and matching
 * actually use. Each case runs matchesWildcardRegEx on a private thread whose stack is a fresh
 * mapping. The top part of that mapping is first filled with a paint byte. After the thread ends,
 * the bytes that no longer hold the paint show how deep the run went. That measured depth is then
 * compared with RegexNatives::stackNeeded for the same pattern, syntax and subject length.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <sys/mman.h>

#include "natives/RegexNatives.h"
#include "tests/natives/NativeTestSupport.h"

using namespace NativeTest;

namespace
{
    // Counts paint bytes from the low end of the painted area up to the first changed byte. The
    // attribute exempts these reads from address sanitizer checks.
    __attribute__ ((no_sanitize_address))
    size_t untouchedBytes (const unsigned char* p, size_t n)
    {
        size_t i = 0;

        while (i < n && p[i] == 0xa5)
            ++i;

        return i;
    }

    /** Runs the function on a thread whose stack is painted beforehand, and
        tells how much of the stack the run touched. */
    size_t measureStackUse (size_t stackBytes, size_t paintedBytes, std::function<void()> function)
    {
        // One GiB is mapped without reserving swap, so only the pages the thread touches cost
        // memory.
        void* memory = mmap (nullptr, stackBytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);

        if (memory == MAP_FAILED)
        {
            ADD_FAILURE() << "no memory for a test stack";
            return 0;
        }

        // Only the top paintedBytes are painted, which is the end where a downward-growing stack
        // begins.
        auto* painted = static_cast<unsigned char*> (memory) + stackBytes - paintedBytes;
        std::memset (painted, 0xa5, paintedBytes);

        pthread_attr_t attributes;
        pthread_attr_init (&attributes);
        pthread_attr_setstack (&attributes, memory, stackBytes);

        pthread_t thread;
        // The lambda captures nothing, so it converts to the plain function pointer pthread needs.
        // Passing &function is fine because the thread is joined before function goes out of
        // scope.
        const int created = pthread_create (&thread, &attributes, [] (void* f) -> void*
        {
            (*static_cast<std::function<void()>*> (f))();
            return nullptr;
        }, &function);

        pthread_attr_destroy (&attributes);

        if (created == 0)
            pthread_join (thread, nullptr);
        else
            ADD_FAILURE() << "no test thread";

        // For example, 3 MiB painted with 2 MiB still untouched at the bottom gives 1 MiB used. If
        // the thread never ran, nothing is touched and the result is 0.
        const size_t used = paintedBytes - untouchedBytes (painted, paintedBytes);
        munmap (memory, stackBytes);
        return used;
    }

    struct StackCase
    {
        const char* pattern;
        std::string subject;
        const char* options = "";
    };

    std::string repeated (const std::string& s, size_t times)
    {
        std::string r;

        for (size_t i = 0; i < times; ++i)
            r += s;

        return r;
    }
}

// The stack model must never promise less than a match really takes, or a
// subject it lets through could overflow the "Pool" thread's stack.
TEST (RegexStack, ModelCoversWhatCompilingAndMatchingTake)
{
    const size_t n = 3000;
    const std::vector<StackCase> cases {
        { ".*", repeated ("a", n) },
        { ".*?\\n", repeated ("a", n) + "\n" },
        { "(.)*", repeated ("a", n) },
        { "((((.))))*", repeated ("a", n) },
        { "(?:a|b)*c", repeated ("b", n) + "c" },
        { "(a|b|c|d|e|f|g|h)*", repeated ("h", n) },
        { "(?:k=)(.*?)(?=[\\n\\r])", "k=" + repeated ("x", n) + "\n" },
        { "(?:a(?=.*z))*", repeated ("a", n / 3) + "z" },
        { "(?:a{1,3})*", repeated ("a", n) },
        { "(?:a?){1,20}b", repeated ("a", 20) + "b" },
        { "(\\w+\\s?)*$", repeated ("word ", n / 5) },
        { "(a)\\1*", repeated ("a", n) },
        { "[a-z]*", repeated ("q", n) },
        { "(?:ab|cd)+", repeated ("cd", n / 2) },
        { "A*", repeated ("a", n), "i" },
        { "\\(a\\)*", repeated ("a", n), "basic" },
        { "(a|b)*", repeated ("b", n), "ext" },
        { "x*", repeated ("x", n), "grep" },
        { "(a+)+$", repeated ("a", n) },
        { "(?:a*?)*$", repeated ("a", n) },
        { "(?:(?:a|b)(?:c|d))*", repeated ("bd", n / 2) },
        { "(?!x)(?:\\b.)*", repeated ("a ", n / 2) },
        { "", repeated ("a", 10) },
        { "((((((((((((((((((((a))))))))))))))))))))", "a" },
        { nullptr, repeated ("b", 10) },      // a long literal pattern, made below
    };

    for (auto c : cases)
    {
        // A null pattern becomes "ab" repeated 3000 times, a 6000-character literal.
        std::string pattern = c.pattern != nullptr ? c.pattern : repeated ("ab", 3000);
        const auto options = RegexNatives::parseRegexOptions (c.options);
        const size_t predicted = RegexNatives::stackNeeded (pattern, options.syntax, c.subject.size());

        Harness h;
        // The painted depth is twice the prediction plus 1 MiB, capped at 512 MiB. A run that
        // overshoots the prediction therefore still lands inside the painted part and is measured
        // rather than missed.
        const size_t used = measureStackUse (1024u * 1024 * 1024, juce::jmin ((size_t) 512u << 20, predicted * 2 + (1u << 20)), [&]
        {
            h.call ("matchesWildcardRegEx", { juce::String (c.subject), juce::String (pattern), juce::String (c.options) });
        });

        // The call must log nothing. Any lines it does log are printed joined by "|".
        EXPECT_TRUE (h.app.logLines().isEmpty()) << pattern << ": " << h.app.logLines().joinIntoString ("|");
        EXPECT_LE (used, predicted) << "pattern " << pattern.substr (0, 40) << " over " << c.subject.size() << " bytes";
    }
}
