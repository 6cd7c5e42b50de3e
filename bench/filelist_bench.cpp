// A script lists 10,000 files with setFiles and reads them back with getFiles,
// on the "Pool" thread, while the main window's timer applies the queued
// records on the message thread. Prints the time until all are listed, the
// longest stall of the message thread (budget: 50 ms), and as reference the
// time the same records take applied straight to a model on one thread.
#include <atomic>
#include <cstdio>
#include "app/JuceModules.h"
#include "engine/CoreJS.h"
#include "ui/main/InterfaceUser.h"

namespace
{
    constexpr int numFiles = 10000;

    // Forwards what the script's file-list natives ask to the window, as the application does.
    struct Forwarder : public AppListener
    {
        explicit Forwarder (InterfaceUser& u) : ui (u) {}
        void getFiles (juce::var& result) override          { ui.getFiles (result); }
        void setFiles (const juce::var& files) override     { ui.setFiles (files); }
        InterfaceUser& ui;
    };

    // Measures how late each 1 ms tick comes: a late tick is a message thread that was busy.
    struct StallMeter : public juce::Timer
    {
        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (last > 0)
                longest = juce::jmax (longest, now - last);
            last = now;
        }
        double last = 0, longest = 0;
    };

    // The window, with the length of its longest timer tick recorded.
    struct TimedWindow : public InterfaceUser
    {
        void timerCallback() override
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            InterfaceUser::timerCallback();
            longestTick = juce::jmax (longestTick, juce::Time::getMillisecondCounterHiRes() - start);
        }
        double longestTick = 0;
    };

    juce::File makeFiles()
    {
        auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("cuvantrel-bench", "", false);
        dir.createDirectory();
        for (int i = 0; i < numFiles; ++i)
            dir.getChildFile ("f" + juce::String (i) + ".wav").create();
        return dir;
    }

    double referenceMs (const juce::File& dir)
    {
        FileListModel model;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (int i = 0; i < numFiles; ++i)
        {
            FileOperation op;
            op.nodeType = FileListKeys::file;
            op.path = dir.getChildFile ("f" + juce::String (i) + ".wav").getFullPathName();
            op.property = FileListKeys::path;
            op.value = op.path;
            model.applyFileOperation (op);
        }
        return juce::Time::getMillisecondCounterHiRes() - start;
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto dir = makeFiles();

    TimedWindow ui;
    Forwarder forwarder (ui);
    StallMeter meter;

    const auto script = "header={\n\"title\":\"bench\"\n};\n"
                        "function main()\n{\n    var list = [];\n"
                        "    for (var i = 0; i < " + juce::String (numFiles) + "; i++)\n"
                        "        list.push({ path: \"" + dir.getFullPathName() + "/f\" + i + \".wav\", index: 0 });\n"
                        "    setFiles(list);\n    listed = getFiles().length;\n}\n";

    juce::ThreadPool pool (1, 64 * 1024 * 1024);
    CoreJS job (script, "{}", "{}", "{\"flavour\":true}", 0, false, "main");
    job.natives.appListeners.add (&forwarder);

    meter.startTimer (1);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    pool.addJob (&job, false);

    double allListedMs = -1;
    while (pool.contains (&job) || allListedMs < 0)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        if (allListedMs < 0 && ui.getFileList().getNumFiles() == numFiles)
            allListedMs = juce::Time::getMillisecondCounterHiRes() - start;
        if (juce::Time::getMillisecondCounterHiRes() - start > 120000)
            break;
    }
    const auto scriptMs = juce::Time::getMillisecondCounterHiRes() - start;
    meter.stopTimer();

    const auto listed = job.engine != nullptr ? job.engine->evaluate ("listed").toString() : juce::String ("?");
    const double reference = referenceMs (dir);

    std::printf ("files listed by the window: %d of %d; the script's getFiles saw %s\n",
                 ui.getFileList().getNumFiles(), numFiles, listed.toRawUTF8());
    std::printf ("all listed after %8.1f ms (script done after %8.1f ms); the same records applied directly %8.1f ms; ratio %.2f\n",
                 allListedMs, scriptMs, reference, allListedMs / reference);
    std::printf ("longest message-thread stall %6.1f ms (longest window tick %6.1f ms); budget 50 ms; ratio %.2f\n",
                 meter.longest, ui.longestTick, meter.longest / 50.0);

    dir.deleteRecursively();
    return 0;
}
