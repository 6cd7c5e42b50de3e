#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "app/JuceModules.h"
#include "tests/level/LevelTestSupport.h"
#include "tests/support/AppProcess.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/TestTime.h"
#include "tests/support/XWindowTools.h"

// The real application under Xvfb: the hand-over between two launches, the
// quit key and the window's place across starts.
namespace
{
    juce::String run (const juce::StringArray& command)
    {
        return AppProcess::output (command, 5000);
    }

    /** The application's shown top-level window id, waiting until it shows. Other tests
        may show windows of the same title at the same time: match the process too. */
    juce::String findWindow (const AppProcess& app)
    {
        // Bounded by time, not by tries: on a loaded machine each look may be slow.
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (30000);
             juce::Time::getMillisecondCounter() < end; juce::Thread::sleep (100))
        {
            const auto ids = juce::StringArray::fromLines (run ({ "xdotool", "search", "--all", "--pid", juce::String (app.processId()),
                                                                         "--name", "^cuvantrel\\.app$" }).trim());
            // Only a shown window counts: JUCE may replace a window it has just made.
            // Only a number is an id: an error text taken for one would reach the next tool.
            for (auto& id : ids)
                if (id.isNotEmpty() && id.containsOnly ("0123456789") && run ({ "xwininfo", "-id", id }).contains ("IsViewable"))
                    return id;
        }
        return {};
    }

    void requireDisplay()
    {
        ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
            << "these tests start the real application: run them under Xvfb (./test.sh does)";
    }
}

TEST (ShellEndToEnd, ASecondLaunchHandsItsPathsToTheFirstAndExitsZero)
{
    requireDisplay();
    AppProcess first ({});
    const auto work = first.home().getChildFile ("music folder");
    work.getChildFile ("a.wav").create();
    work.getChildFile ("it's b.wav").create();

    AppProcess::Options o;
    o.home = first.home();
    o.arguments = { work.getChildFile ("a.wav").getFullPathName() };
    AppProcess primary (o);
    ASSERT_TRUE (primary.start());
    ASSERT_TRUE (primary.waitForLog (" ready")) << primary.log();
    ASSERT_NE (findWindow (primary), "");

    const auto logBefore = primary.log();

    // From its own working folder, with a relative path holding a space and an apostrophe.
    o.arguments = { "it's b.wav", "-run" };
    o.workingFolder = work;
    AppProcess second (o);
    ASSERT_TRUE (second.start());
    ASSERT_TRUE (second.waitForExit (60000)) << primary.log();
    EXPECT_EQ (second.exitStatus(), 0);

    EXPECT_TRUE (primary.waitForLog ("command line handed over: \"" + work.getChildFile ("it's b.wav").getFullPathName() + "\" -run"))
        << primary.log();
    // The second launch never touched the running instance's log: nothing cut,
    // no welcome block, no "close session"; only the first one's lines were added.
    const auto log = primary.log();
    EXPECT_TRUE (log.startsWith (logBefore)) << log;
    EXPECT_EQ (log.indexOf (" ready"), log.lastIndexOf (" ready"));
    EXPECT_EQ (log.indexOf ("Log started: "), log.lastIndexOf ("Log started: "));
    EXPECT_FALSE (log.contains ("close session"));

    ASSERT_TRUE (primary.stop (SIGTERM));
    EXPECT_EQ (primary.exitStatus(), 0);
    EXPECT_EQ (primary.log().trimEnd().fromLastOccurrenceOf ("\n", false, false).trim(), "close session");
}

TEST (ShellEndToEnd, ALockThatCannotBeTakenEndsTheLaunchWithAnError)
{
    AppProcess app ({});
    ASSERT_TRUE (app.dataFolder().getChildFile ("instance.lock").createDirectory().wasOk());
    ASSERT_TRUE (app.start());
    ASSERT_TRUE (app.waitForExit (60000));
    EXPECT_EQ (app.exitStatus(), 1);
    EXPECT_TRUE (app.log().contains ("cannot open the instance lock " + app.dataFolder().getChildFile ("instance.lock").getFullPathName()))
        << app.log();
    EXPECT_FALSE (app.log().contains (" ready"));
}

