/*
 * Collects facts about this machine and user into a SystemFacts, then turns three stores of the
 * data folder into JSON texts for one recipe run. The caller reads the facts with readSystemFacts
 * first and passes them to build. build reads the allowed folders, the allowed apps and the global
 * variables. It adds per-recipe subfolders to the folders object and writes the run and system
 * keys into the global variables through setKeys. A store that holds no object is replaced by a
 * fresh empty object, so the later property writes always have an object to work on, and build
 * calls no store write itself.
 */
#include "engine/RunEnvironment.h"
#include "core/JsonStore.h"
#include "core/platform/SystemFacts.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RunEnvironment
{
namespace
{
    juce::String special (juce::File::SpecialLocationType type)
    {
        return juce::File::getSpecialLocation (type).getFullPathName();
    }

    // The full name from the account's comment field, else the login name.
    juce::String fullUserName()
    {
        // getpwuid gives null when the user ID has no account entry; the login name is then used.
        if (auto* pw = getpwuid (getuid()))
        {
            // The comment field may hold several comma-separated parts, and pw_gecos itself may be
            // null; only the trimmed text before the first comma is kept, so "Full Name,Room 4,,"
            // gives "Full Name".
            const auto gecos = juce::String::fromUTF8 (pw->pw_gecos != nullptr ? pw->pw_gecos : "")
                                   .upToFirstOccurrenceOf (",", false, false).trim();
            if (gecos.isNotEmpty())
                return gecos;
        }

        return juce::SystemStats::getLogonName();
    }

    // The home folder's file identifier, else every distinct non-zero hardware address.
    juce::StringArray deviceIdentifiers()
    {
        struct stat info {};

        // A failed stat, or an identifier of zero, falls through to the hardware addresses. The
        // result is one hex entry in the first case (identifier 255 gives "ff") and zero or more
        // addresses in the second.
        if (stat (special (juce::File::userHomeDirectory).toRawUTF8(), &info) == 0 && info.st_ino != 0)
            return { juce::String::toHexString ((juce::int64) info.st_ino) };

        juce::StringArray addresses;

        // An address seen on several interfaces is added once, and null addresses are skipped.
        for (auto& mac : juce::MACAddress::getAllAddresses())
            if (! mac.isNull())
                addresses.addIfNotAlreadyThere (mac.toString ("-"));

        return addresses;
    }

    // Drops whole characters from the end until the UTF-8 size fits, so a multi-byte character is
    // never split: maxBytes 4 on "abcé" (5 bytes) drops "é" and gives "abc". Each pass measures
    // the string again.
    juce::String firstBytes (const juce::String& text, int maxBytes)
    {
        auto s = text;
        while ((int) s.getNumBytesAsUTF8() > maxBytes)
            s = s.dropLastCharacters (1);
        return s;
    }

    // A missing store, or a value that has no DynamicObject such as an array or a number, becomes
    // a new empty object, so callers may use getDynamicObject() on the result without a null
    // check.
    juce::var readObject (const juce::File& dataFolder, const char* section)
    {
        auto value = JsonStore::readRaw (dataFolder, section);
        return value.getDynamicObject() != nullptr ? value : juce::var (new juce::DynamicObject());
    }

    juce::String toText (const juce::var& object)
    {
        // Multi-line JSON, with doubles written to at most 15 decimal places.
        return juce::JSON::toString (object, false, 15);
    }
}

SystemFacts readSystemFacts (int cpuMegahertz)
{
    SystemFacts f;
    f.userHomeDirectory = special (juce::File::userHomeDirectory);
    f.userApplicationDataDirectory = special (juce::File::userApplicationDataDirectory);
    f.commonApplicationDataDirectory = special (juce::File::commonApplicationDataDirectory);
    f.userDocumentsDirectory = special (juce::File::userDocumentsDirectory);
    f.commonDocumentsDirectory = special (juce::File::commonDocumentsDirectory);
    f.globalApplicationsDirectory = special (juce::File::globalApplicationsDirectory);
    f.juceVersion = juce::SystemStats::getJUCEVersion();
    // The macOS fields are set to their non-macOS values here, whatever the host.
    f.isMacOS = false;
    f.macOSCode = "-";
    // True only when the executable's third parent folder ends in ".appex": for
    // X.appex/Contents/MacOS/exe, the three steps up reach X.appex.
    f.sandboxed = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                      .getParentDirectory().getParentDirectory().getParentDirectory().hasFileExtension (".appex");
    f.osName = ::SystemFacts::osName();
    f.is64bit = juce::SystemStats::isOperatingSystem64Bit();
    f.userName = fullUserName();
    f.computerName = computerNameFromHost (juce::SystemStats::getComputerName());
    f.userLanguage = ::SystemFacts::userLanguage();
    f.userRegion = ::SystemFacts::userRegion();
    f.displayLanguage = ::SystemFacts::displayLanguage();
    // A missing or unreadable file gives empty text.
    f.deviceDescription = juce::File ("/sys/class/dmi/id/product_name").loadFileAsString().trim();
    f.deviceManufacturer = ::SystemFacts::manufacturer();
    f.deviceIdentifiers = deviceIdentifiers();
    f.numCpus = juce::SystemStats::getNumCpus();
    f.numPhysicalCpus = juce::SystemStats::getNumPhysicalCpus();
    // A negative reading is stored as 0.
    f.cpuMegahertz = juce::jmax (0, cpuMegahertz);
    // A juce::String holds no zero bytes: the vendor text is whole as it comes.
    f.cpuVendor = juce::SystemStats::getCpuVendor();
    f.cpuModel = firstBytes (juce::SystemStats::getCpuModel(), 64);
    f.memorySizeMB = juce::SystemStats::getMemorySizeInMegabytes();
    f.pathSeparator = juce::File::getSeparatorString();
    return f;
}

// The name is first capped at 255 bytes. The last ".local" is found in a lower-case copy, so
// "Box.LOCAL" gives "Box", and anything after that ending is cut too: "a.local.x" gives "a".
juce::String computerNameFromHost (const juce::String& host)
{
    const auto name = firstBytes (host, 255);
    const int cut = name.toLowerCase().lastIndexOf (".local");
    return cut >= 0 ? name.substring (0, cut) : name;
}

// devmode and debug both carry debugMode, and PathSeparatorString and pss both carry the
// separator, so the 34 keys hold 32 distinct values.
void setKeys (juce::DynamicObject& g, const Run& run, const SystemFacts& f)
{
    juce::Array<juce::var> identifiers;
    for (auto& id : f.deviceIdentifiers)
        identifiers.add (id);

    g.setProperty ("recipe_name", run.recipeName);
    g.setProperty ("recipe_path", run.recipePath);
    g.setProperty ("devmode", run.debugMode);
    g.setProperty ("JUCEVersion", f.juceVersion);
    g.setProperty ("start_epoch", run.startEpoch);
    g.setProperty ("userHomeDirectory", f.userHomeDirectory);
    g.setProperty ("userApplicationDataDirectory", f.userApplicationDataDirectory);
    g.setProperty ("commonApplicationDataDirectory", f.commonApplicationDataDirectory);
    g.setProperty ("userDocumentsDirectory", f.userDocumentsDirectory);
    g.setProperty ("commonDocumentsDirectory", f.commonDocumentsDirectory);
    g.setProperty ("globalApplicationsDirectory", f.globalApplicationsDirectory);
    g.setProperty ("isMacOS", f.isMacOS);
    g.setProperty ("MacOS", f.macOSCode);
    g.setProperty ("Sandboxed", f.sandboxed);
    g.setProperty ("OSname", f.osName);
    g.setProperty ("is64bit", f.is64bit);
    g.setProperty ("UserName", f.userName);
    g.setProperty ("ComputerName", f.computerName);
    g.setProperty ("UserLanguage", f.userLanguage);
    g.setProperty ("UserRegion", f.userRegion);
    g.setProperty ("DisplayLanguage", f.displayLanguage);
    g.setProperty ("DeviceDescription", f.deviceDescription);
    g.setProperty ("DeviceManufacturer", f.deviceManufacturer);
    g.setProperty ("DeviceIdentifiers", identifiers);
    g.setProperty ("NumCpus", f.numCpus);
    g.setProperty ("NumPhysicalCpus", f.numPhysicalCpus);
    g.setProperty ("CpuMegahertz", f.cpuMegahertz);
    g.setProperty ("CpuVendor", f.cpuVendor);
    g.setProperty ("CpuModel", f.cpuModel);
    g.setProperty ("MemorySizeMB", f.memorySizeMB);
    g.setProperty ("PathSeparatorString", f.pathSeparator);
    g.setProperty ("pss", f.pathSeparator);
    g.setProperty ("flavour", run.flavour);
    g.setProperty ("debug", run.debugMode);
}

Texts build (const juce::File& dataFolder, const Run& run, const SystemFacts& facts)
{
    Texts texts;

    // Per-recipe output, content and temp folders. A name that would step out
    // of its folder ("." or "..") leaves the entry as it is.
    auto folders = readObject (dataFolder, "allowed_folders");
    // An empty name, "." or ".." would make getChildFile return the folder itself or its parent.
    // Such names therefore leave all three entries unchanged.
    const bool usableName = run.recipeName.isNotEmpty() && run.recipeName != "." && run.recipeName != "..";

    for (auto* role : { "output", "content", "temp" })
    {
        const auto path = folders.getProperty (role, {}).toString();

        // Only a non-empty absolute path gets the subfolder, so a relative or missing entry stays
        // as it is and no juce::File is built from a relative path. For example, output
        // "/data/out" with recipe "soup" becomes "/data/out/soup".
        if (path.isNotEmpty() && usableName && juce::File::isAbsolutePath (path))
            folders.getDynamicObject()->setProperty (role, juce::File (path).getChildFile (run.recipeName).getFullPathName());
    }

    texts.folders = toText (folders);

    // The tools list reaches the script only as JSON written here, never as the file's text.
    texts.apps = toText (readObject (dataFolder, "allowed_apps"));

    // Keys that are already in the global_var store are overwritten by setKeys with the run's
    // values.
    auto gvar = readObject (dataFolder, "global_var");
    setKeys (*gvar.getDynamicObject(), run, facts);
    texts.gvar = toText (gvar);

    return texts;
}
}
