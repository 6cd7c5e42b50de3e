/*
 * Runs one recipe script as a thread pool job inside a JavascriptEngine. The constructor registers
 * an "api" object whose only method forwards to bridgeCall, and it puts checks in front of several
 * engine built-ins. runJob appends to the script text the prelude (with the two random tokens),
 * the folder, app and gvar JSON and the icon names, then the entry call. It runs the script with
 * the long time limit and tells the listeners when it has finished. Other threads, including the
 * message thread for forms, reach declared script functions through callScriptFunction under a
 * shorter deadline; stopScript and abortScript end the run.
 */
#include "engine/CoreJS.h"
#include "core/TextRules.h"
#include "level/LevelProcessor.h"
#include "core/ListenerArray.h"
#include "natives/NativeDispatcher.h"
#include "natives/ToolRunner.h"
#include "core/IconGlyphTable.h"
#include <BinaryData.h>
#include <juce_events/juce_events.h>
#include <random>

namespace
{
    // A bridge token: a digit 1-9, a letter a-f, then fourteen hex digits. The
    // script's truth test reads the leading decimal number, so the token counts
    // as true however the random digits fall.
    juce::String makeToken()
    {
        std::random_device device;
        const char* hex = "0123456789abcdef";

        juce::String token;
        // The first character is '1' to '9' (device() % 9) and the second 'a' to 'f' (device() %
        // 6). For example, device() returning 20 gives '1' + 2, which is '3'.
        token << juce::String::charToString ((juce::juce_wchar) ('1' + (int) (device() % 9)))
              << juce::String::charToString ((juce::juce_wchar) ('a' + (int) (device() % 6)));

        // Fourteen more hex digits make each token sixteen characters long.
        for (int i = 0; i < 14; ++i)
            token << juce::String::charToString ((juce::juce_wchar) hex[device() % 16]);

        return token;
    }

    juce::StringArray splitLines (const juce::String& text)
    {
        juce::StringArray lines;
        // "\r\n" is replaced before a lone "\r", so a Windows line end becomes one break, not two.
        lines.addTokens (text.replace ("\r\n", "\n").replace ("\r", "\n"), "\n", {});
        return lines;
    }

    // True when the text is one JSON object and nothing else but white space
    // (the JSON reader on its own stops after the first value it finds).
    bool isOneObject (const juce::String& json)
    {
        auto p = json.getCharPointer().findEndOfWhitespace();

        if (*p != '{')
            return false;

        int depth = 0;
        bool inString = false;

        // Walks the text and tracks bracket depth outside strings. The first character is the
        // opening '{', which sets the depth to 1.
        for (; ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (inString)
            {
                // A backslash skips the character after it, so an escaped quote does not end the
                // string.
                if (c == '\\')
                    ++p;
                else if (c == '"')
                    inString = false;

                // A backslash as the last character leaves the text inside a string, which is
                // never a complete object.
                if (p.isEmpty())
                    return false;

                continue;
            }

            if (c == '"')
                inString = true;
            else if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return (p + 1).findEndOfWhitespace().isEmpty();
        }

        return false;
    }

    juce::var parseJsonObject (const juce::String& json)
    {
        if (! isOneObject (json))
            return {};

        auto parsed = TextRules::readJson (json, { TextRules::maxJsonNesting, TextRules::SurrogatePairs::join,
                                                   TextRules::JsonTop::objectOrArray }).value;
        // An array or a failed read gives a void var, so callers get either an object or nothing.
        return parsed.getDynamicObject() != nullptr ? parsed : juce::var();
    }

    bool readFlavour (const juce::String& gvarJson)
    {
        // A missing, invalid or non-object gvar, or one with no "flavour" property, counts as
        // false.
        return (bool) parseJsonObject (gvarJson).getProperty ("flavour", false);
    }

    // The title the permission questions show: the header the recipe was
    // verified with, not a value the script can change.
    juce::String readRecipeTitle (const juce::String& recipeText)
    {
        // Gives an empty text when the header has no title or is not one JSON object.
        return parseJsonObject (TextRules::headerJson (recipeText)).getProperty ("title", {}).toString();
    }

    juce::String preludeText()
    {
        return juce::String::fromUTF8 (BinaryData::prelude_js, BinaryData::prelude_jsSize);
    }

