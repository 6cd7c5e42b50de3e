/*
 * Runs std::regex operations from script natives over the UTF-8 bytes of script texts, guarding
 * against stack overflow and runaway matches. Each native reads its arguments and hands runRegex a
 * lambda; runRegex parses the option text, copies the subject into a buffer behind one NUL byte,
 * and refuses the call when stackNeeded (built on shapeOf's reading of the pattern) exceeds
 * stackAvailable. Otherwise it compiles the pattern and runs the lambda through SubjectIterator,
 * whose every advance ticks an ExitCheck so a cancel can end the script. Any std::regex_error is
 * logged to the app listeners, and the native returns its fallback.
 */
#include "natives/RegexNatives.h"

#include <iterator>
#include <pthread.h>
#include <vector>

#include "core/ListenerArray.h"
#include "natives/NativeValues.h"

namespace RegexNatives
{
namespace
{
    using Args = juce::var::NativeFunctionArgs;
    namespace rc = std::regex_constants;

    //==============================================================================
    /* Stack costs of libstdc++'s regex, measured on this code (the regex tests
       check them against what a run really takes). The compiler recurses once
       per term of the pattern; the matcher once per state it passes, and a
       repeat passes its body's states again for every character it consumes. */
    // GCC names its sanitizers with macros, clang through __has_feature.
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    #define CUVANTREL_REGEX_SANITIZED 1
   #elif defined (__has_feature)
    #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
     #define CUVANTREL_REGEX_SANITIZED 1
    #endif
   #endif
   #if defined (__SANITIZE_THREAD__)
    #define CUVANTREL_REGEX_THREAD_SANITIZED 1
   #elif defined (__has_feature)
    #if __has_feature (thread_sanitizer)
     #define CUVANTREL_REGEX_THREAD_SANITIZED 1
    #endif
   #endif

   #if defined (CUVANTREL_REGEX_SANITIZED) || ! defined (NDEBUG)
    // Used when a sanitizer is on or NDEBUG is unset; the compile figure is four times the
    // optimised one below, and the match and loop figures are about 4.3 and 4.5 times theirs.
    constexpr size_t compileBytesPerPatternByte = 1536;
    constexpr size_t matchBytesPerState = 1920;
    constexpr size_t loopBytesPerCharacter = 2304;
   #else
    constexpr size_t compileBytesPerPatternByte = 384;
    constexpr size_t matchBytesPerState = 448;
    constexpr size_t loopBytesPerCharacter = 512;
   #endif

    // Left for the frames around the match (this code, JUCE's text conversions;
    // under ThreadSanitizer also its run-time's own frames).
   #if defined (CUVANTREL_REGEX_THREAD_SANITIZED)
    constexpr size_t stackReserve = 1024 * 1024;
   #else
    constexpr size_t stackReserve = 256 * 1024;
   #endif

    // shapeOf's result, turned into bytes by stackNeeded; the counts are doubles, so huge bounds
    // cannot overflow.
    struct PatternShape
    {
        double states = 0;          // states of the whole pattern, bounded repeats expanded
        double loopBody = 0;        // the largest body of an unbounded repeat, in states
        // Counts "(?=" and "(?!" groups; each one multiplies the matcher cost in stackNeeded.
        int lookaheads = 0;
    };

