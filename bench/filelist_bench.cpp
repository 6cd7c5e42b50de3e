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
//
// Then the real program is launched, again and again, with the ten thousand
// paths and a signed recipe run with "-run" on its command line, interleaved
// with launches naming one path: the time from the launch until the recipe's
// getFiles has seen every path, against the one-path launch (aim: within 500 ms).
// Ratios are taken run by run against the reference of the same round, and
// printed as their median with the lowest and highest; the machine's load at
// the start and the end closes the output. "filelist_bench launches" runs the
// launches alone.
// Needs a display (run it under xvfb-run) and openssl.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include "app/JuceModules.h"
#include "app/CommandLine.h"
#include "engine/CoreJS.h"
#include "engine/RecipeImport.h"
#include "ui/main/InterfaceUser.h"

#include "bench/BenchStats.h"

extern char** environ;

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

    using BenchStats::Series;

    //==============================================================================
    // Real launches, each with its own arguments, in one HOME whose settings
    // trust the key the recipe is signed with.
    struct Launcher
    {
        juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("cuvantrel-launch", "", false);
        juce::File recipe = home.getChildFile ("count files.recipe");
        juce::File log = home.getChildFile (".config/cuvantrel.app_data/log.txt");
        bool ready = false;

        Launcher()
        {
            home.createDirectory();
            const auto key = home.getChildFile ("key.pem");
            juce::String spice;
            if (! run ({ "openssl", "genrsa", "-traditional", "-out", key.getFullPathName(), "2048" })
                || ! run ({ CUVANTREL_RECIPE_SIGN_PATH, "--key", key.getFullPathName(), "--print-spice" }, &spice))
                return;

            const auto text = juce::String ("header={\r\n  \"title\": \"Count files\",\r\n  \"description\": \"bench\",\r\n"
                                            "  \"functions\": \"main\",\r\n  \"os\": \"macos,linux\",\r\n"
                                            "  \"core_version\": \"0.6.5\"\r\n};\r\n\r\n"
                                            "function main()\r\n{\r\n    echo(\"listed \" + getFiles().length);\r\n}\r\n");
            const auto plain = home.getChildFile ("plain.recipe");
            plain.replaceWithText (text);
            if (! run ({ CUVANTREL_RECIPE_SIGN_PATH, "--key", key.getFullPathName(), "--chef", "cuvantrel",
                         "--uuid", "0123456789abcdef0123456789abcdef", "--time", "1700000000",
                         plain.getFullPathName(), recipe.getFullPathName() }))
                return;

            auto settings = home.getChildFile (".config/cuvantrel.app_data/settings.xml");
            settings.getParentDirectory().createDirectory();
            juce::XmlElement doc ("PROPERTIES");
            auto* value = doc.createNewChildElement ("VALUE");
            value->setAttribute ("name", "builtInSpices");
            value->setAttribute ("val", spice.trim());
            ready = doc.writeTo (settings);
        }

        ~Launcher()     { home.deleteRecursively(); }

        static bool run (const juce::StringArray& command, juce::String* output = nullptr)
        {
            juce::ChildProcess p;
            if (! p.start (command))
                return false;
            const auto text = p.readAllProcessOutput();
            if (output != nullptr)
                *output = text;
            return p.waitForProcessToFinish (60000) && p.getExitCode() == 0;
        }

        // Milliseconds from the launch until the recipe reported every path, or -1.
        double launch (const juce::StringArray& paths)
        {
            std::vector<std::string> storage { CUVANTREL_APP_PATH };
            for (auto& p : paths)
                storage.push_back (p.toStdString());
            storage.push_back (recipe.getFullPathName().toStdString());
            storage.push_back ("-run");
            std::vector<char*> argv;
            for (auto& a : storage)
                argv.push_back (a.data());
            argv.push_back (nullptr);

            std::vector<std::string> envStorage;
            for (char** e = environ; *e != nullptr; ++e)
                if (! juce::String (*e).startsWith ("HOME="))
                    envStorage.emplace_back (*e);
            envStorage.push_back (("HOME=" + home.getFullPathName()).toStdString());
            std::vector<char*> env;
            for (auto& e : envStorage)
                env.push_back (e.data());
            env.push_back (nullptr);

            const auto logStart = log.getSize();
            const auto expected = "listed " + juce::String (paths.size());
            const auto start = now();
            pid_t pid = -1;
            if (posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0)
                return -1;

            double ms = -1;
            while (now() - start < 60000)
            {
                juce::FileInputStream in (log);
                if (in.openedOk() && in.getTotalLength() > logStart)
                {
                    in.setPosition (logStart);
                    if (in.readEntireStreamAsString().contains (expected))
                    {
                        ms = now() - start;
                        break;
                    }
                }
                juce::Thread::sleep (2);
            }

            kill (pid, SIGTERM);
            int status = 0;
            waitpid (pid, &status, 0);
            return ms;
        }
    };

    void print (const char* way, const Series& listed, const Series& stall, const Series& reference)
    {
        std::printf ("%s\n", way);
        const auto ratio = BenchStats::ratios (listed, reference);
        std::printf ("  all listed after   %7.1f ms (%.1f - %.1f); applied directly %6.1f ms (%.1f - %.1f)\n",
                     listed.median(), listed.lowest(), listed.highest(),
                     reference.median(), reference.lowest(), reference.highest());
        std::printf ("  ratio per run      %7.2f    (%.2f - %.2f)\n", ratio.median(), ratio.lowest(), ratio.highest());
        std::printf ("  longest stall      %7.1f ms (%.1f - %.1f); budget 50 ms; ratio %.2f\n",
                     stall.median(), stall.lowest(), stall.highest(), stall.median() / 50.0);
    }
}