    juce::String iconNamesStatement()
    {
        juce::String s ("var icon_names=[");
        const auto& names = IconGlyphTable::names();

        for (int i = 0; i < names.size(); ++i)
            s << (i > 0 ? "," : "") << "\"" << names[i] << "\"";

        return s + "];";
    }
}

//==============================================================================
CoreJS::CoreJS (const juce::String& script, const juce::String& folders, const juce::String& apps,
                const juce::String& gvar, int permissionValue, bool debugDialogsOn, const juce::String& entry)
    : juce::ThreadPoolJob ("CoreJS"),
      permissions (permissionValue, debugDialogsOn, readFlavour (gvar), readRecipeTitle (script)),
      callToken (makeToken()),
      apiToken (makeToken())
{
    // The bridge exposes only "call"; every script request to a native passes through bridgeCall
    // and its token check.
    auto* bridge = new CoreJS_Interface();
    bridge->setMethod ("call", [this] (const juce::var::NativeFunctionArgs& a) { return bridgeCall (a); });

    engine = std::make_unique<juce::JavascriptEngine>();
    engine->registerNativeObject ("api", bridge);
    guardBuiltIns (*engine, natives);

    entryFunction = entry;
    permissionChanges = permissionValue;
    debugDialogs = debugDialogsOn;
    scriptText = script;
    foldersJson = folders;
    appsJson = apps;
    gvarJson = gvar;

    // The natives reach the job and the level through these pointers. The job is added as a script
    // listener so that it hears the natives' script events.
    natives.job = this;
    natives.level = &level;
    level.processor->getMeter().setSampleRate (44100);
    level.processor->getMeter().resetHistory();
    ListenerArray::add<CoreJSListener> (natives.scriptListeners, this);
    // Level progress is passed on as a call to a script function. hearsProgress lets the level ask
    // first whether the function is declared.
    level.reportProgress = [this] (const juce::String& call)
    {
        juce::var ignored;
        callScriptFunction (call, ignored);
    };
    level.hearsProgress = [this] (const juce::String& function) { return declaresFunction (function); };

    addListener (this);
}

CoreJS::~CoreJS()
{
    if (engine != nullptr)
    {
        engine->stop();
        juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + 100);
    }

    // The level callbacks capture this, so they are cleared before the engine and the job go.
    level.reportProgress = nullptr;
    level.hearsProgress = nullptr;
    engine.reset();
    removeListener (this);
}

//==============================================================================
juce::ThreadPoolJob::JobStatus CoreJS::runJob()
{
    // Marks the job as started before any script work begins.
    hasStarted.exchange (true);

    // The online state is fixed once, before the script runs.
    if (onlineTest)
        natives.online = onlineTest();

    assemblePrelude();
    log ("recipe initialzed");

    // The entry call is appended after the prelude, so it runs last. An undeclared entry is only
    // logged, and the script still runs without it.
    if (entryFunction.isNotEmpty())
    {
        if (declaredFunctions.contains (entryFunction))
            scriptText << entryFunction << "();";
        else
            log (entryFunction + " does not exist");
    }

    log ("running recipe");

    // This is the deadline of the whole run. callScriptFunction puts it back after each
    // message-thread call has shortened it.
    engine->maximumExecutionTime = juce::RelativeTime::seconds (scriptRunSeconds);

    juce::String error;

    // An abort that came before this point means no script code runs at all.
    if (isAborted())
    {
        error = "Interrupted";
    }
    else if (TextRules::scriptNestingDepth (scriptText, maxScriptNesting) > maxScriptNesting)
    {
        error = "script not run: it nests deeper than " + juce::String (maxScriptNesting) + " levels";
    }
    else
    {
        const auto result = engine->execute (scriptText);

        if (result.failed())
            error = result.getErrorMessage().isNotEmpty() ? result.getErrorMessage() : juce::String ("Unknown Error");
    }

    // Listeners hear that the script finished, and progress is reset, whatever the outcome:
    // success, error or interruption.
    ListenerArray::call (appListeners, [] (AppListener& l) { l.scriptFinished(); });
    ListenerArray::call (appListeners, [] (AppListener& l) { l.setProgress (0.0); });

    if (error.isNotEmpty())
        log (error);

    log ("recipe finished");
    // The job always reports itself finished, so the pool never runs it again.
    return jobHasFinished;
}

