/*
 * Implements the network helpers: two HTTP fetchers built on juce::WebInputStream, each guarded by
 * a StreamWatch that cancels the stream from its own thread, and a reachability test that reads
 * the kernel's route tables and the interface list. The shared settings (maker base address,
 * injected probe, route table files) live in an anonymous namespace behind one CriticalSection.
 * Readers copy a setting under the lock and then work without it, so a slow probe or file read
 * never holds the lock. isOnline chains isReachable with a bounded POST to the maker's time
 * endpoint made through fetch.
 */
#include "core/platform/NetworkStatus.h"
#include "core/platform/StreamWatch.h"
#include "core/TextRules.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace NetworkStatus
{
const char* const defaultMakerAddress = "";

namespace
{
    juce::CriticalSection configLock;
    juce::String makerAddress { defaultMakerAddress };
    std::function<bool()> reachabilityProbe;
    juce::File routeTable4 { "/proc/net/route" }, routeTable6 { "/proc/net/ipv6_route" };

    // Scans a /proc/net route table line by line, and the column layout differs by family. In the
    // IPv4 table the device is column 0 and the destination column 1, so eight zeros there mark
    // the default route. In the IPv6 table the destination is column 0, its prefix length column 1
    // and the device column 9. A file that cannot be read loads as empty text and gives false.
    bool hasDefaultRoute (const juce::File& table, bool ipv6)
    {
        juce::StringArray lines;
        lines.addLines (table.loadFileAsString());

        for (auto& line : lines)
        {
            // Splitting on spaces and tabs and then dropping empty tokens copes with the column
            // padding, so fields[i] is the i-th column whatever the spacing.
            auto fields = juce::StringArray::fromTokens (line, " \t", {});
            fields.removeEmptyStrings();

            if (ipv6)
            {
                // destination prefix "000..0" with length 00, not the loopback device
                if (fields.size() >= 10 && fields[0] == juce::String::repeatedString ("0", 32)
                    && fields[1] == "00" && fields[9] != "lo")
                    return true;
            }
            else if (fields.size() >= 2 && fields[1] == "00000000" && fields[0] != "lo")
            {
                return true;
            }
        }
        return false;
    }
}

juce::String readUrlAsText (const juce::URL& url, bool usePost, int* statusCode, const std::function<bool()>& shouldStop)
{
    juce::WebInputStream stream (url, usePost);
    stream.withConnectionTimeout (2000).withNumRedirectsToFollow (5);

    int status = 0;
    bool stopped = false;
    juce::MemoryBlock block;
    {
        // With noDeadline only shouldStop can cancel the stream. The watch is scoped so that its
        // destructor has joined the watching thread before the stream's state is examined below.
        const StreamWatch watch (stream, StreamWatch::noDeadline, shouldStop);

        if (stream.connect (nullptr))
        {
            status = stream.getStatusCode();
            stream.readIntoMemoryBlock (block);
        }

        // Read while the watch still exists, because it is destroyed at the end of this block.
        stopped = watch.stopped();
    }

    // Cut short, by the caller or by the server (an error of the stream, such
    // as a chunked answer without its last chunk), the answer is not one.
    if (stopped || stream.isError())
        block.reset();

    // The status is still reported when the body was discarded above, so a caller can see, for
    // example, a 404 alongside an empty answer.
    if (statusCode != nullptr)
        *statusCode = status;

    if (block.getSize() == 0)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

juce::String Fetched::text() const
{
    return body.getSize() == 0 ? juce::String()
                               : juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int) body.getSize());
}

// The outcome is decided in this order: interruption by the watch, no connection, an HTTP status
// of 400 or more, then, after reading, the size cap, a broken stream, and otherwise answered. Only
// answered moves the body into the result.
Fetched fetch (const juce::URL& url, bool usePost, const FetchLimits& limits,
               const std::function<bool()>& shouldStop, const std::function<void()>& whileReading)
{
    using Outcome = Fetched::Outcome;
    Fetched result;

    juce::WebInputStream stream (url, usePost);
    // The connect timeout is the smaller of 2000 ms and the deadline, and at least 1 ms. A
    // deadline of 500 gives 500, and a deadline of 0 or below gives 1.
    stream.withConnectionTimeout (juce::jmin (2000, juce::jmax (1, limits.deadlineMs)))
          .withNumRedirectsToFollow (5);

    bool overCap = false, broken = false;
    juce::MemoryBlock body;
    {
        const StreamWatch watch (stream, limits.deadlineMs, shouldStop);

        // Stop is checked before expiry, so a request that is both stopped and past its deadline
        // reports stopped. A true answer has already set the outcome.
        auto interrupted = [&]
        {
            if (watch.stopped())     { result.outcome = Outcome::stopped;  return true; }
            if (watch.expired())     { result.outcome = Outcome::timedOut; return true; }
            return false;
        };

        // A connect that fails because the watch cancelled it reports stopped or timedOut, not
        // noConnection.
        if (! stream.connect (nullptr))
        {
            if (! interrupted())
                result.outcome = Outcome::noConnection;
            return result;
        }

        result.status = stream.getStatusCode();
        if (result.status >= 400)
        {
            result.outcome = Outcome::httpError;
            return result;
        }

        // A declared length above maxBytes ends the request before any byte is read. An unknown
        // length, which JUCE reports as negative, never trips this check.
        const auto total = stream.getTotalLength();
        overCap = total > limits.maxBytes;

        juce::HeapBlock<char> buffer (65536);

        // Reads in 64 KiB pieces until the stream is exhausted or the body passes the cap. With a
        // cap of 1 MiB, the first piece that takes the body past 1 MiB ends the loop, so at most
        // one piece beyond the cap is held.
        while (! overCap && ! stream.isExhausted())
        {
            const int n = stream.read (buffer.get(), 65536);
            if (n <= 0)
                break;

            body.append (buffer.get(), (size_t) n);
            overCap = (juce::int64) body.getSize() > limits.maxBytes;

            if (whileReading != nullptr)
                whileReading();
        }

        // A cancel during reading makes read return early, so the watch is asked again before the
        // body is judged.
        if (interrupted())
            return result;

        // A length mismatch counts only when the server declared a length and the cap was not hit.
        // For example, total 1000 with 600 bytes read means the connection ended early.
        broken = stream.isError() || (total > 0 && ! overCap && (juce::int64) body.getSize() != total);
    }

    // tooLarge takes precedence over broken, and neither outcome keeps the body.
    if (overCap)
        result.outcome = Outcome::tooLarge;
    else if (broken)
        result.outcome = Outcome::broken;
    else
    {
        result.outcome = Outcome::answered;
        result.body = std::move (body);
    }

    return result;
}

