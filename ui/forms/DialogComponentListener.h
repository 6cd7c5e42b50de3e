#pragma once

#include <juce_core/juce_core.h>
#include "core/CoreJSListener.h"

/**
    The operations of the form dialog that the application calls for a running
    script. dialog and the choosers block the calling thread until the message
    thread has a result; abortDialog ends a waiting form or chooser at the next poll.
*/
class DialogComponentListener
{
public:
    virtual ~DialogComponentListener() = default;

    virtual void dialog (const juce::String& title, const juce::String& message, const juce::String& icon,
                         const juce::var& form, const juce::String& callbackName, juce::var& result) = 0;
    virtual void openFileDialog (const juce::String& title, const juce::String& startFolder,
                                 const juce::String& extensions, juce::String& chosen) = 0;
    virtual void saveFileDialog (const juce::String& title, const juce::String& startFolder,
                                 const juce::String& extensions, juce::String& chosen) = 0;
    virtual void openFolderDialog (const juce::String& title, const juce::String& startFolder, juce::String& chosen) = 0;
    virtual void openFilesFoldersDialog (const juce::String& title, const juce::String& startFolder,
                                         const juce::String& extensions, juce::var& result) = 0;
    virtual void abortDialog() = 0;

    /** Form events of a new run go to this job only: the job list is emptied, then the job added. */
    virtual void setScriptJob (CoreJSListener* /*job*/) {}

    /** Takes a job off the job list before it is deleted. */
    virtual void removeScriptJob (CoreJSListener* /*job*/) {}
};
