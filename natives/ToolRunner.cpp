/*
 * Runs an external tool for a script job and streams its progress back to the script.
 * runExternalTool resolves the call name to a file through the "allowed_apps" store, a fixed chmod
 * path, or an absolute path allowed by isAllowedToolPath. It checks the file's signature against
 * the job's remembered fingerprints, asking through a dialog when the signature changed, and then
 * launches the tool with the flattened arguments. While the tool runs, each round drains the
 * output ring into a cmd_callback call, whose answer may terminate the tool or feed it input, and
 * a stop request stops it early. cmdNative wraps all of this and keeps the exit status for
 * cmdExitCodeNative.
 */
#include "natives/ToolRunner.h"
#include <juce_gui_extra/juce_gui_extra.h>

#include "core/ListenerArray.h"
#include "core/PathUtils.h"
#include "natives/ControlFiles.h"
#include "natives/JobContext.h"
#include "natives/ToolSignature.h"

namespace
{
    // Escapes only backslash and double quote, matching the double-quoted literals that
    // callbackText builds.
    juce::String escapeForLiteral (const juce::String& text)
    {
        return text.replace ("\\", "\\\\").replace ("\"", "\\\"");
    }

    void log (ToolRunContext& job, const juce::String& text)
    {
        ListenerArray::call (job.appListeners, [&text] (AppListener& l) { l.writeToLog (text); });
    }

    // Tool arguments start at index 4 of the raw argument array, after the call name at index 3,
    // with one level of arrays flattened.
    juce::StringArray argumentTexts (const juce::var::NativeFunctionArgs& args)
    {
        juce::StringArray texts;

        for (int i = 4; i < args.numArguments; ++i)
        {
            const auto& a = args.arguments[i];

            if (auto* array = a.getArray())
                for (auto& element : *array)
                    texts.add (element.toString());
            else
                texts.add (a.toString());
        }

        return texts;
    }

    // Without a shouldExit callback, no stop is ever requested.
    bool stopRequested (ToolRunContext& job)
    {
        return job.shouldExit != nullptr && job.shouldExit();
    }

    // The file the call name stands for; a default File (after logging why) when none may run.
    juce::File resolveTool (ToolRunContext& job, const juce::String& callName)
    {
        juce::NamedValueSet apps;
        ListenerArray::call (job.appListeners, [&apps] (AppListener& l) { l.getStore ("allowed_apps", apps); });

        juce::String toolPath;
        // If several store entries share the name, the last one read wins.
        for (auto& app : apps)
            if (app.name.toString() == callName)
                toolPath = app.value.toString();

        // "chmod", in any letter case, is always mapped to /bin/chmod, whatever the store holds
        // for it.
        if (callName.equalsIgnoreCase ("chmod"))
            toolPath = "/bin/chmod";

        // An absolute call name is tried only when no store entry matched it, and it must exist,
        // be no folder, and pass isAllowedToolPath.
        if (toolPath.isEmpty() && juce::File::isAbsolutePath (normalisePath (callName)))
        {
            const juce::File named (normalisePath (callName));

            if (named.exists() && ! named.isDirectory())
            {
                if (! ToolRunner::isAllowedToolPath (job.appListeners, named, apps))
                {
                    log (job, "ERROR " + callName + " cmd app is neither whitelisted nor in the bin folder");
                    log (job, "cmd app not recognized");
                    return {};
                }

                // The checked file itself, not a link that may be swapped after the check.
                toolPath = ControlFiles::canonicalPath (named.getFullPathName());
            }
        }

        const auto normalised = normalisePath (toolPath);
        // Every route ends here: a path that is empty, relative or not an existing file is logged
        // and yields the default File, which runExternalTool treats as a refusal.
        if (toolPath.isEmpty() || ! juce::File::isAbsolutePath (normalised) || ! juce::File (normalised).existsAsFile())
        {
            log (job, "ERROR " + callName + " cmd app file does not exist " + toolPath);
            log (job, "cmd app not recognized");
            return {};
        }

        return juce::File (normalised);
    }