void CoreJS::assemblePrelude()
{
    ListenerArray::call (appListeners, [] (AppListener& l) { l.setProgress (0.0); });

    juce::String dataFolder;
    ListenerArray::call (appListeners, [&dataFolder] (AppListener& l) { l.getDataFolder (dataFolder); });

    if (dataFolder.isNotEmpty())
    {
        // Each line of the table is "signature,path", split at the first comma, so a path may
        // itself hold commas. For example, "ab12,/usr/bin/x" maps "/usr/bin/x" to "ab12". A later
        // line for the same path replaces the earlier one, and a missing file adds nothing.
        for (auto& line : splitLines (juce::File (dataFolder).getChildFile ("cmd_hashes.table").loadFileAsString()))
        {
            const auto signature = line.upToFirstOccurrenceOf (",", false, false);
            const auto path = line.fromFirstOccurrenceOf (",", false, false);

            if (line.contains (",") && signature.isNotEmpty() && path.isNotEmpty())
                toolFingerprints.set (path, signature);
        }
    }

    // The names come from the recipe text alone, because the prelude has not been appended yet.
    declaredFunctions.clear();

    for (auto& name : findDeclaredFunctions (scriptText))
        declaredFunctions.set (name, true);

    // Only the first placeholder of each kind receives its token.
    auto prelude = preludeText()
                       .replaceFirstOccurrenceOf ("apiptr='0x0';", "apiptr='" + apiToken + "';")
                       .replaceFirstOccurrenceOf ("callptr='0x0';", "callptr='" + callToken + "';");

    // The permission count is written only when it is positive; the debug flag is always written.
    if (permissionChanges > 0)
        prelude << "_permission_changes_ = " << permissionChanges << ";\r\n";

    prelude << "_debug_dialogs_ = " << (debugDialogs ? "1" : "0") << ";\r\n";

    // Each data text is checked and re-serialised by toProgramJson, so anything that is not one
    // JSON object becomes {}.
    scriptText << prelude
               << "var folders=" << toProgramJson (foldersJson) << ";"
               << "var apps=" << toProgramJson (appsJson) << ";"
               << "var gvar=" << toProgramJson (gvarJson) << ";"
               << iconNamesStatement()
               << "\r\n";
}

// Works line by line on the text, not by parsing. For example, "  function foo (a, b) {" gives
// "foo", and only the first "function " on a line counts. A line such as "var f = function (x)"
// adds an empty name.
juce::StringArray CoreJS::findDeclaredFunctions (const juce::String& recipeText)
{
    juce::StringArray names;

    for (auto& line : splitLines (recipeText))
        if (line.contains ("function ") && line.contains ("("))
            names.add (line.fromFirstOccurrenceOf ("function ", false, false)
                           .upToFirstOccurrenceOf ("(", false, false)
                           .trim());

    return names;
}

