#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <juce_core/juce_core.h>

#include "core/AppListener.h"
#include "core/CoreJSListener.h"
#include "engine/ScriptPermissions.h"
#include "natives/ToolRunner.h"
#include "level/LevelEngineState.h"
#include "natives/JobContext.h"
#include "natives/NativeCall.h"

/**
    One run of one recipe function: the recipe text and the values handed to
    the run, the JavaScript engine with its native bridge, and the per-run state
    that the natives, the tool runner and the level engine work on.

    Threads: constructed and deleted on the message thread; runJob runs on the
    pool's "Pool" thread. callScriptFunction runs on its caller's thread: the
    "Pool" thread (tool output, level progress) or the message thread while the
    script's own thread waits inside a dialog call (form events). abortScript
    runs on the thread of the native that calls it. Other parts reach a running
    job only through CoreJSListener and the natives through JobContext.

    The bridge object "api" answers only calls that carry this job's two
    tokens; the tokens are random per job, so no script text ever becomes an
    address.
*/
class CoreJS : public juce::ThreadPoolJob,
               public CoreJSListener,
               public JobContext,
               public juce::Thread::Listener
{
public:
    CoreJS (const juce::String& scriptText, const juce::String& foldersJson, const juce::String& appsJson,
            const juce::String& gvarJson, int permissionValue, bool debugDialogs,
            const juce::String& entryFunction);
    ~CoreJS() override;

    JobStatus runJob() override;
    void exitSignalSent() override {}
    void abortScript (const juce::String& message) override;
    void callScriptFunction (juce::String code, juce::var& result) override;

    /** True for a function the recipe declares; for any other name logs "<name> does not exist", once per job. */
    bool declaresFunction (const juce::String& name);

    /** Stops the script for good at its next check, without a log line or dialog (shutdown). */
    void stopScript();

    /** True once the script was aborted or stopped; stays true for the rest of the run. */
    bool isAborted() const noexcept override   { return aborted.load(); }
    bool isCallPastDeadline() const noexcept override;
    bool wasLastCallStopped() const noexcept override  { return lastCallStopped; }

    // JobContext
    bool isExitRequested() const override      { return shouldExit(); }
    Helpers& nativeHelpers() override          { return natives; }
    bool allowsNative (Helpers& helpers, const juce::String& nativeName,
                       const juce::var::NativeFunctionArgs& args, juce::var& refusal) override;
    bool checkDebugPermission (const juce::String& cmdname, const juce::String& question) override;
    bool checkSystemPermission (const juce::String& cmdname, const juce::String& question) override;
    bool runNativeHook (const juce::var::NativeFunctionArgs& args, juce::var& result) override;
    ToolRunContext toolRunContext() override;

    /** True once runJob has begun. */
    bool hasJobStarted() const noexcept        { return hasStarted.load(); }

    /** The bridge tokens the prelude carries as callptr and apiptr (digits 1-9 first). */
    const juce::String& getCallToken() const noexcept  { return callToken; }
    const juce::String& getApiToken() const noexcept   { return apiToken; }

    /** The bridge's "call": runs the dispatcher for this job when both tokens match, else answers true. */
    juce::var bridgeCall (const juce::var::NativeFunctionArgs& args);

    /** The names of the functions the recipe text declares (a line with "function " and "("). */
    static juce::StringArray findDeclaredFunctions (const juce::String& recipeText);

    /** The abort dialog's form: the title label, the message as read-only text and an
        "okay" button. Built as an object, so the message shows whatever characters it holds. */
    static juce::var abortForm (const juce::String& title, const juce::String& message);

    /** A JSON object text safe to enter program text: parsed and written back; anything else reads as "{}". */
    static juce::String toProgramJson (const juce::String& json);

    /** How deep a recipe's script may nest (TextRules::scriptNestingDepth). JUCE's
        interpreter recurses per level when it parses, runs and frees a program;
        this many levels take well under a megabyte of stack, so they fit on the
        "Pool" thread and on the message thread, where form events run script
        functions. Deeper scripts, and texts handed to eval or exec, are refused. */
    static constexpr int maxScriptNesting = 1000;

    /** How long one call of script code on the message thread (a form's event
        or timer call) may run before the engine interrupts it. The window does
        nothing else meanwhile; natives that could wait are refused there. */
    static constexpr double messageThreadCallSeconds = 2.0;

    /** The deadline of the script's own run: in effect none, only an abort or
        the job's end interrupts it. */
    static constexpr double scriptRunSeconds = 2147483647.0;


    //==============================================================================
    bool isInstaller = false;                           // set for an installer recipe's run

    std::array<juce::String, 32> toolOutput;            // a running tool's output, through toolOutputFifo
    juce::AbstractFifo toolOutputFifo { 32 };

    juce::String scriptText;
    std::unique_ptr<juce::JavascriptEngine> engine;
    juce::Array<AppListener*> appListeners;             // log lines, end of run, abort dialog
    juce::String foldersJson, appsJson, gvarJson;
    juce::String entryFunction;
    int permissionChanges = 0;                          // the run's permission value, as constructed
    bool debugDialogs = true;
    juce::HashMap<juce::String, bool> declaredFunctions { 101 };
    juce::StringArray missingFunctionsLogged;           // names declaresFunction reported missing
    juce::HashMap<juce::String, juce::String> toolFingerprints { 101 };   // tool path to fingerprint

    Helpers natives;
    LevelEngineState level;
    ScriptPermissions permissions;

    /** Sees every native call that passed the argument and permission checks, before its handler,
        and every call of a name no native carries; answering true replaces the handler's value.
        Set before the job runs (tests, benchmarks). */
    std::function<bool (const juce::var::NativeFunctionArgs&, juce::var& result)> nativeHook;

    /** The timing of the external tools this job runs. */
    ToolRunTiming toolTiming;

    /** The online test, made on the job's thread as the run starts; its answer is what
        the download natives see. Without one the job counts as offline. */
    std::function<bool()> onlineTest;

    /** The bridge object registered in the engine as "api". */
    class CoreJS_Interface : public juce::DynamicObject {};

private:
    /** Replaces the engine's built-ins that would recurse without end through
        a value that contains itself (JSON.stringify, trace, Object.clone, the
        Array searches) or through deeply nested code (eval, exec) by versions
        that check first and end the script with an error instead. The Array
        searches compare within one budget (callComparison) and end the
        script as cancelled once the job's natives should stop. */
    static void guardBuiltIns (juce::JavascriptEngine& engine, Helpers& helpers);

    void assemblePrelude();
    void log (const juce::String& text);

    std::atomic<bool> hasStarted { false };
    std::atomic<bool> aborted { false };
    std::atomic<juce::uint32> callDeadline { 0 };   // message-thread call: its end in ms counter time, 0 none
    bool lastCallStopped = false;                   // message thread only
    juce::String callToken, apiToken;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoreJS)
};
