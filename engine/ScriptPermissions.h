#pragma once

#include <atomic>
#include "natives/NativeCall.h"

/**
    The permission state of one script job and the questions behind it.

    Natives that change the system (running tools, the tool whitelist) or the
    user's files and stores ask the user before they run. The grant state lives
    here, in the job, never in script variables: whatever a script does to its
    own globals, a gated native asks the same question, with the same form and
    texts, and refuses the same way.

    - The system question is asked at most once per run; its answer stands for
      the rest of the run. A recipe signed with a built-in key starts granted.
    - After a system grant, and for every debug-gated native, the debug question
      is asked whenever the recipe is unverified or debug dialogs are on.
    - A dialog that ends without an answer (cancel, shutdown) is never consent.

    Runs on the thread that runs the calling script code.
*/
class ScriptPermissions
{
public:
    ScriptPermissions (int permissionValue, bool debugDialogs, bool flavour, const juce::String& recipeTitle);

    enum class Kind { none, debug, system };

    /** What a gated native must have answered before it runs. */
    struct Request
    {
        Kind kind = Kind::none;
        juce::String cmdname;       // the second header line of the question form
        juce::String question;
        juce::var refusal;          // the native's answer when the user says no
    };

    /** The request for a native (by its table name) called with these arguments; kind none when not gated. */
    Request requestFor (const juce::String& nativeName, const juce::var::NativeFunctionArgs& args) const;

    /** Asks when the request needs it; true when the native may run. */
    bool allows (Helpers& helpers, const Request& request);

    /** True when no gated native would ask anything now (a verified recipe without
        debug dialogs, after a system grant): every request is allowed unasked. */
    bool asksNothing() const noexcept
    {
        const auto grant = systemGrant.load();
        return flavour && ! debugDialogs && grant != -1 && grant != 0;
    }

    /** The debug check: asks when the recipe is unverified or debug dialogs are on. */
    bool checkDebug (Helpers& helpers, const juce::String& cmdname, const juce::String& question);

    /** The system check: asks once per run, then defers to the debug check. */
    bool checkSystem (Helpers& helpers, const juce::String& cmdname, const juce::String& question);

    /** -1 before the system question, then 0 (refused) or 1 (granted); a built-in signer's value from the start. */
    int permissionChanges() const noexcept      { return systemGrant.load(); }

    /** The question form: a header of two lines, the question, okay (returns 1) and cancel (returns 0). */
    static juce::var permissionForm (const juce::String& headerLine, const juce::String& cmdname,
                                     const juce::String& question);

private:
    bool ask (Helpers& helpers, const juce::String& headerLine, const juce::String& cmdname,
              const juce::String& question);
    void echo (Helpers& helpers, const juce::String& text) const;

    std::atomic<int> systemGrant { -1 };
    const bool debugDialogs;
    const bool flavour;
    const juce::String recipeTitle;
};
