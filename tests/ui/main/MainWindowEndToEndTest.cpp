#include <gtest/gtest.h>
#include <csignal>

#include "app/JuceModules.h"
#include "ui/main/AboutText.h"
#include "tests/support/AppProcess.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/TestSigner.h"
#include "tests/support/TestTime.h"

// The real application under Xvfb, driven with the mouse and keys: a signed
// recipe and three files on the command line, a run started with the start
// button and cancelled with the cancel button, the progress bar following the
// recipe, and the About box. Screenshots go to the build folder's screenshots/.
namespace
{
    juce::String run (const juce::StringArray& command)
    {
        juce::ChildProcess p;
        if (! p.start (command))
            return {};
        if (! p.waitForProcessToFinish (TestTime::ms (10000)))
        {
            p.kill();
            return {};
        }
        return p.readAllProcessOutput();
    }

    juce::String findShownWindow (const AppProcess& app, const juce::String& namePattern, int timeoutMs = 30000)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (timeoutMs);
             juce::Time::getMillisecondCounter() < end; juce::Thread::sleep (100))
        {
            const auto ids = juce::StringArray::fromLines (run ({ "xdotool", "search", "--all", "--pid", juce::String (app.processId()),
                                                                  "--name", namePattern }).trim());
            // Only a number is an id: an error text taken for one would reach the next tool.
            for (auto& id : ids)
                if (id.isNotEmpty() && id.containsOnly ("0123456789") && run ({ "xwininfo", "-id", id }).contains ("IsViewable"))
                    return id;
        }
        return {};
    }

    juce::Image screenshot (const juce::String& window, const juce::String& name)
    {
        const auto folder = juce::File (CUVANTREL_BINARY_DIR).getChildFile ("screenshots");
        folder.createDirectory();
        const auto file = folder.getChildFile ("e2e-" + name + ".png");
        file.deleteFile();
        run ({ "import", "-window", window, file.getFullPathName() });
        return juce::ImageFileFormat::loadFrom (file);
    }

    int distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }

    // The filled part of the 8-pixel bar 20 pixels above the bottom, from 20 to W - 20.
    double progressShown (const juce::Image& image)
    {
        const int y = image.getHeight() - 20, left = 20, right = image.getWidth() - 20;
        const auto empty = image.getPixelAt (right - 3, y);
        int filled = 0;
        for (int x = left; x < right; ++x)
            if (distance (image.getPixelAt (x, y), empty) > 30)
                ++filled;
        return filled / (double) (right - left);
    }

    // The colour in the middle of the start/cancel place (97 by 75, 115 from the bottom-right corner).
    juce::Colour buttonColour (const juce::Image& image)
    {
        return image.getPixelAt (image.getWidth() - 115 + 10, image.getHeight() - 115 + 10);
    }

    bool isTeal (juce::Colour c)    { return c.getGreen() > c.getRed() + 60 && c.getBlue() > c.getRed() + 60; }
    bool isRed (juce::Colour c)     { return c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40; }

    // Pixels that differ from the label panel's own colour: the drawn title.
    int titlePixels (const juce::Image& image)
    {
        const int top = image.getHeight() - 115, right = image.getWidth() - 115;
        const auto panel = image.getPixelAt (22, top + 30);
        int count = 0;
        for (int y = top + 2; y < top + 36; ++y)
            for (int x = 24; x < right - 4; ++x)
                if (distance (image.getPixelAt (x, y), panel) > 60)
                    ++count;
        return count;
    }

    // Whether a pixel is the light grey of a file row's card (the default palette's entry 3).
    bool isRowCard (juce::Colour c)   { return distance (c, juce::Colour (0xFFEEEEEE)) < 12; }

    // The file rows shown: runs of card colour at least 50 pixels tall down a
    // column near the right edge, which no icon or text reaches.
    int rowsShown (const juce::Image& image)
    {
        const int x = image.getWidth() - 40;
        int rows = 0, run = 0;
        for (int y = 0; y < image.getHeight() - 130; ++y)
        {
            run = isRowCard (image.getPixelAt (x, y)) ? run + 1 : 0;
            if (run == 50)
                ++rows;
        }
        return rows;
    }

    // Text drawn in the middle of the window, where the preview pane shows the
    // recipe's description while the file list is empty; lines covered by a
    // file row's card do not count.
    int middleTextPixels (const juce::Image& image)
    {
        const int mid = image.getHeight() / 2;
        int count = 0;
        for (int y = mid - 60; y < mid; ++y)
        {
            if (isRowCard (image.getPixelAt (image.getWidth() - 40, y)))
                continue;

            for (int x = 150; x < image.getWidth() - 150; ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.6f)
                    ++count;
        }
        return count;
    }

    void waitFor (const std::function<bool()>& done, int timeoutMs = 10000)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (timeoutMs);
             ! done() && juce::Time::getMillisecondCounter() < end;)
            juce::Thread::sleep (100);
    }
}

