#include "natives/NativeDispatcher.h"
#include "natives/NativeApiTable.h"
#include <limits>
#include <juce_events/juce_events.h>
#include "core/ListenerArray.h"
#include "natives/JobContext.h"

namespace
{
    // The size of one argument, counted only as far as the limit: characters of
    // a text, elements of an array, properties of an object.
    juce::int64 inputSize (const juce::var& value, juce::int64 limit)
    {
        if (value.isString())
        {
            const auto text = value.toString();
            juce::int64 n = 0;
            for (auto p = text.getCharPointer(); n <= limit && ! p.isEmpty(); ++p)
                ++n;
            return n;
        }

        if (auto* array = value.getArray())
            return array->size();

        if (auto* object = value.getDynamicObject())
            return object->getProperties().size();

        return 0;
    }

    // Whether a call's inputs (or replaceInString's result) are larger than script
    // code of a form may hand one native. The form natives themselves have limits of their own.
    bool exceedsFormInput (const NativeApi::Entry& entry, const juce::var::NativeFunctionArgs& args)
    {
        const juce::String name (entry.name);
        if (name == "dialog" || name == "getFormDialog")
            return false;

        const juce::int64 limit = NativeApi::maxFormCallInput;
        juce::int64 total = 0;

        for (int k = 1; k <= NativeArgs::count (args); ++k)
            if ((total += inputSize (NativeArgs::get (args, k), limit)) > limit)
                return true;

        if (name == "replaceInString")
        {
            const auto subject = inputSize (NativeArgs::get (args, 1), limit);
            const auto search = juce::jmax ((juce::int64) 1, inputSize (NativeArgs::get (args, 2), limit));
            const auto replacement = inputSize (NativeArgs::get (args, 3), limit);
            return subject + (subject / search) * replacement > limit;
        }

        return false;
    }

    // The central rules every native shares: too few script arguments answer
    // the native's fixed value and do nothing else; a native that can wait is
    // refused on the message thread; a gated native runs only with the user's
    // permission; then the handler (a null one: undefined).
    juce::var runEntry (const NativeApi::Entry& entry, Helpers& helpers, const juce::var::NativeFunctionArgs& args)
    {
        if (entry.needs > 0 && NativeArgs::count (args) < entry.needs)
            return NativeApi::fewerValue (entry.fewer);

        if (auto* job = helpers.job)
        {
            // Script code of a form runs on the message thread, which must not
            // wait for a tool, the network, a sleep or the user, nor work through
            // whole files or inputs of any size.
            if (juce::MessageManager::existsAndIsCurrentThread())
            {
                const auto* reason = entry.waits ? "may not wait"
                                   : entry.wholeFiles ? "may not work through whole files"
                                   : exceedsFormInput (entry, args) ? "may hand a native at most 1000000 characters or elements"
                                   : nullptr;
                if (reason != nullptr)
                {
                    const auto line = juce::String (entry.name) + " was refused: script code run from a form " + reason;
                    ListenerArray::call (helpers.appListeners, [&line] (AppListener& l) { l.writeToLog (line); });
                    return false;
                }
            }

            if (entry.gated)
            {
                juce::var refusal;

                if (! job->allowsNative (helpers, entry.name, args, refusal))
                    return refusal;
            }

            juce::var hooked;

            if (job->runNativeHook (args, hooked))
                return hooked;
        }

        return entry.handler != nullptr ? entry.handler (helpers, args) : juce::var();
    }

    // The table runs "levelFileAnalyse", "levelFileProcess", then the helper
    // natives "echo" .. "cmdExitCode", then "isCanceled" and "cmd".
    bool isHelperNative (const NativeApi::Entry& entry)
    {
        const auto& table = NativeApi::table();
        const auto index = &entry - table.data();
        return index >= 2 && index < (std::ptrdiff_t) table.size() - 2;
    }