    // True when the tool may run: known, new (then remembered), or changed and accepted.
    bool checkFingerprint (ToolRunContext& job, const juce::String& callName, const juce::File& tool)
    {
        const auto signature = ToolSignature::of (tool);
        const auto fullPath = tool.getFullPathName();

        // A matching signature under any path counts as known, so a copy of a known tool at a new
        // path runs without being remembered under that path.
        for (auto it = job.toolFingerprints.begin(); it != job.toolFingerprints.end(); ++it)
            if (it.getValue() == signature)
                return true;

        // A path never seen before is trusted on first use, and its signature is written to the
        // table.
        if (! job.toolFingerprints.contains (fullPath))
        {
            log (job, "Added " + tool.getFileName() + " to known ");
            job.toolFingerprints.set (fullPath, signature);
            writeToolSignatureTable (job);
            return true;
        }

        log (job, "cmd app has been changed ! new " + signature + " vs old " + job.toolFingerprints[fullPath]);

        // A job that is stopping asks nothing more: the tool does not run and
        // the old fingerprint stays.
        if (stopRequested (job))
            return false;

        const auto form = ToolRunner::changedToolForm (callName);
        juce::var answer;
        ListenerArray::call (job.appListeners, [&] (AppListener& l) { l.showDialog (JUCE_APPLICATION_NAME_STRING, {}, {}, form, {}, answer); });

        // Only an answer object whose okay_button is 1 accepts the change; the form's Continue
        // button returns 1 and Cancel returns 0, and a missing answer counts as a denial.
        if (answer.getDynamicObject() != nullptr && answer.hasProperty ("okay_button") && (int) answer["okay_button"] == 1)
        {
            job.toolFingerprints.set (fullPath, signature);
            writeToolSignatureTable (job);
            log (job, "accepted new version of " + callName);
            return true;
        }

        log (job, "denied new version of " + callName);
        return false;
    }

    struct CallbackAnswer
    {
        int terminate = 0;
        juce::String input;
    };

    CallbackAnswer callBack (ToolRunContext& job, const juce::String& callName)
    {
        // drain empties the ring, so each callback carries only the output gathered since the
        // previous one.
        const auto code = ToolRunner::callbackText (callName, job.ring.drain());
        juce::var value;
        ListenerArray::call (job.scriptListeners, [&] (CoreJSListener& l) { l.callScriptFunction (code, value); });

        CallbackAnswer answer;
        if (value.getDynamicObject() != nullptr)
        {
            // The script asks to end the tool with a terminate value above 0; a void or undefined
            // input leaves the input empty, so nothing is written to the tool.
            answer.terminate = (int) value["terminate"];

            const auto input = value["input"];
            if (! input.isVoid() && ! input.isUndefined())
                answer.input = input.toString();
        }
        return answer;
    }
}

//==============================================================================
namespace ToolRunner
{
bool isAllowedToolPath (const juce::Array<AppListener*>& appListeners, const juce::File& file,
                        const juce::NamedValueSet& apps)
{
    // First compares the file with every absolute store path as given, without resolving links.
    for (auto& app : apps)
    {
        const auto path = normalisePath (app.value.toString());
        if (juce::File::isAbsolutePath (path) && juce::File (path) == file)
            return true;
    }

    juce::String bin;
    ListenerArray::call (appListeners, [&bin] (AppListener& l) { l.getStoreValue ("allowed_folders", "bin", bin); });
    bin = normalisePath (bin);

    if (! juce::File::isAbsolutePath (bin))
        return false;

    // The real places, every link resolved: a link in the bin folder may lead anywhere.
    const auto realBin = ControlFiles::canonicalPath (juce::File (bin).getFullPathName());
    const auto realFile = ControlFiles::canonicalPath (file.getFullPathName());
    // The file must lie strictly inside the bin folder: with bin set to /opt/bin, /opt/bin/x
    // passes, but /opt/binx and /opt/bin itself fail; a bin of "/" needs no extra slash.
    return realFile.startsWith (realBin == "/" ? realBin : realBin + "/") && realFile != realBin;
}

juce::var cmdNative (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    if (helpers.job == nullptr)
        return false;

    juce::var result;
    auto context = helpers.job->toolRunContext();
    runExternalTool (result, context, args);
    // A void exit status, which is what remains when no tool ran to its end, is stored as false.
    helpers.lastToolExitStatus = context.exitStatus.isVoid() ? juce::var (false) : context.exitStatus;
    return result;
}

juce::var cmdExitCodeNative (Helpers& helpers, const juce::var::NativeFunctionArgs&)
{
    // Answers the status kept by the last cmdNative call on these helpers.
    return helpers.lastToolExitStatus;
}

juce::String callbackText (const juce::String& callName, const juce::String& chunk)
{
    // For example, call name tool and chunk a"b give cmd_callback("tool","a\"b");
    return "cmd_callback(\"" + escapeForLiteral (callName) + "\",\"" + escapeForLiteral (chunk) + "\");";
}

juce::var changedToolForm (const juce::String& callName)
{
    auto object = [] (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();
        for (auto& p : properties)
            o->setProperty (p.first, p.second);
        return juce::var (o);
    };

    const auto label = "Detected the program '" + callName + "' has been changed.\n"
                       "Continue if the app has been updated by you.\n"
                       "Or Cancel if this was not expected";

    // The okay and cancel buttons return 1 and 0, and checkFingerprint reads the okay_button
    // property of the answer.
    return object ({
        { "header2", object ({ { "type", "text" }, { "label", label }, { "just", "l" },
                               { "bounds", object ({ { "x", 5 }, { "h", 75 }, { "w", 500 } }) } }) },
        { "okay_button", object ({ { "is_okay", true }, { "type", "button" }, { "label", "Continue" },
                                   { "bounds", object ({ { "x", 5 }, { "w", 245 } }) }, { "returns", 1 } }) },
        { "cancel_button", object ({ { "is_cancel", true }, { "type", "button" }, { "label", "Cancel" },
                                     { "bounds", object ({ { "y", -1 }, { "x", 255 }, { "w", 245 } }) }, { "returns", 0 } }) },
    });
}

// Reads only up to the first zero byte; valid UTF-8 is returned as is, and anything else comes
// back as C++ escape sequences.
juce::String outputText (const juce::MemoryBlock& output)
{
    const auto* data = static_cast<const char*> (output.getData());
    int length = 0;
    while ((size_t) length < output.getSize() && data[length] != 0)
        ++length;

    if (juce::CharPointer_UTF8::isValidString (data, length))
        return juce::String::fromUTF8 (data, length);

    juce::MemoryOutputStream escaped;
    juce::CppTokeniserFunctions::writeEscapeChars (escaped, data, length, -1, false, true, true);
    return escaped.toString();
}
}

