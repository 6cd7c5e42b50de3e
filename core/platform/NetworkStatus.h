#pragma once

#include <functional>
#include <juce_core/juce_core.h>

/**
    Fetching an address as text, and whether the internet and the maker's
    server can be reached. Every call blocks its caller and may run on any
    thread.

    The maker's web addresses all derive from one base address, a setting
    ("makerWebAddress"). It is empty by default: then no maker server is asked
    at all (no time check, no catalogue). Tests point it at a loopback server.
    The system reachability test and the route tables it reads are
    injectable for tests.

    Two kinds of fetch:
    - readUrlAsText returns whatever body arrives, error pages included (what
      a script's openUrl gets).
    - fetch is for the program's own requests (time check, catalogue, recipe
      pictures): it has an overall deadline, a size cap and a stop test, and
      an HTTP error answer counts as a failure, never as content.
*/
namespace NetworkStatus
{
    extern const char* const defaultMakerAddress;

    /** The whole-request deadline of the program's own requests. */
   #if defined (__SANITIZE_THREAD__)
    // The thread sanitizer slows every read many times over: the deadline
    // still ends a stalled server, not an instrumented build's slow reads.
    constexpr int fetchDeadlineMs = 60000;
   #else
    constexpr int fetchDeadlineMs = 10000;
   #endif

    /** What the time endpoint may answer at most. */
    constexpr juce::int64 maxTimeAnswerBytes = 64 * 1024;

    /** The answer's bytes as UTF-8; empty when no connection could be made, the answer was cut
        off or is empty.
        2000 ms connection time-out, at most 5 redirects; parameters in the body when usePost.
        The HTTP status of the answer goes to statusCode when given (0 when there was none).
        shouldStop is polled about every 50 ms while the request runs: once it answers true
        the request ends at once, also inside a connect or a read, and the answer is empty. */
    juce::String readUrlAsText (const juce::URL& url, bool usePost, int* statusCode = nullptr,
                                const std::function<bool()>& shouldStop = {});

    struct FetchLimits
    {
        int deadlineMs = fetchDeadlineMs;       // connection and whole body together
        juce::int64 maxBytes = 1024 * 1024;     // a longer answer is a failure
    };

    struct Fetched
    {
        enum class Outcome { answered, noConnection, httpError, tooLarge, timedOut, stopped, broken };

        Outcome outcome = Outcome::noConnection;
        int status = 0;
        juce::MemoryBlock body;     // only for answered

        bool ok() const noexcept            { return outcome == Outcome::answered; }
        juce::String text() const;          // the body as UTF-8
    };

    /** A bounded request: the whole answer within the deadline and the cap, with
        a status below 400. shouldStop is polled about every 50 ms while the
        request runs (and ends it as stopped); whileReading is called on the
        caller's thread after each piece of the body. */
    Fetched fetch (const juce::URL& url, bool usePost, const FetchLimits& limits,
                   const std::function<bool()>& shouldStop = {}, const std::function<void()>& whileReading = {});

    /** True when the maker's server counts as reachable and its time endpoint
        answers (a bounded POST) a number greater than 0. With no maker address,
        the system's reachability alone. */
    bool isOnline (const std::function<bool()>& shouldStop = {});

    /** Whether a maker address is set. */
    bool isMakerConfigured();

    /** The maker's base address in force (no trailing "/"; empty when none is set). */
    juce::String getMakerAddress();
    void setMakerAddress (const juce::String& base);

    /** The maker's address with a path such as "/time/". */
    juce::URL makerUrl (const juce::String& path);

    /** Whether an address names this machine's loopback interface (127.0.0.0/8, ::1, localhost). */
    bool isLoopbackAddress (const juce::String& address);

    /** Replaces the whole reachability test; an empty function restores the real one. */
    void setReachabilityProbe (std::function<bool()> probe);

    /** The real test: a maker address on the loopback interface needs no network;
        otherwise the system must report the internet as reachable. */
    bool isReachable();

    /** The system's report: a default route, and an interface that is up, not loopback, with an address. */
    bool systemReportsReachable();

    /** Reads the IPv4 and IPv6 route tables from these files; default files restore /proc/net's. */
    void setRouteTables (const juce::File& ipv4, const juce::File& ipv6);

    /** atoll-style reading of a trimmed answer: optional sign, digits up to the first other character. */
    juce::int64 leadingInteger (const juce::String& text);
}
