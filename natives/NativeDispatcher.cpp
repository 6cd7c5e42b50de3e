#include "natives/NativeDispatcher.h"
#include "natives/NativeApiTable.h"
#include <limits>
#include <juce_events/juce_events.h>
#include "core/ListenerArray.h"
#include "natives/JobContext.h"

namespace
{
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
            // wait for a tool, the network, a sleep or the user.
            if (entry.waits && juce::MessageManager::existsAndIsCurrentThread())
            {
                const auto line = juce::String (entry.name) + " was refused: script code run from a form may not wait";
                ListenerArray::call (helpers.appListeners, [&line] (AppListener& l) { l.writeToLog (line); });
                return false;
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