juce::int64 leadingInteger (const juce::String& text)
{
    return TextRules::leadingInteger (text);
}

// The route table files are copied under the lock and then read without it. Reachable needs a
// default route in either family, plus an interface that is up, running, not loopback and holds an
// IPv4 or IPv6 address. A failing getifaddrs counts as unreachable.
bool systemReportsReachable()
{
    juce::File table4, table6;
    {
        const juce::ScopedLock sl (configLock);
        table4 = routeTable4;
        table6 = routeTable6;
    }

    if (! hasDefaultRoute (table4, false) && ! hasDefaultRoute (table6, true))
        return false;

    ifaddrs* list = nullptr;
    if (getifaddrs (&list) != 0)
        return false;

    bool found = false;
    // The loop stops at the first matching interface, and the list is freed once getifaddrs has
    // succeeded.
    for (auto* a = list; a != nullptr && ! found; a = a->ifa_next)
        found = a->ifa_addr != nullptr
             && (a->ifa_flags & IFF_UP) != 0
             && (a->ifa_flags & IFF_RUNNING) != 0
             && (a->ifa_flags & IFF_LOOPBACK) == 0
             && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6);

    freeifaddrs (list);
    return found;
}

void setRouteTables (const juce::File& ipv4, const juce::File& ipv6)
{
    const juce::ScopedLock sl (configLock);
    // A default-constructed File selects that family's /proc/net file, so passing two empty Files
    // undoes a redirection to other files.
    routeTable4 = ipv4 == juce::File() ? juce::File ("/proc/net/route") : ipv4;
    routeTable6 = ipv6 == juce::File() ? juce::File ("/proc/net/ipv6_route") : ipv6;
}

bool isLoopbackAddress (const juce::String& address)
{
    auto rest = address.trim();
    if (rest.contains ("://"))
        rest = rest.fromFirstOccurrenceOf ("://", false, false);

    auto hostAndPort = rest.upToFirstOccurrenceOf ("/", false, false)
                           .upToFirstOccurrenceOf ("?", false, false)
                           .upToFirstOccurrenceOf ("#", false, false);
    // The last '@' is used, so userinfo that itself holds an '@' still leaves only the host.
    if (hostAndPort.contains ("@"))
        hostAndPort = hostAndPort.fromLastOccurrenceOf ("@", false, false);

    juce::String host;
    if (hostAndPort.startsWithChar ('['))
        host = hostAndPort.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false);
    else
        host = hostAndPort.upToFirstOccurrenceOf (":", false, false);

    host = host.toLowerCase();
    if (host == "localhost" || host == "::1")
        return true;

    // A dotted IPv4 address whose first number is 127, each of its four numbers 0 to 255.
    auto parts = juce::StringArray::fromTokens (host, ".", {});
    if (parts.size() != 4 || parts[0] != "127")
        return false;

    for (auto& p : parts)
        if (p.isEmpty() || p.length() > 3 || ! p.containsOnly ("0123456789") || p.getIntValue() > 255)
            return false;

    return true;
}

// A probe set through setReachabilityProbe replaces the whole test. It is copied under the lock
// and called without holding it.
bool isReachable()
{
    std::function<bool()> probe;
    {
        const juce::ScopedLock sl (configLock);
        probe = reachabilityProbe;
    }

    if (probe)
        return probe();

    return isLoopbackAddress (getMakerAddress()) || systemReportsReachable();
}

// With no maker address, the system test alone decides. Otherwise a bounded POST to /time/ must
// succeed and its body must begin with a positive integer; answers such as "0", "-5" or text
// without leading digits mean offline.
bool isOnline (const std::function<bool()>& shouldStop)
{
    if (! isReachable())
        return false;

    if (! isMakerConfigured())
        return true;

    const auto answer = fetch (makerUrl ("/time/"), true, { fetchDeadlineMs, maxTimeAnswerBytes }, shouldStop);
    return answer.ok() && leadingInteger (answer.text()) > 0;
}

bool isMakerConfigured()
{
    return getMakerAddress().isNotEmpty();
}

juce::String getMakerAddress()
{
    const juce::ScopedLock sl (configLock);
    return makerAddress;
}

void setMakerAddress (const juce::String& base)
{
    const juce::ScopedLock sl (configLock);
    makerAddress = base.trim().trimCharactersAtEnd ("/");
}

juce::URL makerUrl (const juce::String& path)
{
    return juce::URL (getMakerAddress() + path);
}

void setReachabilityProbe (std::function<bool()> probe)
{
    const juce::ScopedLock sl (configLock);
    reachabilityProbe = std::move (probe);
}
}
