#include "core/platform/NetworkStatus.h"
#include "core/TextRules.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace NetworkStatus
{
const char* const defaultMakerAddress = "https://cuvantrel.app";

namespace
{
    juce::CriticalSection configLock;
    juce::String makerAddress { defaultMakerAddress };
    std::function<bool()> reachabilityProbe;

    bool hasDefaultRoute (const char* table, bool ipv6)
    {
        juce::StringArray lines;
        lines.addLines (juce::File (table).loadFileAsString());

        for (auto& line : lines)
        {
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

juce::String readUrlAsText (const juce::URL& url, bool usePost, int* statusCode)
{
    int status = 0;
    auto options = juce::URL::InputStreamOptions (usePost ? juce::URL::ParameterHandling::inPostData
                                                          : juce::URL::ParameterHandling::inAddress)
                       .withConnectionTimeoutMs (2000)
                       .withNumRedirectsToFollow (5)
                       .withStatusCode (&status);

    const juce::ScopeGuard reportStatus { [&] { if (statusCode != nullptr) *statusCode = status; } };

    auto stream = url.createInputStream (options);
    if (stream == nullptr)
        return {};

    juce::MemoryBlock block;
    stream->readIntoMemoryBlock (block);

    if (block.getSize() == 0)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

juce::int64 leadingInteger (const juce::String& text)
{
    return TextRules::leadingInteger (text);
}

bool systemReportsReachable()
{
    if (! hasDefaultRoute ("/proc/net/route", false) && ! hasDefaultRoute ("/proc/net/ipv6_route", true))
        return false;

    ifaddrs* list = nullptr;
    if (getifaddrs (&list) != 0)
        return false;

    bool found = false;
    for (auto* a = list; a != nullptr && ! found; a = a->ifa_next)
        found = a->ifa_addr != nullptr
             && (a->ifa_flags & IFF_UP) != 0
             && (a->ifa_flags & IFF_RUNNING) != 0
             && (a->ifa_flags & IFF_LOOPBACK) == 0
             && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6);

    freeifaddrs (list);
    return found;
}

bool isOnline()
{
    std::function<bool()> probe;
    {
        const juce::ScopedLock sl (configLock);
        probe = reachabilityProbe;
    }

    const bool reachable = probe ? probe() : systemReportsReachable();
    if (! reachable)
        return false;

    return leadingInteger (readUrlAsText (makerUrl ("/time/"), true)) > 0;
}

juce::String getMakerAddress()
{
    const juce::ScopedLock sl (configLock);
    return makerAddress;
}

void setMakerAddress (const juce::String& base)
{
    const juce::ScopedLock sl (configLock);
    makerAddress = base.trim().isEmpty() ? juce::String (defaultMakerAddress)
                                         : base.trim().trimCharactersAtEnd ("/");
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