    /* A conservative reading of the pattern: it need not parse every detail,
       only never count less than the compiled automaton holds. */
    PatternShape shapeOf (const std::string& p, rc::syntax_option_type syntax)
    {
        // basic and grep write groups and bounds as \( \) \{ \}; the other grammars use the bare
        // characters.
        const bool basic = (syntax & (rc::basic | rc::grep)) != 0;
        const size_t n = p.size();

        PatternShape shape;
        // Element 0 is the top level; each opening group pushes an entry and each closing one pops
        // it into its parent.
        std::vector<double> groups { 0.0 };    // states so far in each open group
        double last = -1;                      // states of the last atom, -1 when none can be repeated

        auto atom = [&] (double states) { groups.back() += states; last = states; };

        for (size_t i = 0; i < n;)
        {
            const char c = p[i];
            const bool escaped = c == '\\' && i + 1 < n;
            const char e = escaped ? p[i + 1] : 0;

            if (basic ? (escaped && e == '(') : c == '(')
            {
                i += basic ? 2 : 1;

                // "(?=", "(?!" and "(?:" all skip the '?' and the character after it; only the
                // first two count as lookaheads.
                if (! basic && i < n && p[i] == '?')
                {
                    if (i + 1 < n && (p[i + 1] == '=' || p[i + 1] == '!'))
                        ++shape.lookaheads;

                    i += 2;
                }

                groups.push_back (0.0);
                last = -1;
                continue;
            }

            if (basic ? (escaped && e == ')') : c == ')')
            {
                i += basic ? 2 : 1;

                // A ')' with no open group is counted as a single state.
                if (groups.size() > 1)
                {
                    // A closed group costs its body plus two, and becomes the atom a following
                    // repeat multiplies; "(ab)" gives 2 + 2 = 4.
                    const double body = groups.back() + 2;
                    groups.pop_back();
                    atom (body);
                }
                else
                {
                    atom (1);
                }

                continue;
            }

            if (basic ? (escaped && e == '{') : c == '{')
            {
                size_t j = i + (basic ? 2 : 1);
                double low = 0, high = 0;
                bool hasLow = false, hasComma = false, hasHigh = false;

                // Digits are clamped at one million, so a long run of digits cannot overflow the
                // bound.
                for (; j < n && p[j] >= '0' && p[j] <= '9'; ++j)
                    low = juce::jmin (low * 10 + (p[j] - '0'), 1.0e6), hasLow = true;

                if (j < n && p[j] == ',')
                    for (hasComma = true, ++j; j < n && p[j] >= '0' && p[j] <= '9'; ++j)
                        high = juce::jmin (high * 10 + (p[j] - '0'), 1.0e6), hasHigh = true;

                const bool closed = basic ? (j + 1 < n && p[j] == '\\' && p[j + 1] == '}')
                                          : (j < n && p[j] == '}');

                if (hasLow && closed && last >= 0)
                {
                    // The atom was already counted once, so copies - 1 more are added: "a{3}"
                    // gives 1 + 1 × 2 = 3 states, "a{2,5}" 5, and "a{3,}" 4 plus a loop body.
                    const double copies = hasHigh ? juce::jmax (low, high) : low + (hasComma ? 1 : 0);
                    groups.back() += last * juce::jmax (0.0, copies - 1);

                    // "{n,}" has no upper bound, so its atom is a loop body like that of "*".
                    if (hasComma && ! hasHigh)
                        shape.loopBody = juce::jmax (shape.loopBody, last);

                    last = -1;
                    i = j + (basic ? 2 : 1);
                }
                else
                {
                    // A brace that opens no valid bound, or follows nothing repeatable, is one
                    // literal state; only the brace itself is consumed.
                    atom (1);
                    i += basic ? 2 : 1;
                }

                continue;
            }

            // Any other escape, including a back-reference, counts as one state.
            if (escaped)
            {
                atom (1);
                i += 2;
                continue;
            }

            if (c == '[')
            {
                size_t j = i + 1;

                // A '^' right after '[' and a ']' right after "[" or "[^" belong to the class and
                // do not end it.
                if (j < n && p[j] == '^')  ++j;
                if (j < n && p[j] == ']')  ++j;

                while (j < n && p[j] != ']')
                {
                    // A backslash skips the next character, so "\]" does not close the class.
                    if (p[j] == '\\')
                        ++j;
                    else if (p[j] == '[' && j + 1 < n && (p[j + 1] == ':' || p[j + 1] == '=' || p[j + 1] == '.'))
                        j = juce::jmin (n, p.find (']', j + 2) == std::string::npos ? n : p.find (']', j + 2));

                    ++j;
                }

                atom (1);
                // An unterminated class runs to the end of the pattern.
                i = juce::jmin (n, j + 1);
                continue;
            }

            // '*' and '+' add no states (the body is already counted once) but mark the last atom
            // as a loop body; with nothing before them they are skipped.
            if (c == '*' || c == '+')
            {
                if (last >= 0)
                    shape.loopBody = juce::jmax (shape.loopBody, last);

                last = -1;
                ++i;
                continue;
            }

            // '?' and '|' each add one state and leave nothing for a later repeat to multiply.
            if (c == '?' || c == '|')
            {
                groups.back() += 1;
                last = -1;
                ++i;
                continue;
            }

            atom (1);
            ++i;
        }

        // Every group, top level and any still open, adds two states; "ab*" gives [2] → 4 states
        // with a loop body of 1.
        for (auto g : groups)
            shape.states += g + 2;

        return shape;
    }

