/*
 * Stands in for the application in window tests: each file-list, item-cache, file-property and
 * main-message call it receives is passed unchanged to the one InterfaceUserListener it was built
 * with, and counted on the way. Any AppListener call it does not override keeps AppListener's own
 * behaviour, so only these eight calls reach the window.
 */
#pragma once

#include <atomic>
#include "core/AppListener.h"
#include "ui/main/InterfaceUserListener.h"

/** Forwards the file-list, item-cache and main-message operations to one window, as the application does. */
struct WindowForwardingApp : public AppListener
{
    explicit WindowForwardingApp (InterfaceUserListener& w) : ui (w) {}

    void getFiles (juce::var& result) override                  { ++calls; ui.getFiles (result); }
    void setFiles (const juce::var& files) override             { ++calls; ui.setFiles (files); }
    void getItems (juce::var& result) override                  { ++calls; ui.getItems (result); }
    void setItems (const juce::var& items) override             { ++calls; ui.setItems (items); }
    void setMainMessage (const juce::String& text) override     { ++calls; ui.setMainMessage (text); }

    void getFileProperty (const juce::String& path, int index, const juce::String& key, juce::String& result) override
    {
        ++calls;
        ui.getFileProperty (path, index, key, result);
    }

    void setFileProperty (const juce::String& path, int index, const juce::String& key, const juce::String& value) override
    {
        ++calls;
        ui.setFileProperty (path, index, key, value);
    }

    void removeFileProperty (const juce::String& path, int index, const juce::String& key) override
    {
        ++calls;
        ui.removeFileProperty (path, index, key);
    }

    InterfaceUserListener& ui;
    /* Counts every forwarded call before it is passed on; being atomic, a test may read it on
       another thread than the one making the calls. */
    std::atomic<int> calls { 0 };
};