int main (int argc, char** argv)
{
    // "filelist_bench launches" measures the launches only.
    const bool launchesOnly = argc > 1 && juce::String (argv[1]) == "launches";
    const auto loadAtStart = BenchStats::loadAverage();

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
    for (int run = 0; run < (launchesOnly ? 0 : runs); ++run)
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
    if (! launchesOnly)
    {
        print ("a script's setFiles and getFiles:", scriptListed, scriptStall, reference);
        print ("a command line naming every file:", lineListed, lineStall, reference);
    }

    Launcher launcher;
    if (! launcher.ready)
    {
        std::printf ("launches: cannot sign the recipe (openssl, recipe_sign)\n");
    }
    else
    {
        launcher.launch ({ paths[0] });   // warm-up: the data folder and the built-in recipes
        Series one, all, lead;
        for (int run = 0; run < runs; ++run)
        {
            const auto a = launcher.launch ({ paths[0] });
            const auto b = launcher.launch (paths);
            if (a < 0 || b < 0)
            {
                std::printf ("launch %d: the recipe did not report its files\n", run);
                continue;
            }
            one.values.push_back (a);
            all.values.push_back (b);
            lead.values.push_back (b - a);
        }
        if (! one.values.empty())
        {
            std::printf ("launches with a recipe run on the command line, until getFiles saw every path:\n");
            std::printf ("  one path           %7.1f ms (%.1f - %.1f)\n", one.median(), one.lowest(), one.highest());
            std::printf ("  %d paths        %7.1f ms (%.1f - %.1f)\n", numFiles, all.median(), all.lowest(), all.highest());
            std::printf ("  difference         %7.1f ms (%.1f - %.1f); aim within 500 ms\n",
                         lead.median(), lead.lowest(), lead.highest());
            const auto ratio = BenchStats::ratios (all, one);
            std::printf ("  ratio per run      %7.2f    (%.2f - %.2f); %d paths / one path\n",
                         ratio.median(), ratio.lowest(), ratio.highest(), numFiles);
        }
    }

    BenchStats::printLoad (loadAtStart);
    dir.deleteRecursively();
    return 0;
}
