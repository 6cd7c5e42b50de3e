#include <gtest/gtest.h>
#include <csignal>

#include "tests/support/AppProcess.h"
#include "tests/support/TestSigner.h"

// The real application under Xvfb: files and a maker-signed recipe on the
// command line with "-run"; the recipe reads the list, sets a property on
// every file and reads it back.
TEST (FileListEndToEnd, ARecipeRunFromTheCommandLineReadsAndMarksTheListedFiles)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        << "this test starts the real application: run it under Xvfb (./test.sh does)";

    // A throw-away key stands in for the maker's: it becomes the built-in key setting.
    TestSigner maker;
    AppProcess probe ({});
    probe.trustAsMaker (maker.spice);

    const auto recipeText = juce::String (R"(header={
  "title": "Mark the files",
  "description": "Reads the file list and marks every file.",
  "functions": "main",
  "os": "macos,linux",
  "core_version": "0.6.5"
};

function main()
{
    var files = getFiles();
    echo("listed " + files.length);
    for (var i = 0; i < files.length; ++i)
        setFileStatus(files[i].path, files[i].index, "seen " + i);
    for (var i = 0; i < files.length; ++i)
        echo("status of " + files[i].path + " #" + files[i].index + ": " + getFileStatus(files[i].path, files[i].index));
    quit("marked");
}
)").replace ("\n", "\r\n");

    const auto work = probe.home().getChildFile ("my music");
    work.createDirectory();
    const auto recipe = work.getChildFile ("mark.recipe");
    const auto signedText = maker.sign (recipeText, "cuvantrel");
    ASSERT_TRUE (signedText.contains ("\"flavour\""));
    recipe.replaceWithData (signedText.toRawUTF8(), signedText.getNumBytesAsUTF8());

    const auto a = work.getChildFile ("a.wav"), b = work.getChildFile ("it's b.flac");
    a.replaceWithText ("x");
    b.replaceWithText ("y");

    AppProcess::Options o;
    o.home = probe.home();
    o.arguments = { a.getFullPathName(), b.getFullPathName(), recipe.getFullPathName(), "-run" };
    AppProcess app (o);
    ASSERT_TRUE (app.start());
    ASSERT_TRUE (app.waitForExit (90000)) << app.log();
    EXPECT_EQ (app.exitStatus(), 0);

    const auto log = app.log();
    EXPECT_TRUE (log.contains ("listed 2")) << log;
    EXPECT_TRUE (log.contains ("status of " + a.getFullPathName() + " #0: seen 0")) << log;
    EXPECT_TRUE (log.contains ("status of " + b.getFullPathName() + " #0: seen 1")) << log;
    EXPECT_TRUE (log.contains ("quitting: marked")) << log;
    EXPECT_TRUE (log.trimEnd().endsWith ("close session"));
}
