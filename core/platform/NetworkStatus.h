#pragma once

#include <functional>
#include <juce_core/juce_core.h>

/**
    Fetching an address as text, and whether the internet and the maker's
    server can be reached. Both block their caller and may run on any thread.

    The maker's web addresses all derive from one base address, a setting
    ("makerWebAddress") whose default is defaultMakerAddress; tests point it at
    a loopback server. The system reachability test is injectable for tests.
*/
namespace NetworkStatus
{
    extern const char* const defaultMakerAddress;

    /** The answer's bytes as UTF-8; empty when no connection could be made or the answer is empty.
        2000 ms connection time-out, at most 5 redirects; parameters in the body when usePost.
        The HTTP status of the answer goes to statusCode when given (0 when there was none). */
    juce::String readUrlAsText (const juce::URL& url, bool usePost, int* statusCode = nullptr);

    /** True when the system reports the internet as reachable and the time endpoint
        answers a number greater than 0. */
    bool isOnline();

    /** The maker's base address in force (no trailing "/"). */
    juce::String getMakerAddress();
    void setMakerAddress (const juce::String& base);

    /** The maker's address with a path such as "/time/". */
    juce::URL makerUrl (const juce::String& path);

    /** Replaces the system reachability test; an empty function restores the real one. */
    void setReachabilityProbe (std::function<bool()> probe);

    /** The real test: a default route, and an interface that is up, not loopback, with an address. */
    bool systemReportsReachable();

    /** atoll-style reading of a trimmed answer: optional sign, digits up to the first other character. */
    juce::int64 leadingInteger (const juce::String& text);
}