// Started where no X display can be opened (DISPLAY unset, or naming a display
// that is not there, as from a cron job or over ssh), the application says so in
// one line and ends, holding no lock and leaving no socket and no settings; the
// next start with a display runs as a first one. A launch that only hands its
// arguments over needs no display.
TEST (ShellEndToEnd, WithoutADisplayALaunchSaysWhyAndLeavesNothingBehind)
{
    requireDisplay();

    int free = 987;
    while (juce::File ("/tmp/.X11-unix/X" + juce::String (free)).exists() || juce::File ("/tmp/.X" + juce::String (free) + "-lock").exists())
        ++free;
    const auto missing = ":" + juce::String (free);

    const struct { const char* name; juce::String display, line; } cases[] = {
        { "DISPLAY unset", {}, "cannot open an X display, DISPLAY is not set: set DISPLAY, or run it under xvfb-run" },
        { "a display that is not there", missing, "cannot open the X display \"" + missing + "\": set DISPLAY, or run it under xvfb-run" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AppProcess owner ({});
        AppProcess::Options o;
        o.home = owner.home();
        o.standardError = owner.home().getChildFile ("stderr.txt");
        if (c.display.isEmpty())
            o.unsetEnvironment = { "DISPLAY" };
        else
            o.environment.set ("DISPLAY", c.display);

        AppProcess app (o);
        ASSERT_TRUE (app.start());
        ASSERT_TRUE (app.waitForExit (10000)) << "the launch did not end";
        EXPECT_EQ (app.exitStatus(), 1);
        EXPECT_EQ (o.standardError.loadFileAsString(), c.line + "\n");
        EXPECT_EQ (app.log().trim(), c.line);

        // Nothing of a session: no settings or stores, and no socket.
        const auto data = app.dataFolder();
        for (auto name : { "settings.xml", "allowed_folders.json", "instance.sock", "recipes" })
            EXPECT_FALSE (data.getChildFile (name).exists()) << name;

        // With a display the same data folder starts as a first start does, so the lock is free.
        AppProcess::Options withDisplay;
        withDisplay.home = owner.home();
        AppProcess again (withDisplay);
        ASSERT_TRUE (again.start());
        ASSERT_TRUE (again.waitForLog (" ready")) << again.log();

        // While it runs, a launch without a display hands its file over and ends with 0.
        const auto file = owner.home().getChildFile ("a.wav");
        file.create();
        o.arguments = { file.getFullPathName() };
        AppProcess handing (o);
        ASSERT_TRUE (handing.start());
        ASSERT_TRUE (handing.waitForExit (60000));
        EXPECT_EQ (handing.exitStatus(), 0) << o.standardError.loadFileAsString();
        EXPECT_TRUE (again.waitForLog ("command line handed over: " + file.getFullPathName())) << again.log();

        ASSERT_TRUE (again.stop (SIGTERM));
        EXPECT_EQ (again.exitStatus(), 0);
    }
}

TEST (ShellEndToEnd, CtrlQQuitsAndTheWindowOpensWhereItWasClosed)
{
    // The key release goes through the display itself: on a display of its own
    // it reaches no other test's window.
    OwnXServer server;
    ASSERT_TRUE (server.start()) << "Xvfb did not start";
    AppProcess first ({});
    ASSERT_TRUE (first.start());
    ASSERT_TRUE (first.waitForLog (" ready")) << first.log();
    auto window = findWindow (first);
    ASSERT_NE (window, "") << first.log();

    const juce::Point<int> moved (213, 131);
    ASSERT_TRUE (XWindowTools::moveWindow (window, moved))
        << "the window did not stay where it was moved: " << XWindowTools::windowPosition (window).toString();

    // Sent to the window as an event: keys pressed on the display itself (XTEST) stay
    // down when the window vanishes on the press, and would quit the next window.
    run ({ "xdotool", "key", "--window", window, "ctrl+q" });
    run ({ "xdotool", "keyup", "ctrl+q" });
    ASSERT_TRUE (first.waitForExit (30000)) << "Ctrl+Q did not quit\n" << first.log();
    EXPECT_EQ (first.exitStatus(), 0);
    EXPECT_TRUE (first.log().trimEnd().endsWith ("close session"));

    AppProcess::Options o;
    o.home = first.home();
    AppProcess again (o);
    ASSERT_TRUE (again.start());
    ASSERT_TRUE (again.waitForLog (" ready"));
    window = findWindow (again);
    ASSERT_NE (window, "") << again.log();
    auto position = XWindowTools::windowPosition (window);
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (10000);
         position != juce::Point<int> (213, 131) && juce::Time::getMillisecondCounter() < end; juce::Thread::sleep (100))
        position = XWindowTools::windowPosition (findWindow (again));
    EXPECT_EQ (position, juce::Point<int> (213, 131))
        << again.dataFolder().getChildFile ("settings.xml").loadFileAsString();
    ASSERT_TRUE (again.stop (SIGINT, 30000));
}