void CoreJS::guardBuiltIns (juce::JavascriptEngine& engine, Helpers& helpers)
{
    using Args = juce::var::NativeFunctionArgs;
    using Check = std::function<bool (const Args&)>;

    // An argument past the ones given reads as void, not as an error.
    auto argument = [] (const Args& a, int i) { return i < a.numArguments ? a.arguments[i] : juce::var(); };

    // The engine's built-ins are methods of its root object and of its class
    // objects; each is wrapped so that the original runs only after the check.
    auto wrap = [] (juce::NamedValueSet& where, const char* name, const juce::String& refusal, Check check)
    {
        // A built-in the engine does not have is left alone, and nothing is added in its place.
        const auto original = where[name].getNativeFunction();

        if (original == nullptr)
            return;

        where.set (name, juce::var (juce::var::NativeFunction ([original, refusal, check] (const Args& a) -> juce::var
        {
            // A thrown text ends the script with it as the error, as the engine's own errors do.
            if (! check (a))
                throw juce::String (refusal);

            return original (a);
        })));
    };

    // The engine hands out its root object's properties read-only; the root
    // object itself is not const, and replacing a method there is what
    // registerNativeObject does for objects.
    auto& root = const_cast<juce::NamedValueSet&> (engine.getRootObjectProperties());
    auto classMethods = [&root] (const char* name) -> juce::NamedValueSet*
    {
        auto* object = root[name].getDynamicObject();
        return object != nullptr ? &object->getProperties() : nullptr;
    };

    const juce::String tooDeep (" nests deeper than " + juce::String (maxScriptNesting) + " levels");
    const juce::String selfContaining (": the value contains itself or nests too deep");

    // The first argument is turned into text and measured against maxScriptNesting before eval or
    // exec sees it.
    auto codeFits = [argument] (const Args& a)
    {
        return TextRules::scriptNestingDepth (argument (a, 0).toString(), maxScriptNesting) <= maxScriptNesting;
    };

    wrap (root, "eval", "eval: the code" + tooDeep, codeFits);
    wrap (root, "exec", "exec: the code" + tooDeep, codeFits);
    // trace checks its this value, while JSON.stringify below checks its first argument.
    wrap (root, "trace", "trace" + selfContaining, [] (const Args& a) { return TextRules::isWalkableValue (a.thisObject); });

    if (auto* json = classMethods ("JSON"))
        wrap (*json, "stringify", "JSON.stringify" + selfContaining,
              [argument] (const Args& a) { return TextRules::isWalkableValue (argument (a, 0)); });

    if (auto* object = classMethods ("Object"))
        wrap (*object, "clone", "clone" + selfContaining, [] (const Args& a) { return TextRules::isWalkableValue (a.thisObject); });

    // The searches compare as == does, the whole search within the budget of
    // one == (arrays that share their elements could otherwise make each of
    // its comparisons that long), and give up when the job stops: Cancel,
    // quitting, a form call's time limit. As in the engine's own, contains
    // and remove ask the value sought, indexOf each element.
    if (auto* array = classMethods ("Array"))
    {
        enum class Asks { sought, element };
        using Matches = std::function<bool (int)>;
        using Search = juce::var (*) (juce::Array<juce::var>& items, const Args& a, const Matches& matches);

        // Unlike wrap, this replaces the method outright; the engine's own version is never
        // called.
        auto search = [&] (const char* name, juce::var notAnArray, Asks asks, Search run)
        {
            const juce::String refusal (juce::String (name) + selfContaining);

            array->set (name, juce::var (juce::var::NativeFunction ([=, &helpers] (const Args& a) -> juce::var
            {
                // The refusal comes only when neither the sought value nor the array can be
                // walked.
                if (! TextRules::isWalkableValue (argument (a, 0)) && ! TextRules::isWalkableValue (a.thisObject))
                    throw refusal;

                // When this value is not an array, each method gives its own fallback: false for
                // contains, undefined for remove, -1 for indexOf.
                auto* items = a.thisObject.getArray();
                if (items == nullptr)
                    return notAnArray;

                const auto sought = argument (a, 0);
                // One comparison is made for each call and shared by every element, which keeps
                // the whole search within one budget.
                auto comparison = callComparison (helpers);

                return run (*items, a, [&] (int i)
                {
                    const auto& element = items->getReference (i);
                    return asks == Asks::sought ? equalOrCancelled (comparison, sought, element)
                                                : equalOrCancelled (comparison, element, sought);
                });
            })));
        };

        search ("contains", false, Asks::sought, [] (juce::Array<juce::var>& items, const Args&, const Matches& matches)
        {
            for (int i = 0; i < items.size(); ++i)
                if (matches (i))
                    return juce::var (true);

            return juce::var (false);
        });

        search ("remove", juce::var::undefined(), Asks::sought, [] (juce::Array<juce::var>& items, const Args&, const Matches& matches)
        {
            // Walks backwards, so removing an element does not shift the ones still to be checked.
            // Every match is removed, not only the first.
            for (int i = items.size(); --i >= 0;)
                if (matches (i))
                    items.remove (i);

            return juce::var::undefined();
        });

        // A start below 0 counts from the end, as in JavaScript (the engine's
        // own read before the array).
        search ("indexOf", -1, Asks::element, [] (juce::Array<juce::var>& items, const Args& a, const Matches& matches)
        {
            // For example, with 5 elements, a start of -2 begins at index 3, and a start of -9 is
            // clamped to 0.
            int start = a.numArguments > 1 ? NativeValues::toInt (a.arguments[1]) : 0;

            if (start < 0)
                start = juce::jmax (0, items.size() + start);

            for (int i = start; i < items.size(); ++i)
                if (matches (i))
                    return juce::var (i);

            return juce::var (-1);
        });
    }
}