TEST (MainWindowEndToEnd, StartCancelProgressAndAboutWithTheMouseAndKeys)
{
    // The clicks and key releases go through the display itself: on a display of
    // its own they reach no other test's window, and no other test takes the focus.
    OwnXServer server;
    ASSERT_TRUE (server.start()) << "Xvfb did not start";

    TestSigner maker;
    AppProcess probe ({});
    probe.trustAsMaker (maker.spice);

    const auto recipeText = juce::String (R"(header={
  "title": "Slow steps",
  "description": "Walks through the listed files slowly, showing its progress.",
  "functions": "main",
  "os": "macos,linux",
  "core_version": "0.6.5"
};

function main()
{
    echo("listed " + getFiles().length);
    setProgress(25);
    echo("progress 25");
    sleepMs(2000);
    setProgress(75);
    echo("progress 75");
    for (var i = 0; i < 600; ++i)
    {
        if (isCanceled())
        {
            echo("cancel seen");
            return;
        }
        sleepMs(100);
    }
    echo("ran to the end");
}
)").replace ("\n", "\r\n");

    const auto work = probe.home().getChildFile ("music");
    work.createDirectory();
    const auto recipe = work.getChildFile ("slow steps.recipe");
    const auto signedText = maker.sign (recipeText, "cuvantrel");
    ASSERT_TRUE (signedText.contains ("\"flavour\""));
    recipe.replaceWithData (signedText.toRawUTF8(), signedText.getNumBytesAsUTF8());

    juce::StringArray arguments;
    for (auto* name : { "first take.wav", "second take.flac", "notes.txt" })
    {
        work.getChildFile (name).replaceWithText ("x");
        arguments.add (work.getChildFile (name).getFullPathName());
    }
    arguments.add (recipe.getFullPathName());

    AppProcess::Options o;
    o.home = probe.home();
    o.arguments = arguments;
    AppProcess app (o);
    ASSERT_TRUE (app.start());
    ASSERT_TRUE (app.waitForLog (" ready")) << app.log();
    const auto window = findShownWindow (app, "^cuvantrel\\.app$");
    ASSERT_NE (window, "") << app.log();

    // The recipe's title in the footer, the start button in its place.
    juce::Image shot;
    // The files arrive after the recipe is selected; once listed they cover the description.
    waitFor ([&] { shot = screenshot (window, "1-recipe-and-files");
                   return shot.isValid() && titlePixels (shot) > 50 && rowsShown (shot) == 3 && middleTextPixels (shot) == 0; });
    ASSERT_TRUE (shot.isValid());
    EXPECT_GT (titlePixels (shot), 50) << "no title drawn";
    EXPECT_EQ (rowsShown (shot), 3);
    EXPECT_TRUE (isTeal (buttonColour (shot))) << buttonColour (shot).toDisplayString (true);
    EXPECT_EQ (middleTextPixels (shot), 0) << "the files cover the description";

    // A click on start runs main on the listed files; cancel takes its place.
    const int w = shot.getWidth(), h = shot.getHeight();
    run ({ "xdotool", "mousemove", "--window", window, juce::String (w - 115 + 48), juce::String (h - 115 + 37), "click", "1" });
    ASSERT_TRUE (app.waitForLog ("progress 25", 30000)) << app.log();
    EXPECT_TRUE (app.log().contains ("listed 3")) << app.log();

    // The bar moves towards a new value in steps: give it time to arrive.
    waitFor ([&] { shot = screenshot (window, "2-running-25"); return std::abs (progressShown (shot) - 0.25) < 0.04; });
    EXPECT_NEAR (progressShown (shot), 0.25, 0.04);
    EXPECT_TRUE (isRed (buttonColour (shot))) << buttonColour (shot).toDisplayString (true);

    ASSERT_TRUE (app.waitForLog ("progress 75", 30000)) << app.log();
    waitFor ([&] { shot = screenshot (window, "3-running-75"); return std::abs (progressShown (shot) - 0.75) < 0.04; });
    EXPECT_NEAR (progressShown (shot), 0.75, 0.04);

    // Cancel asks the job to stop; the window turns back to start when it has ended.
    run ({ "xdotool", "mousemove", "--window", window, juce::String (w - 115 + 48), juce::String (h - 115 + 37), "click", "1" });
    ASSERT_TRUE (app.waitForLog ("recipe finished", 30000)) << app.log();
    EXPECT_TRUE (app.log().contains ("cancel seen")) << app.log();
    EXPECT_FALSE (app.log().contains ("ran to the end"));
    waitFor ([&] { shot = screenshot (window, "4-cancelled"); return isTeal (buttonColour (shot)); });
    EXPECT_TRUE (isTeal (buttonColour (shot))) << buttonColour (shot).toDisplayString (true);

    // With the list emptied (Ctrl+Delete) the recipe's description shows.
    run ({ "xdotool", "key", "--window", window, "ctrl+Delete" });
    run ({ "xdotool", "keyup", "ctrl+Delete" });
    waitFor ([&] { shot = screenshot (window, "5-description"); return rowsShown (shot) == 0 && middleTextPixels (shot) > 100; });
    EXPECT_EQ (rowsShown (shot), 0);
    EXPECT_GT (middleTextPixels (shot), 100) << "no description drawn";

    // The About command (Ctrl+Alt+A) opens the About box.
    // On a loaded machine a key sent to the window is now and then not taken: press it again.
    juce::String about;
    for (int attempt = 0; attempt < 3 && about.isEmpty(); ++attempt)
    {
        run ({ "xdotool", "key", "--window", window, "ctrl+alt+a" });
        run ({ "xdotool", "keyup", "ctrl+alt+a" });
        about = findShownWindow (app, "^" + AboutText::title() + "$", 10000);
    }
    EXPECT_NE (about, "") << "no About box";
    if (about.isNotEmpty())
        screenshot (about, "6-about");

    ASSERT_TRUE (app.stop (SIGTERM));
    EXPECT_EQ (app.exitStatus(), 0);
}