//==============================================================================
void writeToolSignatureTable (ToolRunContext& job)
{
    juce::String dataFolder;
    ListenerArray::call (job.appListeners, [&dataFolder] (AppListener& l) { l.getDataFolder (dataFolder); });

    // The table is written only when a listener supplies an absolute data folder; otherwise the
    // new fingerprint lives only in this job's memory.
    if (juce::File::isAbsolutePath (dataFolder))
        ToolSignature::writeTable (juce::File (dataFolder).getChildFile (ToolSignature::tableFileName), job.toolFingerprints);
}

void runExternalTool (juce::var& result, ToolRunContext& job, const juce::var::NativeFunctionArgs& args)
{
    // The result stays false unless the tool is launched and runs to its end.
    result = false;

    const auto callName = args.numArguments > 3 ? args.arguments[3].toString() : juce::String();
    const auto arguments = argumentTexts (args);

    const auto tool = resolveTool (job, callName);
    if (tool == juce::File() || ! checkFingerprint (job, callName, tool))
        return;

    const auto launchPath = normalisePath (tool.getFullPathName());
    log (job, launchPath + " " + arguments.joinIntoString (" "));

    juce::MemoryBlock output;
    ToolProcess process;
    // The ring is emptied before the launch, so no output from an earlier tool reaches the first
    // callback.
    job.ring.reset();

    if (! launchToolProcess (process, launchPath, arguments.joinIntoString (toolArgumentSeparator), &output, &job.ring))
    {
        log (job, "ERROR " + callName + " cmd app could not be started: " + process.getStartError());
        return;
    }

    bool stopping = false;
    juce::uint32 lastRound = 0;

    // In each round: once the process has ended, the remaining output is collected within
    // outputBoundMs and the loop ends; while it runs, the script is called back and the rest of
    // roundMs is waited out in steps of at most 20 ms, watching for a stop request.
    for (;;)
    {
        const bool running = process.isRunning();
        if (! running)
            process.finishOutput (job.timing.outputBoundMs);

        lastRound = juce::Time::getMillisecondCounter();
        if (! running)
            break;

        const auto deadline = lastRound + (juce::uint32) job.timing.roundMs;
        const auto answer = callBack (job, callName);

        if (answer.terminate > 0)
            process.terminate();

        if (answer.input.isNotEmpty())
            process.writeInput (answer.input.toRawUTF8(), answer.input.getNumBytesAsUTF8());

        // The round lasts its full second, but a stop request (cancel, shutdown)
        // ends the tool at once so that nobody waits on it.
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            // The stopping flag keeps process.stop from being called again in later rounds; the
            // loop still continues until isRunning turns false.
            if (! stopping && stopRequested (job))
            {
                stopping = true;
                process.stop (job.timing.stopGraceMs);
                break;
            }

            juce::Time::waitForMillisecondCounter (juce::jmin (deadline, juce::Time::getMillisecondCounter() + 20));
        }
    }

    // One last callback, finalCallDelayMs after the final round, delivers any output that arrived
    // at the very end.
    juce::Time::waitForMillisecondCounter (lastRound + (juce::uint32) job.timing.finalCallDelayMs);
    callBack (job, callName);

    log (job, "exitcode " + juce::String (process.getExitStatus()));
    job.exitStatus = process.getExitStatus();

    // On failure the whole raw output is logged, decoded leniently because it may not be valid
    // UTF-8.
    if (process.failed)
        log (job, "error: " + decodeUtf8Lenient (static_cast<const char*> (output.getData()), output.getSize()));

    // The ring is emptied again so that leftover output does not outlive this call.
    job.ring.reset();
    result = ToolRunner::outputText (output);
}
