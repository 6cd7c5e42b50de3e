/*
 * Decides whether a script's native call may go ahead, and asks the user through a dialog form
 * when it must. requestFor maps a function name and its arguments to a Request: a kind (none,
 * debug or system), a title, the question text and the value to hand back on refusal. allows then
 * routes the request to checkDebug or checkSystem. The system grant is state shared across calls:
 * when it reads -1, the first system request asks and stores 1 or 0, and later system requests are
 * refused outright or passed on to the debug check. Each question reaches every app listener's
 * showDialog through ask.
 */
#include "engine/ScriptPermissions.h"
#include "core/ListenerArray.h"
#include "natives/JobContext.h"

namespace
{
    // Paths in questions show each backslash twice: C:\a becomes C:\\a.
    juce::String doubledBackslashes (const juce::String& path)
    {
        return path.replace ("\\", "\\\\");
    }

    // Properties are set in list order, so a repeated key keeps the last value.
    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();

        for (auto& [key, value] : properties)
            o->setProperty (key, value);

        return juce::var (o);
    }

    // The form stores the pressed button's "returns" value; only the okay
    // button's number 1 is consent.
    bool isOkay (const juce::var& result)
    {
        // The initial false, or any non-object answer, counts as no consent.
        if (! result.isObject())
            return false;

        auto v = result.getProperty ("okay_button", {});
        // An integer 1, a double 1.0 or a bool true passes; the text "1" does not.
        return (v.isInt() || v.isInt64() || v.isDouble() || v.isBool()) && (double) v == 1.0;
    }
}

// Only a positive value replaces the grant's declared default, so zero or a negative value leaves
// the default in place.
ScriptPermissions::ScriptPermissions (int permissionValue, bool debugDialogsOn, bool recipeVerified,
                                      const juce::String& title)
    : debugDialogs (debugDialogsOn), flavour (recipeVerified), recipeTitle (title)
{
    if (permissionValue > 0)
        systemGrant = permissionValue;
}

// The refusal of the wrappers that answer 1 or 0: the same kind of number as
// the script's literal 0 (a 64-bit integer), so the wrapper tells it apart.
static const juce::var refusedWithZero ((juce::int64) 0);

// Names are compared ignoring case. A name that matches no branch returns r as
// default-constructed, and a void refusal value is handed back where {} is given.
ScriptPermissions::Request ScriptPermissions::requestFor (const juce::String& name,
                                                          const juce::var::NativeFunctionArgs& args) const
{
    auto arg = [&args] (int k) { return NativeArgs::text (args, k); };
    auto is = [&name] (const char* n) { return name.equalsIgnoreCase (n); };

    Request r;
    auto debug = [&r, this] (const juce::String& question, juce::var refusal)
    {
        r = { Kind::debug, recipeTitle, question, refusal };
    };

    // Order matters here: the "bin" branches for the folder functions come before the general
    // ones, so a "bin" entry gets a system request instead of a debug one.
    if (is ("cmd"))
        r = { Kind::system, "cmd", "Do you want to run : " + arg (1) + " ?", {} };
    else if (is ("shellExecute"))
        r = { Kind::system, "Shell execute", "Do you want to run : " + doubledBackslashes (arg (1)) + " ?", {} };
    else if (is ("setAllowedApps"))
        r = { Kind::system, recipeTitle, "Allow app install " + arg (1) + "?", refusedWithZero };
    else if (is ("removeAllowedApps"))
        r = { Kind::system, recipeTitle, "Allow app removal " + arg (1) + "?", refusedWithZero };
    else if (is ("downloadFile"))
        debug ("Do you want to download\n" + arg (2) + "\nsaved to\n" + doubledBackslashes (arg (1)) + " ?", refusedWithZero);
    else if (is ("unzipfile"))
        debug ("Do you want to unzip\n" + doubledBackslashes (arg (1)) + "\nto " + doubledBackslashes (arg (2)) + " ?", refusedWithZero);
    else if (is ("deletefile"))
        debug ("Delete file?\n" + doubledBackslashes (arg (1)), {});
    else if (is ("copyfile"))
        debug ("Copy file\n" + doubledBackslashes (arg (1)) + "\nto\n" + doubledBackslashes (arg (2)), {});
    else if (is ("renamefile"))
        debug ("Rename file?\n" + doubledBackslashes (arg (1)) + "\nto\n" + doubledBackslashes (arg (2)), {});
    else if (is ("deletefolder"))
        debug ("Delete folder and all files in it?\n" + doubledBackslashes (arg (1)), {});
    else if (is ("makeFolder"))
        debug ("Create folder?\n" + doubledBackslashes (arg (1)), {});
    else if (is ("setGlobalVar"))
        debug ("Update Global Variable?\nSet '" + arg (1) + "' to " + arg (2), refusedWithZero);
    else if (is ("removeGlobalVar"))
        debug ("Remove Global Variable?\n'" + arg (1) + "'", refusedWithZero);
    // The "bin" entry says which tools cmd may run without the whitelist.
    else if (is ("setAllowedFolders") && arg (1).trim().equalsIgnoreCase ("bin"))
        r = { Kind::system, recipeTitle, "Allow the bin folder to become " + arg (2) + "?", refusedWithZero };
    else if (is ("removeAllowedFolders") && arg (1).trim().equalsIgnoreCase ("bin"))
        r = { Kind::system, recipeTitle, "Allow removal of the bin folder?", refusedWithZero };
    else if (is ("setAllowedFolders"))
        debug ("Update folder whitelist?\nAllow '" + arg (1) + "' to\n\n" + arg (2), refusedWithZero);
    else if (is ("removeAllowedFolders"))
        debug ("Remove folder whitelist?\n'" + arg (1) + "'", refusedWithZero);
    else if (is ("launchInDefaultBrowser"))
        debug ("Do you want open browser to:\n" + arg (1) + " ?", {});

    return r;
}

