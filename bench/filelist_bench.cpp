// Ten thousand files reach the shown main window two ways, each repeated and
// interleaved with the other:
//  - a script lists them with setFiles and reads them back with getFiles, on
//    the "Pool" thread, while the window applies the queued records;
//  - a command line names them (as at launch or handed over by a second
//    launch), carried out on the message thread with the application's
//    command-line handler and recipe-import check.
// Printed per way, as medians with the lowest and highest of the runs: the
// time until all are listed, against the same records applied straight to a
// model on one thread (the reference, measured in the same runs), and the
// longest stall of the message thread (a 1 ms timer's longest gap), against
// the budget of 50 ms.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>
#include "app/JuceModules.h"
#include "app/CommandLine.h"
#include "engine/CoreJS.h"
#include "engine/RecipeImport.h"
#include "ui/main/InterfaceUser.h"

namespace
{
    constexpr int numFiles = 10000;
    constexpr int runs = 5;

    double now()    { return juce::Time::getMillisecondCounterHiRes(); }

    struct NoPrompts : public RecipeImportListener
    {
        void showMessageBox (Icon, const juce::String&, const juce::String&) override {}
        bool askQuestion (Icon, const juce::String&, const juce::String&, const juce::String&) override { return false; }
        void recipeInstalled (const juce::File&) override {}
    };

    // What the application does for the window: the file-list natives reach
    // it, and every added path is first offered to the recipe import.
    struct Forwarder : public AppListener
    {
        explicit Forwarder (InterfaceUser& u) : ui (u) {}
        void getFiles (juce::var& result) override          { ui.getFiles (result); }
        void setFiles (const juce::var& files) override     { ui.setFiles (files); }
        void importRecipeFile (const juce::String& path, bool& handled) override
        {
            handled = RecipeImport (*this, prompts).importFile (path);
        }
        InterfaceUser& ui;
        NoPrompts prompts;
    };

    // Measures how late each 1 ms tick comes: a late tick is a message thread that was busy.
    struct StallMeter : public juce::Timer
    {
        void timerCallback() override
        {
            const auto t = now();
            if (last > 0)
                longest = juce::jmax (longest, t - last);
            last = t;
        }
        double last = 0, longest = 0;
    };

    struct ShownWindow
    {
        ShownWindow()
        {
            ui.appListeners.add (&forwarder);
            window.setContentNonOwned (&ui, true);
            window.setVisible (true);
            pumpFor (50);
        }

        ~ShownWindow()
        {
            window.clearContentComponent();
        }

        static void pumpFor (int ms)
        {
            const auto end = now() + ms;
            while (now() < end)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        InterfaceUser ui;
        Forwarder forwarder { ui };
        juce::DocumentWindow window { "filelist_bench", juce::Colours::black, juce::DocumentWindow::allButtons };
    };

    struct Result { double listedMs = -1, stallMs = 0; };

    // Runs the message loop until every file is listed; the meter runs meanwhile.
    Result waitUntilListed (ShownWindow& w, StallMeter& meter, double start, const std::function<bool()>& alsoDone)
    {
        Result r;
        while (r.listedMs < 0 || ! alsoDone())
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            if (r.listedMs < 0 && w.ui.getFileList().getNumFiles() == numFiles)
                r.listedMs = now() - start;
            if (now() - start > 120000)
                break;
        }
        r.stallMs = meter.longest;
        return r;
    }

    Result viaScript (const juce::File& dir)
    {
        ShownWindow w;
        const auto script = "header={\n\"title\":\"bench\"\n};\n"
                            "function main()\n{\n    var list = [];\n"
                            "    for (var i = 0; i < " + juce::String (numFiles) + "; i++)\n"
                            "        list.push({ path: \"" + dir.getFullPathName() + "/f\" + i + \".wav\", index: 0 });\n"
                            "    setFiles(list);\n    listed = getFiles().length;\n}\n";

        juce::ThreadPool pool (1, 64 * 1024 * 1024);
        CoreJS job (script, "{}", "{}", "{\"flavour\":true}", 0, false, "main");
        job.natives.appListeners.add (&w.forwarder);

        StallMeter meter;
        meter.startTimer (1);
        const auto start = now();
        pool.addJob (&job, false);
        const auto r = waitUntilListed (w, meter, start, [&] { return ! pool.contains (&job); });
        meter.stopTimer();

        if (job.engine == nullptr || (int) job.engine->evaluate ("listed") != numFiles)
            std::printf ("the script's getFiles did not see every file\n");
        return r;
    }

    Result viaCommandLine (const juce::StringArray& arguments)
    {
        ShownWindow w;
        CommandLine::Handler handler ({ [&w] (const juce::String& p) { w.ui.addFile (p, -1, -1); }, {}, {} });

        StallMeter meter;
        meter.startTimer (1);
        const auto start = now();
        handler.handle (arguments, juce::File::getCurrentWorkingDirectory());
        const auto r = waitUntilListed (w, meter, start, [&] { return handler.isIdle(); });
        meter.stopTimer();
        return r;
    }

    double referenceMs (const juce::StringArray& paths)
    {
        FileListModel model;
        const auto start = now();
        for (auto& p : paths)
        {
            FileOperation op;
            op.nodeType = FileListKeys::file;
            op.path = p;
            op.property = FileListKeys::path;
            op.value = op.path;
            model.applyFileOperation (op);
        }
        return now() - start;
    }

    struct Series
    {
        std::vector<double> values;
        double median() const
        {
            auto v = values;
            std::sort (v.begin(), v.end());
            return v[v.size() / 2];
        }
        double lowest() const   { return *std::min_element (values.begin(), values.end()); }
        double highest() const  { return *std::max_element (values.begin(), values.end()); }
    };

    void print (const char* way, const Series& listed, const Series& stall, const Series& reference)
    {
        std::printf ("%s\n", way);
        std::printf ("  all listed after   %7.1f ms (%.1f - %.1f); applied directly %6.1f ms; ratio %.2f\n",
                     listed.median(), listed.lowest(), listed.highest(), reference.median(),
                     listed.median() / reference.median());
        std::printf ("  longest stall      %7.1f ms (%.1f - %.1f); budget 50 ms; ratio %.2f\n",
                     stall.median(), stall.lowest(), stall.highest(), stall.median() / 50.0);
    }
}

int main()
{
    // JUCE installs its X error handlers only in a standalone application; a
    // bare Xvfb lacks the window-manager atoms a shown window asks about.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;

    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("cuvantrel-bench", "", false);
    dir.createDirectory();
    juce::StringArray paths;
    for (int i = 0; i < numFiles; ++i)
    {
        const auto f = dir.getChildFile ("f" + juce::String (i) + ".wav");
        f.create();
        paths.add (f.getFullPathName());
    }

    Series scriptListed, scriptStall, lineListed, lineStall, reference;
    for (int run = 0; run < runs; ++run)
    {
        const auto s = viaScript (dir);
        scriptListed.values.push_back (s.listedMs);
        scriptStall.values.push_back (s.stallMs);

        const auto c = viaCommandLine (paths);
        lineListed.values.push_back (c.listedMs);
        lineStall.values.push_back (c.stallMs);

        reference.values.push_back (referenceMs (paths));
    }

    std::printf ("%d files, %d runs each, medians (lowest - highest)\n", numFiles, runs);
    print ("a script's setFiles and getFiles:", scriptListed, scriptStall, reference);
    print ("a command line naming every file:", lineListed, lineStall, reference);

    dir.deleteRecursively();
    return 0;
}
