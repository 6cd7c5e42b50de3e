/*
 * Builds the About box's texts: a version line made from the build time and the build number, an
 * optional offline marker, the last five entries of two fixed change logs, and a closing notice.
 * parseBuildTime turns the compiler's __DATE__ and __TIME__ texts into a UTC juce::Time, which
 * message then formats in local time. Every function only reads constants, so none depends on
 * another being called first.
 */
#include "ui/main/AboutText.h"

namespace
{
    // The last five lines of a change log, each tab-indented, newest last.
    juce::String latest (const juce::StringArray& log)
    {
        // Tab-indenting each entry sets it off under its heading in the message.
        juce::StringArray lines;
        for (auto& entry : log)
            lines.add ("\t" + entry);

        // The start is size minus five, held at zero. With seven entries it starts at 2 and joins
        // entries 2 to 6; with three it starts at 0, and joinIntoString clamps the count to the
        // three there are.
        return lines.joinIntoString ("\n", juce::jmax (lines.size(), 5) - 5, 5);
    }
}

namespace AboutText
{
const juce::StringArray& appChanges()
{
    // A function-local static is built once, on the first call, and lives until exit, so the
    // returned reference stays valid for every caller.
    static const juce::StringArray log {
        "280:added reselecting of recipe after tool installation, added tool installers check on new recipe drop,fixed recipe cancel process on exit signal of app",
        "283:fix for re-asking of tools installer, fix for external file drop list index and grouping",
        "300:fix for server connection blocking interface on local network",
        "304:fix for files properties updating w/o setFiles",
        "307:fix extended patch for lan w/o online connection on macOS",
        "310:updated recipes, changed URL calls lower timeout and redirects",
        "315:added missing gvars, resolved build warnings"
    };
    return log;
}

const juce::StringArray& coreChanges()
{
    // Entries are in release order, so latest() shows the newest five.
    static const juce::StringArray log {
        "0.4.0: Base release open beta",
        "0.4.1: added shellExecute(),revealPath(),fix:getObjectValue return type,added system paths in gvar",
        "0.4.2: added launchInBrowser",
        "0.5.0: new dialog system",
        "0.5.1: added array modifier functions",
        "0.5.2: added object get and set functions",
        "0.5.3: added objectToString oneline and max decimal args",
        "0.5.4: added findSubString",
        "0.5.5: added 'grabfocus' and 'silent' for components",
        "0.5.6: fixed UTF-16 string for cmd(), changed shellExecute to use working directory of executable, fixed cmd callback dependancy on cmd output, fix set/getObjectValue",
        "0.5.7: added more default string manipulation functions",
        "0.5.8: added getApproximateTimeDescription, getTimeDescription,getTimeComponents",
        "0.5.9: added findSubStringBTF, getStringTokens, checkDependencies, adjusted permission dialogs",
        "0.6.0: added getFormDialog",
        "0.6.1: added ignore_dependencies to header",
        "0.6.2: updated getFormDialog (grabfcous, size)",
        "0.6.3: added optional custom dialog callback (backward compatible, default: dialog_callback)",
        "0.6.4: added getFileSHA256, simplified system/debug permissions questions",
        "0.6.5: changed dialog callback. omit dialog_callback on dialog init"
    };
    return log;
}

juce::String title()
{
    return "Cuvantrel - recipes for your files";
}

juce::String buildNumber()
{
    // Keeps the text after the last dot, so a version "1.2.315" gives "315"; a version with no dot
    // comes back whole.
    return juce::String (JUCE_APPLICATION_VERSION_STRING).fromLastOccurrenceOf (".", false, false);
}

juce::String message (juce::Time build, bool offline)
{
    // The version reads as the build day in local time, then "-r", then the build number, e.g.
    // "YYYY-MM-DD-r315".
    return "version " + build.formatted ("%Y-%m-%d-r") + buildNumber() + "\n\n"
         + (offline ? "\n\n[working offline]\n\n" : "")
         + "\nlatest changes:\n" + latest (appChanges())
         + "\n\nlatest core changes:\n" + latest (coreChanges())
         + "\n\nCuvantrel comes with no warranty. Recipes run with your rights on your files: "
           "run only recipes whose chef you trust.";
}

juce::Time parseBuildTime (const juce::String& date, const juce::String& time)
{
    // __DATE__ pads a one-digit day with a blank ("Aug  5 2024").
    const auto parts = juce::StringArray::fromTokens (date.trim().replace ("  ", " "), " ", {});
    // A time such as "09:05:01" splits into three fields.
    const auto clock = juce::StringArray::fromTokens (time, ":", {});
    // The index counts from zero, as juce::Time's months do, so "Aug" gives 7; an unknown name
    // gives -1.
    const int month = juce::StringArray ({ "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" }).indexOf (parts[0]);

    // Any malformed input yields a default juce::Time rather than a wrong moment.
    if (parts.size() != 3 || clock.size() != 3 || month < 0)
        return {};

    // The last argument false makes the fields UTC, not local time.
    return juce::Time (parts[2].getIntValue(), month, parts[1].getIntValue(),
                       clock[0].getIntValue(), clock[1].getIntValue(), clock[2].getIntValue(), 0, false);
}

juce::Time buildTime()
{
    // The texts are fixed when this file is compiled, not when the program links.
    return parseBuildTime (__DATE__, __TIME__);
}
}