TEST (ShellEndToEnd, RecipesGivenOnTheCommandLineRunOnTheFilesOfBothLaunches)
{
    requireDisplay();
    AppProcess owner ({});
    const auto music = owner.home().getChildFile ("music");
    music.createDirectory();
    for (auto [name, dBFS] : std::vector<std::pair<const char*, double>> { { "a.wav", -14.0 }, { "b c.wav", -30.0 } })
    {
        auto s = LevelTest::sine (2, 48000.0, 5.0, dBFS, 997.0);
        ASSERT_TRUE (LevelTest::writeFile (music.getChildFile (name), s));
    }
    const auto recipes = juce::File (CUVANTREL_SOURCE_DIR).getChildFile ("resources/recipes");

    AppProcess::Options o;
    o.home = owner.home();
    o.workingFolder = music;
    o.arguments = { "a.wav", recipes.getChildFile ("Loudness report.recipe").getFullPathName(), "-run" };
    AppProcess first (o);
    ASSERT_TRUE (first.start());
    ASSERT_TRUE (first.waitForLog ("recipe finished")) << first.log();

    // The first start installed the built-in package.
    const auto data = first.dataFolder();
    for (auto name : { "Loudness report.recipe", "Loudness normalisation.recipe" })
        EXPECT_TRUE (first.log().contains ("Add recipe ok " + data.getChildFile ("recipes").getChildFile (name).getFullPathName()))
            << name;

    EXPECT_FALSE (first.log().contains ("Debug Permission check"));    // the monitor is off by default

    // Each run writes a report of its own.
    auto reports = [&data]
    {
        return data.getChildFile ("output/Loudness report").findChildFiles (juce::File::findFiles, false, "loudness-report*.txt");
    };
    ASSERT_EQ (reports().size(), 1);
    const auto report = reports()[0];
    const auto firstReport = report.loadFileAsString();
    EXPECT_TRUE (firstReport.contains (music.getChildFile ("a.wav").getFullPathName() + "\t-14.0\t")) << firstReport;

    // A second launch adds its file to the running instance and runs the recipe again on both.
    o.arguments = { "b c.wav", "-run" };
    AppProcess second (o);
    ASSERT_TRUE (second.start());
    ASSERT_TRUE (second.waitForExit (60000));
    EXPECT_EQ (second.exitStatus(), 0);

    auto finishedRuns = [&first] { return juce::StringArray::fromLines (first.log()).joinIntoString ("\n")
                                               .fromFirstOccurrenceOf ("recipe finished", false, false).contains ("recipe finished"); };
    ASSERT_TRUE (TestTime::waitFor (finishedRuns, 60000, 100)) << first.log();
    ASSERT_EQ (reports().size(), 2);
    EXPECT_EQ (report.loadFileAsString(), firstReport);
    const auto secondReport = (reports()[0] == report ? reports()[1] : reports()[0]).loadFileAsString();
    EXPECT_TRUE (secondReport.contains (music.getChildFile ("b c.wav").getFullPathName() + "\t-30.0\t")) << secondReport;

    // A third hands over the normalisation recipe: copies of both files at -23 LUFS.
    o.arguments = { recipes.getChildFile ("Loudness normalisation.recipe").getFullPathName(), "-run" };
    AppProcess third (o);
    ASSERT_TRUE (third.start());
    ASSERT_TRUE (third.waitForExit (60000));
    EXPECT_EQ (third.exitStatus(), 0);

    // Each run writes into a new folder of its own inside the recipe's output folder.
    const auto output = data.getChildFile ("output/Loudness normalisation");
    LevelTest::Fixture measure;
    for (auto name : { "a.wav", "b c.wav" })
    {
        TestTime::waitFor ([&] { return first.log().contains ("normalised " + music.getChildFile (name).getFullPathName()); }, 60000, 100);
        const auto runs = output.findChildFiles (juce::File::findDirectories, false);
        ASSERT_EQ (runs.size(), 1) << first.log();
        const auto copy = runs[0].getChildFile (name);
        ASSERT_TRUE (copy.existsAsFile()) << name << "\n" << first.log();
        EXPECT_NEAR ((double) measure.analyse (copy).getProperty ("LUFS", 0.0), -23.0, 0.3) << name;
    }

    ASSERT_TRUE (first.stop (SIGTERM));
    EXPECT_EQ (first.exitStatus(), 0);
}