    //==============================================================================
    /* Walks the subject's bytes for the matcher and, every so many steps,
       asks whether the job should exit, so that a runaway match ends on
       cancel; the script then ends as cancelled, since every fallback result
       could pass for a real one. The bytes sit in a buffer with one real character before them,
       which match_prev_avail may read. */
    struct ExitCheck
    {
        explicit ExitCheck (const Helpers& h) : helpers (h) {}

        void step()
        {
            // Only every 16384th step asks the helpers, keeping the check cheap on long subjects.
            if ((++steps & 0x3fffu) == 0 && helpers.exitRequested())
                endScriptAsCancelled();
        }

        const Helpers& helpers;
        unsigned steps = 0;
    };

    // Only ++ ticks the check; equality compares positions alone, and ++ needs a non-null check.
    class SubjectIterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = const char&;

        SubjectIterator() = default;
        SubjectIterator (const char* p, ExitCheck* c) : position (p), check (c) {}

        reference operator*() const              { return *position; }
        pointer operator->() const               { return position; }
        SubjectIterator& operator++()            { ++position; check->step(); return *this; }
        SubjectIterator operator++ (int)         { auto old = *this; ++*this; return old; }
        SubjectIterator& operator--()            { --position; return *this; }
        SubjectIterator operator-- (int)         { auto old = *this; --*this; return old; }
        bool operator== (const SubjectIterator& other) const   { return position == other.position; }
        bool operator!= (const SubjectIterator& other) const   { return position != other.position; }

    private:
        const char* position = nullptr;
        ExitCheck* check = nullptr;
    };

    using Match = std::match_results<SubjectIterator>;

    // An unmatched group gives an empty text; a matched one turns its bytes back from UTF-8.
    juce::String textOf (const std::sub_match<SubjectIterator>& part)
    {
        if (! part.matched)
            return {};

        const auto bytes = part.str();
        return NativeValues::fromUtf8Bytes (bytes.data(), bytes.size());
    }

    /* Compiles the pattern and runs the operation over the subject; a
       std::regex_error (also for a subject too long for the stack) is logged
       and gives the fallback. */
    template <typename Operation>
    juce::var runRegex (Helpers& helpers, const juce::String& pattern, const juce::String& subject,
                        const juce::String& optionText, const juce::var& fallback, Operation&& operation)
    {
        const auto options = parseRegexOptions (optionText);
        const std::string patternBytes = pattern.toStdString();

        std::string buffer;
        buffer.reserve (subject.getNumBytesAsUTF8() + 1);
        buffer.push_back ('\0');   // the character "before" the text, never a word or line character
        buffer.append (subject.toRawUTF8(), subject.getNumBytesAsUTF8());

        try
        {
            // The estimate comes before compiling, because compiling itself recurses; the leading
            // NUL is not counted as subject.
            if (stackNeeded (patternBytes, options.syntax, buffer.size() - 1) > stackAvailable())
                throw std::regex_error (rc::error_stack);

            std::regex expression;
            // The classic locale makes character classes and icase independent of the process's
            // global locale.
            expression.imbue (std::locale::classic());
            expression.assign (patternBytes, options.syntax);

            ExitCheck check (helpers);
            // begin skips the leading NUL, and end is one past the last byte; both point at check,
            // which lives only on this frame, so the operation must not keep iterators after it
            // returns.
            const SubjectIterator begin (buffer.data() + 1, &check);
            const SubjectIterator end (buffer.data() + buffer.size(), &check);

            return operation (expression, begin, end, options.match);
        }
        catch (const std::regex_error& error)
        {
            const juce::String description (error.what());
            // Every registered app listener gets the error's description.
            ListenerArray::call (helpers.appListeners, [&] (AppListener& l) { l.writeToLog (description); });
            return fallback;
        }
    }
}

