#pragma once

#include <functional>
#include <map>
#include <sys/stat.h>

#include "ui/forms/SettingsPrompts.h"
#include "tests/support/JucePrinters.h"
#include "tests/support/RecordingAppListener.h"

namespace SettingsTest
{
    /** The application on a temporary data folder, with tool installer lists. */
    struct App : public RecordingAppListener
    {
        App() : RecordingAppListener (Stores::onDisk) {}

        juce::StringArray installerPaths, installerTools, installerTitles;

        void getToolInstallers (juce::StringArray& paths, juce::StringArray& tools, juce::StringArray& titles) override
        {
            RecordingAppListener::getToolInstallers (paths, tools, titles);
            paths = installerPaths;
            tools = installerTools;
            titles = installerTitles;
        }

        /** The operations whose name is one of these, each with its arguments: "op a b". */
        juce::StringArray trace (const juce::StringArray& ops) const
        {
            juce::StringArray result;
            for (auto& c : calls())
                if (ops.contains (c.op))
                    result.add (c.args.isEmpty() ? c.op : c.op + " " + c.args.joinIntoString (" "));
            return result;
        }

        int count (const juce::String& op, const juce::String& firstArg) const
        {
            int n = 0;
            for (auto& c : calls())
                n += (c.op == op && c.args[0] == firstArg) ? 1 : 0;
            return n;
        }
    };

    /**
        Answers the settings questions from scripts and records them, one line
        each: "name <message>|<default>", "confirm <title>|<message>", "spice",
        "folder <title>|<start>", "file <title>|<start>", "message <icon>|<title>|<message>".
        While a question is open it calls whileOpen, as a modal loop would let
        the panel's timer fire.
    */
    struct Prompts : public SettingsPrompts
    {
        juce::StringArray shown;

        std::deque<juce::String> names;             // answers to name prompts; none left: cancel
        std::function<juce::String (const juce::String& message)> nameFor;   // answers instead when set
        std::deque<bool> confirmations;             // none left: cancel
        std::deque<juce::File> choices;             // a default File or none left: cancel
        bool spiceOkay = false;
        juce::String chef, spice;
        std::function<void()> whileOpen;

        juce::String promptForName (const juce::String& message, const juce::String& defaultText) override
        {
            shown.add ("name " + message + "|" + defaultText);
            opened();
            if (nameFor)
                return nameFor (message);
            return take (names, juce::String());
        }

        bool confirm (const juce::String& title, const juce::String& message) override
        {
            shown.add ("confirm " + title + "|" + message);
            opened();
            return take (confirmations, false);
        }

        bool askForSpice (juce::String& chefName, juce::String& spiceText) override
        {
            shown.add ("spice");
            opened();
            if (spiceOkay)
            {
                chefName = chef;
                spiceText = spice;
            }
            return spiceOkay;
        }

        bool chooseFolder (const juce::String& title, const juce::File& start, juce::File& chosen) override
        {
            shown.add ("folder " + title + "|" + start.getFullPathName());
            return pick (chosen);
        }

        bool chooseFile (const juce::String& title, const juce::File& start, juce::File& chosen) override
        {
            shown.add ("file " + title + "|" + start.getFullPathName());
            return pick (chosen);
        }

        void showMessage (Icon icon, const juce::String& title, const juce::String& message) override
        {
            shown.add ("message " + juce::String (icon == Icon::warning ? "warning" : "info") + "|" + title + "|" + message);
        }

        void setBusy (bool busy) override   { busyNow = busy; ++busyChanges; }

        bool busyNow = false;
        int busyChanges = 0;

    private:
        void opened()                       { if (whileOpen) whileOpen(); }

        bool pick (juce::File& chosen)
        {
            opened();
            chosen = take (choices, juce::File());
            return chosen != juce::File();
        }

        template <typename T>
        static T take (std::deque<T>& list, T otherwise)
        {
            if (list.empty())
                return otherwise;
            auto v = list.front();
            list.pop_front();
            return v;
        }
    };

    /** A file with the given mode bits (its parent made too). */
    inline juce::File makeFile (const juce::File& f, mode_t mode)
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("#!/bin/sh\n", false, false, "\n");
        ::chmod (f.getFullPathName().toRawUTF8(), mode);
        return f;
    }
}