TEST (ShellEndToEnd, ARunAtLaunchKeepsTheQuestionsTheUserAskedFor)
{
    // The monitor switched on in an earlier session: the run started by the command line
    // asks before it creates its output folder, as every later run would.
    requireDisplay();
    AppProcess owner ({});
    juce::StringPairArray settings;
    settings.set ("debugModeOn", "1");
    owner.writeSettings (settings);
    auto s = LevelTest::sine (2, 48000.0, 2.0, -20.0, 997.0);
    const auto wav = owner.home().getChildFile ("a.wav");
    ASSERT_TRUE (LevelTest::writeFile (wav, s));

    AppProcess::Options o;
    o.home = owner.home();
    o.arguments = { wav.getFullPathName(),
                    juce::File (CUVANTREL_SOURCE_DIR).getChildFile ("resources/recipes/Loudness report.recipe").getFullPathName(),
                    "-run" };
    AppProcess app (o);
    ASSERT_TRUE (app.start());
    EXPECT_TRUE (app.waitForLog ("Debug Permission check 1 1")) << app.log();
    ASSERT_TRUE (app.stop (SIGTERM));
    EXPECT_EQ (app.exitStatus(), 0);
}

// Quitting ends cleanly, with status 0 and never an abort, while hostile work
// is in progress: a recipe run on a FIFO, a client trickling into the
// hand-over socket.
TEST (ShellEndToEnd, QuittingEndsCleanlyWhateverIsInProgress)
{
    requireDisplay();
    const auto recipes = juce::File (CUVANTREL_SOURCE_DIR).getChildFile ("resources/recipes");
    const struct { const char* name; bool fifoRun; } cases[] = {
        { "a recipe run on a FIFO", true },
        { "a client trickling into the hand-over socket", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AppProcess owner ({});
        AppProcess::Options o;
        o.home = owner.home();
        const auto fifo = owner.home().getChildFile ("pipe.wav");
        ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
        if (c.fifoRun)
            o.arguments = { fifo.getFullPathName(), recipes.getChildFile ("Loudness report.recipe").getFullPathName(), "-run" };

        AppProcess app (o);
        ASSERT_TRUE (app.start());
        ASSERT_TRUE (app.waitForLog (" ready")) << app.log();

        std::atomic<bool> stopTrickling { false }, trickling { false };
        std::thread trickler;
        if (c.fifoRun)
        {
            EXPECT_TRUE (app.waitForLog ("recipe finished", 30000)) << app.log();
        }
        else
        {
            const auto socketPath = app.dataFolder().getChildFile ("instance.sock").getFullPathName().toStdString();
            trickler = std::thread ([&stopTrickling, &trickling, socketPath]
            {
                const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un a {};
                a.sun_family = AF_UNIX;
                std::strncpy (a.sun_path, socketPath.c_str(), sizeof (a.sun_path) - 1);
                if (::connect (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0)
                    for (int i = 0; i < 60 && ! stopTrickling && ::send (fd, "c", 1, MSG_NOSIGNAL) == 1; ++i)
                    {
                        trickling = true;
                        juce::Thread::sleep (500);
                    }
                trickling = true;   // or never: the wait below ends either way
                ::close (fd);
            });
            TestTime::waitFor ([&] { return trickling.load(); }, 20000, 10);
        }

        const bool ended = app.stop (SIGTERM, 30000);
        stopTrickling = true;
        if (trickler.joinable())
            trickler.join();

        ASSERT_TRUE (ended) << app.log();
        EXPECT_EQ (app.exitStatus(), 0) << app.log();
        EXPECT_FALSE (app.log().contains ("killing thread by force")) << app.log();
        EXPECT_TRUE (app.log().trimEnd().endsWith ("close session")) << app.log();
    }
}