juce::String CoreJS::toProgramJson (const juce::String& json)
{
    const auto parsed = parseJsonObject (json);

    if (parsed.getDynamicObject() == nullptr)
        return "{}";

    // The text is written across several lines with at most 15 decimal places, and escaped
    // surrogate pairs are then joined.
    return TextRules::joinEscapedSurrogatePairs (juce::JSON::toString (parsed, false, 15));
}

//==============================================================================
juce::var CoreJS::bridgeCall (const juce::var::NativeFunctionArgs& args)
{
    // Anything but this job's own two tokens reaches nothing.
    if (args.numArguments < 2 || args.arguments[0].isUndefined() || args.arguments[0].isVoid())
        return true;

    // Both tokens must match in order. Any other call gets true back and runs nothing.
    if (args.arguments[0].toString() != callToken || args.arguments[1].toString() != apiToken)
        return true;

    juce::var result;
    // nativeCallEntry dispatches the request and writes its answer into result.
    nativeCallEntry (result, this, args);
    return result;
}

//==============================================================================
bool CoreJS::allowsNative (Helpers& helpers, const juce::String& nativeName,
                           const juce::var::NativeFunctionArgs& args, juce::var& refusal)
{
    // The request's question texts are built only when a question may follow.
    if (permissions.asksNothing())
        return true;

    const auto request = permissions.requestFor (nativeName, args);

    if (permissions.allows (helpers, request))
        return true;

    // The refusal is handed back only when the request is refused.
    refusal = request.refusal;
    return false;
}

bool CoreJS::checkDebugPermission (const juce::String& cmdname, const juce::String& question)
{
    return permissions.checkDebug (natives, cmdname, question);
}

bool CoreJS::checkSystemPermission (const juce::String& cmdname, const juce::String& question)
{
    return permissions.checkSystem (natives, cmdname, question);
}

bool CoreJS::runNativeHook (const juce::var::NativeFunctionArgs& args, juce::var& result)
{
    return nativeHook != nullptr && nativeHook (args, result);
}

ToolRunContext CoreJS::toolRunContext()
{
    // The tool output ring is built over this job's own slots and FIFO. The tool runner's stop
    // test is true once the job should exit or has been aborted.
    return { appListeners, natives.scriptListeners, ToolOutputRing (toolOutput, toolOutputFifo), toolFingerprints,
             [this] { return shouldExit() || isAborted(); }, toolTiming, {} };
}

//==============================================================================
void CoreJS::callScriptFunction (juce::String code, juce::var& result)
{
    // Only message-thread calls clear the flag, and the form code reads it after the call.
    if (juce::MessageManager::existsAndIsCurrentThread())
        lastCallStopped = false;

    if (engine == nullptr)
        return;

    if (scriptText.isEmpty())
        result = juce::var();

    // The function name is the text before the first "(", trimmed; "onClick (1, 2)" gives
    // "onClick". Only declared names are evaluated.
    const auto name = code.upToFirstOccurrenceOf ("(", false, false).trim();
    juce::String error;

    if (declaredFunctions.contains (name))
    {
        // An abort stays in force: nothing more of the script runs.
        if (isAborted())
        {
            result = juce::var::undefined();
            return;
        }

        auto outcome = juce::Result::ok();
        const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        bool pastDeadline = false;

        // Call texts are built from values the script handed over.
        if (TextRules::scriptNestingDepth (code, maxScriptNesting) > maxScriptNesting)
        {
            outcome = juce::Result::fail ("call not run: it nests deeper than " + juce::String (maxScriptNesting) + " levels");
        }
        else
        {
            // The engine keeps one deadline, and evaluate sets it afresh from
            // maximumExecutionTime. Code on the message thread gets a short one;
            // the script's own thread waits meanwhile, and gets its unlimited
            // deadline back before it goes on.
            engine->maximumExecutionTime = juce::RelativeTime::seconds (onMessageThread ? messageThreadCallSeconds
                                                                                         : scriptRunSeconds);

            // The engine checks its deadline between statements; natives that loop
            // check this one (isCallPastDeadline), so one long call cannot escape it.
            if (onMessageThread)
                callDeadline = juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter()
                                                                 + (juce::uint32) (messageThreadCallSeconds * 1000.0));

            // evaluate sets the engine's deadline from maximumExecutionTime when it starts.
            result = engine->evaluate (code, &outcome);

            if (onMessageThread)
            {
                pastDeadline = isCallPastDeadline();
                callDeadline = 0;
                engine->maximumExecutionTime = juce::RelativeTime::seconds (scriptRunSeconds);
                engine->execute ({});   // sets the deadline, runs nothing
            }
        }

        // An abort made during the call must still end the interrupted script.
        if (isAborted())
            engine->stop();

        if (outcome.failed())
        {
            error = outcome.getErrorMessage().isNotEmpty() ? outcome.getErrorMessage() : juce::String ("Unknown Error");
            result = juce::var::undefined();

            // A form call counts as stopped when the engine reports its own time-out or the native
            // deadline has passed. Only the time-limit message is logged then, not the error text
            // and code.
            if (onMessageThread && (error.endsWith ("Execution timed-out") || pastDeadline))
            {
                lastCallStopped = true;
                log (name + " was stopped: script code run from a form may take at most "
                     + juce::String ((int) messageThreadCallSeconds) + " s");
                return;
            }
        }
    }
    else
    {
        if (name.isNotEmpty())
            log (name + " does not exist");

        result = juce::var();
    }

    if (error.isNotEmpty())
        log (error + " :\n" + code);
}