//==============================================================================
Options parseRegexOptions (const juce::String& optionText)
{
    juce::StringArray tokens;
    // Tokens are split on ';' without trimming, so " i" matches no option.
    tokens.addTokens (optionText, ";", {});

    auto on = [&] (const char* name)
    {
        for (auto& t : tokens)
            if (t.equalsIgnoreCase (name))
                return true;

        return false;
    };

    Options options;
    options.match = rc::match_default;

    // Match and format flags share one type; "psed", "nunm" and "ofir" only affect replaceRegEx.
    const std::pair<const char*, rc::match_flag_type> matchFlags[] = {
        { "nbol", rc::match_not_bol }, { "neol", rc::match_not_eol },
        { "nbow", rc::match_not_bow }, { "neow", rc::match_not_eow },
        { "any", rc::match_any },      { "nnul", rc::match_not_null },
        { "cont", rc::match_continuous }, { "fval", rc::match_prev_avail },
        { "psed", rc::format_sed },    { "nunm", rc::format_no_copy },
        { "ofir", rc::format_first_only } };

    for (auto& [name, flag] : matchFlags)
        if (on (name))
            options.match |= flag;

    const std::pair<const char*, rc::syntax_option_type> grammars[] = {
        { "ECMAScript", rc::ECMAScript }, { "basic", rc::basic }, { "ext", rc::extended },
        { "awk", rc::awk }, { "grep", rc::grep }, { "egrep", rc::egrep } };

    options.syntax = rc::ECMAScript;

    // The first grammar in table order wins: "awk;basic" gives basic.
    for (auto& [name, grammar] : grammars)
    {
        if (on (name))
        {
            options.syntax = grammar;
            break;
        }
    }

    // Modifiers are ORed onto whichever grammar was chosen, ECMAScript by default.
    const std::pair<const char*, rc::syntax_option_type> modifiers[] = {
        { "i", rc::icase }, { "n", rc::nosubs }, { "o", rc::optimize }, { "c", rc::collate } };

    for (auto& [name, modifier] : modifiers)
        if (on (name))
            options.syntax |= modifier;

    return options;
}

// Example, optimised build: "a*" over 1000 bytes has 3 states and a loop body of 1, so 262144 +
// 384 × 3 + 448 × 3 + 1000 × (512 + 448) = 1224640 bytes.
size_t stackNeeded (const std::string& pattern, rc::syntax_option_type syntax, size_t subjectBytes)
{
    const auto shape = shapeOf (pattern, syntax);

    // A lookahead runs a matcher of its own on top of the one that reached it.
    const double matchers = 1.0 + shape.lookaheads;

    double bytes = (double) stackReserve
                 + (double) compileBytesPerPatternByte * (double) (pattern.size() + 1)
                 + (double) matchBytesPerState * shape.states * matchers;

    if (shape.loopBody > 0)
        bytes += (double) subjectBytes * matchers
                   * ((double) loopBytesPerCharacter + (double) matchBytesPerState * shape.loopBody);

    // Clamped so that a huge estimate converts to size_t without overflow.
    return bytes >= 1.0e18 ? (size_t) 1.0e18 : (size_t) bytes;
}