    // The prelude's two permission functions ask through these; a script may
    // call them directly and gets the same questions. The answer is a text,
    // which the bridge's own refusal (true) can never be mistaken for.
    juce::var permissionCheck (JobContext& job, const juce::String& name, const juce::var::NativeFunctionArgs& args)
    {
        const auto cmdname = NativeArgs::text (args, 1);
        const auto question = NativeArgs::text (args, 2);

        if (name.equalsIgnoreCase ("checkDebugPermission"))
            return job.checkDebugPermission (cmdname, question) ? "granted" : "refused";

        return job.checkSystemPermission (cmdname, question) ? "granted" : "refused";
    }
}

void nativeCallEntry (juce::var& result, JobContext* job, const juce::var::NativeFunctionArgs& args)
{
    result = job != nullptr ? dispatchNativeCall (*job, args) : juce::var();
}

juce::var dispatchNativeCall (JobContext& job, const juce::var::NativeFunctionArgs& args)
{
    auto& natives = job.nativeHelpers();

    if (args.numArguments < 3)
        return {};

    // No two names are equal ignoring case, so the one entry found is the one
    // the table order would reach first.
    const auto name = args.arguments[2].toString();

    if (const auto* entry = NativeApi::find (name))
        return runEntry (*entry, natives, args);

    if (name.equalsIgnoreCase ("checkDebugPermission") || name.equalsIgnoreCase ("checkSystemPermission"))
        return permissionCheck (job, name, args);

    juce::var hooked;

    if (job.runNativeHook (args, hooked))
        return hooked;

    return {};
}

bool dispatchHelperCall (Helpers& helpers, const juce::var::NativeFunctionArgs& args, juce::var& result)
{
    if (args.numArguments < 3)
        return false;

    const auto* entry = NativeApi::find (args.arguments[2].toString());

    if (entry == nullptr || ! isHelperNative (*entry))
        return false;

    result = runEntry (*entry, helpers, args);
    return true;
}

namespace DispatcherNatives
{
juce::var echo (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto text = NativeArgs::text (args, 1);
    ListenerArray::call (helpers.appListeners, [&text] (AppListener& l) { l.writeToLog (text); });
    return true;
}

juce::var setProgress (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    // The progress travels as a float: 0.1 arrives as 0.100000001490116.
    const double percent = (double) (float) NativeArgs::number (args, 1);
    ListenerArray::call (helpers.appListeners, [percent] (AppListener& l) { l.setProgress (percent); });
    return true;
}

juce::var quit (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto text = "quitting: " + NativeArgs::text (args, 1);
    ListenerArray::call (helpers.appListeners, [&text] (AppListener& l) { l.writeToLog (text); });
    juce::MessageManager::getInstance()->stopDispatchLoop();
    return true;
}

juce::var abort (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto message = NativeArgs::text (args, 1);
    ListenerArray::call (helpers.scriptListeners, [&message] (CoreJSListener& l) { l.abortScript (message); });
    return true;
}

juce::var sleepMs (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const int ms = NativeArgs::integer (args, 1);
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, ms);

    // Waits in short steps so that a cancelled or aborted job is not held up
    // by a long sleep (shutdown waits for the job).
    while (ms > 0 && juce::Time::getMillisecondCounter() < end)
    {
        if (helpers.job != nullptr && (helpers.job->isExitRequested() || helpers.job->isAborted()))
            break;

        juce::Time::waitForMillisecondCounter (juce::jmin (end, juce::Time::getMillisecondCounter() + 50));
    }

    return ms;
}

juce::var getCurrentEpoch (Helpers&, const juce::var::NativeFunctionArgs&)
{
    return (juce::int64) (juce::Time::currentTimeMillis() / 1000);
}

juce::var epochToISO8601 (Helpers&, const juce::var::NativeFunctionArgs& args)
{
    // Saturated so that the milliseconds cannot overflow.
    constexpr juce::int64 limit = std::numeric_limits<juce::int64>::max() / 1000;
    const auto seconds = juce::jlimit (-limit, limit, NativeArgs::integer64 (args, 1));
    return juce::Time (seconds * 1000).toISO8601 (true);
}

juce::var isCanceled (Helpers& helpers, const juce::var::NativeFunctionArgs&)
{
    return helpers.job != nullptr && helpers.job->isExitRequested();
}
}