bool CoreJS::isCallPastDeadline() const noexcept
{
    const auto deadline = callDeadline.load();
    // The signed difference stays right when the 32-bit millisecond counter wraps. For example, a
    // deadline of 0xFFFFFF00 and a counter now at 0x10 give +0x110, so the deadline has passed.
    // Threads other than the message thread never see a deadline.
    return deadline != 0 && juce::MessageManager::existsAndIsCurrentThread()
           && (juce::int32) (juce::Time::getMillisecondCounter() - deadline) >= 0;
}

bool CoreJS::declaresFunction (const juce::String& name)
{
    if (declaredFunctions.contains (name))
        return true;

    // Each missing name is logged only once in the life of the job, however often the level asks
    // about it.
    if (! missingFunctionsLogged.contains (name))
    {
        missingFunctionsLogged.add (name);
        log (name + " does not exist");
    }

    return false;
}

void CoreJS::abortScript (const juce::String& message)
{
    log ("aborting: " + message);

    // No dialog is shown for an empty message or while the job is being told to exit. The script
    // is stopped either way.
    if (message.isNotEmpty() && ! shouldExit())
    {
        // The message is not the script's own text (it may quote a path or an
        // error), so it is never joined into form text.
        const auto form = abortForm (JUCE_APPLICATION_NAME_STRING, message);
        // Each listener may show the dialog. Its answer is not used.
        juce::var dropped;
        ListenerArray::call (appListeners, [&] (AppListener& l)
        {
            l.showDialog (JUCE_APPLICATION_NAME_STRING, {}, "w", form, {}, dropped);
        });
    }

    stopScript();
}

juce::var CoreJS::abortForm (const juce::String& title, const juce::String& message)
{
    auto item = [] (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();
        for (auto& [key, value] : properties)
            o->setProperty (key, value);
        return juce::var (o);
    };

    // The form has a title label, a read-only multi-line text box 80 high holding the message, and
    // an "okay" button that returns 1.
    return item ({
        { "header_", item ({ { "type", "label" }, { "label", title } }) },
        { "message_", item ({ { "type", "textedit" }, { "readonly", true }, { "multiline", true },
                              { "bounds", item ({ { "h", 80 } }) }, { "text", message } }) },
        { "okay", item ({ { "type", "button" }, { "label", "okay" }, { "returns", 1 } }) },
    });
}

void CoreJS::stopScript()
{
    // The flag is set even when there is no engine to stop.
    aborted = true;

    if (engine != nullptr)
        engine->stop();
}

void CoreJS::log (const juce::String& text)
{
    // Every app listener receives each log line.
    ListenerArray::call (appListeners, [&text] (AppListener& l) { l.writeToLog (text); });
}
