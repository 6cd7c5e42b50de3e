/*
 * Reads facts about the system from Linux sources: /etc/os-release, the locale environment
 * variables, the host name and the DMI vendor file. Each falls back to a fixed value or empty text
 * when its source is missing.
 */
#include "core/platform/SystemFacts.h"

namespace SystemFacts
{
namespace
{
    juce::String localeName()
    {
        // The first non-empty value wins, in the order LC_ALL, LC_MESSAGES, LANG.
        for (auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        {
            const auto v = juce::SystemStats::getEnvironmentVariable (name, {});
            if (v.isNotEmpty())
                return v;
        }
        return {};
    }

    // "en_US.UTF-8@euro" -> "en_US"
    juce::String localeStem()
    {
        auto l = localeName().upToFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf ("@", false, false);
        // The C and POSIX locales, and no locale at all, count as "en". userRegion then returns
        // empty text, because "en" has no '_'.
        return (l == "C" || l == "POSIX" || l.isEmpty()) ? juce::String ("en") : l;
    }
}

juce::String osName()
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/etc/os-release").loadFileAsString());

    for (auto& line : lines)
        if (line.startsWith ("PRETTY_NAME="))
            return line.fromFirstOccurrenceOf ("=", false, false).unquoted();

    return "Linux";
}

juce::String userLanguage()
{
    // For example, "en_US" gives "en". A stem without '_', such as "de", is returned whole.
    return localeStem().upToFirstOccurrenceOf ("_", false, false);
}

juce::String userRegion()
{
    // For example, "en_US" gives "US". A stem without '_' gives empty text, since
    // fromFirstOccurrenceOf returns nothing when the character is absent.
    return localeStem().fromFirstOccurrenceOf ("_", false, false);
}

juce::String displayLanguage()
{
    // LANGUAGE is a colon-separated list and only its first entry counts. For example, "pt_BR:en"
    // gives "pt_BR", returned as "pt-BR".
    const auto preferred = juce::SystemStats::getEnvironmentVariable ("LANGUAGE", {})
                               .upToFirstOccurrenceOf (":", false, false)
                               .upToFirstOccurrenceOf (".", false, false);
    const auto stem = preferred.isNotEmpty() ? preferred : localeStem();
    return stem.replaceCharacter ('_', '-');
}

juce::String computerName()
{
    auto name = juce::SystemStats::getComputerName();
    // Searching the lowercased name also finds ".LOCAL", so "Box.Local" becomes "Box".
    const int cut = name.toLowerCase().lastIndexOf (".local");
    return cut >= 0 ? name.substring (0, cut) : name;
}

juce::String manufacturer()
{
    return juce::File ("/sys/class/dmi/id/sys_vendor").loadFileAsString().trim();
}

int cpuMegahertz()
{
    return juce::jmax (0, juce::SystemStats::getCpuSpeedInMegahertz());
}
}
