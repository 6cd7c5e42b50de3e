#pragma once

#include <juce_core/juce_core.h>

/**
    The operations of a running script job, implemented only by CoreJS. The
    native library and the tool runner call them on the job's "Pool" thread (the
    level engine's progress reaches callScriptFunction there too, through the
    job's progress callback); the form dialog calls callScriptFunction on the
    message thread while the job's own thread waits inside its dialog call.
*/
class CoreJSListener
{
public:
    virtual ~CoreJSListener() = default;

    /** Evaluates a call text of a function the recipe declares; result is void otherwise. */
    virtual void callScriptFunction (juce::String code, juce::var& result) = 0;

    /** True when the last callScriptFunction made on the message thread was stopped at
        its time limit (the form then stops its timer). */
    virtual bool wasLastCallStopped() const noexcept        { return false; }

    /** Logs "aborting: " + message, shows a non-empty message, and ends the script. */
    virtual void abortScript (const juce::String& message) = 0;
};