size_t stackAvailable()
{
    // A thread's stack never moves; finding it can mean reading /proc (for
    // the main thread), so each thread looks it up once.
    thread_local const std::uintptr_t bottom = []() -> std::uintptr_t
    {
        pthread_attr_t attributes;

        // When the stack cannot be found, bottom stays 0 and stackAvailable reports 0, so every
        // regex call on that thread gives its fallback.
        if (pthread_getattr_np (pthread_self(), &attributes) != 0)
            return 0;

        void* lowest = nullptr;
        size_t size = 0;
        const bool known = pthread_attr_getstack (&attributes, &lowest, &size) == 0;
        pthread_attr_destroy (&attributes);
        return known ? reinterpret_cast<std::uintptr_t> (lowest) : 0;
    }();

    // The stack grows down: what is left lies between its lowest address and here.
    const auto here = reinterpret_cast<std::uintptr_t> (__builtin_frame_address (0));
    // Measured from this function's own frame, so the callers' frames above it are already used
    // up.
    return bottom != 0 && here > bottom ? (size_t) (here - bottom) : 0;
}

//==============================================================================
juce::var replaceRegEx (Helpers& helpers, const Args& args)
{
    // Argument 1 is the subject, 2 the pattern, 3 the replacement text and 4 the options; on error
    // the result is an empty text.
    const auto replacement = NativeArgs::text (args, 3).toStdString();

    return runRegex (helpers, NativeArgs::text (args, 2), NativeArgs::text (args, 1), NativeArgs::text (args, 4),
                     juce::String(),
                     [&] (const std::regex& re, SubjectIterator begin, SubjectIterator end, rc::match_flag_type flags)
                     {
                         std::string out;
                         std::regex_replace (std::back_inserter (out), begin, end, re, replacement, flags);
                         return juce::var (NativeValues::fromUtf8Bytes (out.data(), out.size()));
                     });
}

juce::var searchRegEx (Helpers& helpers, const Args& args)
{
    // A 0-based index into the matches; out of range (or negative) returns them all.
    const int index = NativeValues::toInt (NativeArgs::get (args, 4));

    return runRegex (helpers, NativeArgs::text (args, 2), NativeArgs::text (args, 1), NativeArgs::text (args, 3),
                     juce::Array<juce::var>(),
                     [&] (const std::regex& re, SubjectIterator begin, SubjectIterator end, rc::match_flag_type flags)
                     {
                         juce::Array<juce::var> texts;

                         // Each match adds its last sub-match: the last capture group, or the
                         // whole match when the pattern has no groups.
                         for (std::regex_iterator<SubjectIterator> it (begin, end, re, flags), last; it != last; ++it)
                             texts.add (textOf ((*it)[it->size() - 1]));

                         // A valid index gives a one-element array holding just that match's text.
                         if (juce::isPositiveAndBelow (index, texts.size()))
                             return juce::var (juce::Array<juce::var> { texts.getReference (index) });

                         return juce::var (texts);
                     });
}

juce::var getFirstMatchRegEx (Helpers& helpers, const Args& args)
{
    // Unlike the other natives, argument 1 is the pattern and argument 2 the subject.
    return runRegex (helpers, NativeArgs::text (args, 1), NativeArgs::text (args, 2), NativeArgs::text (args, 3),
                     juce::Array<juce::var>(),
                     [&] (const std::regex& re, SubjectIterator begin, SubjectIterator end, rc::match_flag_type flags)
                     {
                         juce::Array<juce::var> texts;
                         Match match;

                         // The whole match comes first, then each group; no match gives an empty
                         // array.
                         if (std::regex_search (begin, end, match, re, flags))
                             for (size_t i = 0; i < match.size(); ++i)
                                 texts.add (textOf (match[i]));

                         return juce::var (texts);
                     });
}

juce::var matchesWildcardRegEx (Helpers& helpers, const Args& args)
{
    // regex_search is true when any part of the subject matches, not only the whole text; an error
    // gives false.
    return runRegex (helpers, NativeArgs::text (args, 2), NativeArgs::text (args, 1), NativeArgs::text (args, 3),
                     false,
                     [&] (const std::regex& re, SubjectIterator begin, SubjectIterator end, rc::match_flag_type flags)
                     {
                         return juce::var (std::regex_search (begin, end, re, flags));
                     });
}
}
