#include <gtest/gtest.h>

#include "tests/level/LevelTestSupport.h"
#include "tests/support/ScriptJobRunner.h"

using namespace LevelTest;

// The level natives through a real job: prelude wrapper, bridge, dispatcher,
// level engine, and the recipe's own progress functions.
TEST (LevelNativesScript, RecipeAnalysesProcessesAndSeesItsProgress)
{
    Fixture files;
    const auto in = files.sineFile ("in put\".wav", 2, 48000.0, 4.0, -30.0);
    ASSERT_TRUE (in.existsAsFile());
    const auto out = files.file ("out.wav");

    auto literal = [] (const juce::File& f) { return juce::JSON::toString (f.getFullPathName()); };

    const auto script = juce::String (R"(
var analysed = [], processed = [], paths = [];
function LevelFileAnalyse_Progress (file, fraction) { analysed.push (fraction); paths.push (file); }
function LevelFileProcess_Progress (file, fraction) { processed.push (fraction); }
var result, written, check, failed, missing, tooFew;
function main()
{
    result = levelFileAnalyse (IN, { "AdjustTargetType": "lufs", "AdjustTargetLevel": -20 });
    written = levelFileProcess (IN, OUT, result);
    check = levelFileAnalyse (OUT, {});
    failed = levelFileProcess (IN, OUT + ".mp3", {});
    missing = levelFileAnalyse (IN + ".none", {});
    tooFew = api.call (callptr, apiptr, "levelFileAnalyse", IN);
}
)").replace ("IN", literal (in)).replace ("OUT", literal (out));

    ScriptJobRunner runner;
    auto job = runner.runRecipe (ScriptJobRunner::recipe (script));
    ASSERT_NE (job, nullptr);

    auto value = [&job] (const char* expression) { return job->engine->evaluate (expression); };

    EXPECT_EQ (value ("result.AdjustTargetType").toString(), "LUFS");
    EXPECT_NEAR ((double) value ("result.LUFS"), -30.0, 0.1);
    EXPECT_TRUE ((bool) value ("written === result"));
    EXPECT_NEAR ((double) value ("check.LUFS"), -20.0, 0.1);
    EXPECT_EQ (value ("failed.error").toString(), "no write codec match found for file extension .mp3");
    EXPECT_EQ (value ("missing"), juce::var (false));
    EXPECT_EQ (value ("tooFew"), juce::var (false));

    // Progress: 0 first and 1 last for each call, the path as the script's own string.
    EXPECT_EQ ((double) value ("analysed[0]"), 0.0);
    EXPECT_EQ ((double) value ("analysed[analysed.length - 1]"), 0.0);   // the missing file's only report
    EXPECT_GT ((int) value ("analysed.length"), 10);
    EXPECT_EQ (value ("paths[1]").toString(), in.getFullPathName());
    EXPECT_EQ ((double) value ("processed[processed.length - 1]"), 1.0);
}

// A recipe that leaves out a progress function gets one "does not exist" line
// per name for the whole job, however many blocks and files it measures; the
// function it declares still hears of every block.
TEST (LevelNativesScript, AnUndeclaredProgressFunctionIsLoggedOncePerJob)
{
    Fixture files;
    Signal s (1, 48000.0);
    s.appendSine (1000.0, 1.0, { -30.0 });
    const auto in = files.file ("in.wav");
    ASSERT_TRUE (writeFile (in, s));
    const auto out = files.file ("out.wav");

    const auto script = juce::String (R"(
var processed = 0;
function LevelFileProcess_Progress (file, fraction) { ++processed; }
function main()
{
    for (var i = 0; i < 3; ++i)
        levelFileProcess (IN, OUT, levelFileAnalyse (IN, {}));
}
)").replace ("IN", juce::JSON::toString (in.getFullPathName())).replace ("OUT", juce::JSON::toString (out.getFullPathName()));

    ScriptJobRunner runner;
    auto job = runner.runRecipe (ScriptJobRunner::recipe (script));
    ASSERT_NE (job, nullptr);

    const auto lines = runner.listener.logLines();
    int analyseMissing = 0, processMissing = 0;
    for (auto& line : lines)
    {
        analyseMissing += line == "LevelFileAnalyse_Progress does not exist" ? 1 : 0;
        processMissing += line == "LevelFileProcess_Progress does not exist" ? 1 : 0;
    }

    EXPECT_EQ (analyseMissing, 1) << lines.joinIntoString ("\n");
    EXPECT_EQ (processMissing, 0);
    EXPECT_EQ ((int) job->engine->evaluate ("processed"), 3 * (2 + 47));   // 0, one per block of 1024 frames, 1
}