bool ScriptPermissions::allows (Helpers& helpers, const Request& request)
{
    switch (request.kind)
    {
        // Kind::none passes without any dialog or log line.
        case Kind::none:    return true;
        case Kind::debug:   return checkDebug (helpers, request.cmdname, request.question);
        case Kind::system:  return checkSystem (helpers, request.cmdname, request.question);
    }

    // Reached only for a kind value outside the three listed.
    return false;
}

bool ScriptPermissions::checkDebug (Helpers& helpers, const juce::String& cmdname, const juce::String& question)
{
    // A verified recipe with debug dialogs off passes silently. An unverified recipe, or any
    // recipe with debug dialogs on, logs a line and asks every time.
    if (flavour && ! debugDialogs)
        return true;

    echo (helpers, "Debug Permission check " + juce::String (systemGrant.load()) + " " + (debugDialogs ? "1" : "0"));
    return ask (helpers, "Debug Permission check", cmdname, question);
}

bool ScriptPermissions::checkSystem (Helpers& helpers, const juce::String& cmdname, const juce::String& question)
{
    // The answer is stored, so the system question is asked once. For example, with the grant at
    // -1 and okay pressed, this call returns true and the grant becomes 1. Later system requests
    // then go through checkDebug instead.
    if (systemGrant.load() == -1)
    {
        echo (helpers, "System Permission Check " + juce::String (systemGrant.load()) + " " + (debugDialogs ? "1" : "0"));
        const bool granted = ask (helpers, "System Permission check", cmdname, question);
        systemGrant = granted ? 1 : 0;
        return granted;
    }

    // Any grant other than 0 and -1 (for example 2 from the constructor) is left to the debug
    // check.
    if (systemGrant.load() != 0)
        return checkDebug (helpers, cmdname, question);

    // A grant of 0 refuses without asking.
    return false;
}

bool ScriptPermissions::ask (Helpers& helpers, const juce::String& headerLine, const juce::String& cmdname,
                             const juce::String& question)
{
    // With no job, an exit is never considered requested.
    auto exitRequested = [&helpers] { return helpers.job != nullptr && helpers.job->isExitRequested(); };

    if (exitRequested())
        return false;

    // The result starts as "no answer"; a dialog that is ended by cancel or
    // shutdown leaves it so.
    juce::var result (false);
    // Every listener receives the same result variable, so the last value written to it decides.
    const auto form = permissionForm (headerLine, cmdname, question);

    ListenerArray::call (helpers.appListeners, [&] (AppListener& l)
    {
        l.showDialog ({}, {}, {}, form, {}, result);
    });

    // The exit flag is checked again after the dialog, so an okay given while shutdown was
    // requested still refuses.
    return isOkay (result) && ! exitRequested();
}

void ScriptPermissions::echo (Helpers& helpers, const juce::String& text) const
{
    ListenerArray::call (helpers.appListeners, [&text] (AppListener& l) { l.writeToLog (text); });
}

// The okay button returns 1 and cancel returns 0, stored under their keys; isOkay reads
// okay_button from that result.
juce::var ScriptPermissions::permissionForm (const juce::String& headerLine, const juce::String& cmdname,
                                             const juce::String& question)
{
    return object ({
        { "header", object ({ { "type", "text" }, { "label", headerLine + "\n" + cmdname }, { "just", "l" },
                              { "bounds", object ({ { "x", 5 }, { "h", 50 }, { "w", 450 } }) } }) },
        { "header2", object ({ { "type", "text" }, { "label", question }, { "just", "l" },
                               { "bounds", object ({ { "x", 5 }, { "h", 85 }, { "w", 450 } }) } }) },
        { "okay_button", object ({ { "is_okay", true }, { "type", "button" }, { "label", "okay" },
                                   { "grabfocus", true },
                                   { "bounds", object ({ { "x", 5 }, { "w", 220 } }) }, { "returns", 1 } }) },
        { "cancel_button", object ({ { "is_cancel", true }, { "type", "button" }, { "label", "cancel" },
                                     { "bounds", object ({ { "y", -1 }, { "x", 225 }, { "w", 220 } }) },
                                     { "returns", 0 } }) },
    });
}
