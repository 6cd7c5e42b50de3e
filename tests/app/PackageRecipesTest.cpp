#include <gtest/gtest.h>

#include "engine/CoreJS.h"
#include "engine/RecipeReader.h"
#include "ui/main/InterfaceUser.h"
#include "tests/level/LevelTestSupport.h"
#include "tests/support/RecordingAppListener.h"

// The recipes of the built-in package, run for real on generated audio files:
// the job, the natives, the level engine and a real window's file list.
namespace
{
    juce::File packageRecipe (const char* name)
    {
        return juce::File (CUVANTREL_SOURCE_DIR).getChildFile ("resources/recipes").getChildFile (name);
    }

    struct PackageRun
    {
        LevelTest::Fixture files;
        juce::File output = files.folder.getChildFile ("output/recipe");
        InterfaceUser ui;
        RecordingAppListener app { ui };
        juce::ThreadPool pool { 1, 64 * 1024 * 1024 };
        std::unique_ptr<CoreJS> job;
        std::vector<double> progress;

        juce::File tone (const juce::String& name, double dBFS, double seconds = 6.0)
        {
            LevelTest::Signal s (2, 48000.0);
            s.appendSine (997.0, seconds, LevelTest::same (2, dBFS));
            s.fadeEdges (0.05);
            const auto f = files.file (name);
            EXPECT_TRUE (LevelTest::writeFile (f, s));
            ui.addFile (f.getFullPathName(), -1, -1);
            return f;
        }

        bool run (const juce::File& recipe, const juce::String& gvarJson = R"({"flavour":true})")
        {
            auto* folders = new juce::DynamicObject();
            folders->setProperty ("output", output.getFullPathName());

            job = std::make_unique<CoreJS> (recipe.loadFileAsString(), juce::JSON::toString (juce::var (folders), true),
                                            "{}", gvarJson, 1, false, "main");
            job->appListeners.add (&app);
            job->natives.appListeners.add (&app);
            pool.addJob (job.get(), false);

            const auto end = juce::Time::getMillisecondCounter() + 120000;
            while (pool.contains (job.get()) && juce::Time::getMillisecondCounter() < end)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

            ui.timerCallback();
            return ! pool.contains (job.get());
        }

        juce::String status (const juce::File& f)
        {
            juce::String s;
            ui.getFileProperty (f.getFullPathName(), 0, "file_status", s);
            return s;
        }

        double loudnessOf (const juce::File& f)
        {
            return (double) files.analyse (f).getProperty ("LUFS", -999.0);
        }
    };

    void expectPackageHeader (const juce::File& recipe)
    {
        juce::String error, id;
        bool unknown = false;
        juce::var header;
        parseRecipe (error, {}, recipe.loadFileAsString(), unknown, id, header, true, true);
        EXPECT_EQ (header.getProperty ("os", {}).toString(), "macos,linux");
        EXPECT_EQ (header.getProperty ("core_version", {}).toString(), "0.6.5");
        EXPECT_EQ (header.getProperty ("functions", {}).toString(), "main,onAbout");
        EXPECT_TRUE (header.getProperty ("flavour", {}).toString().isNotEmpty()) << "the recipe is not signed";
    }
}

TEST (PackageRecipes, LoudnessReportMeasuresEachFileWritesTheReportAndShowsStatuses)
{
    const auto recipe = packageRecipe ("Loudness report.recipe");
    expectPackageHeader (recipe);

    PackageRun r;
    const auto loud = r.tone ("loud tone.wav", -10.0);
    const auto quiet = r.tone ("quiet.wav", -33.0);
    const auto text = r.files.file ("notes.txt");
    text.replaceWithText ("not audio");
    r.ui.addFile (text.getFullPathName(), -1, -1);

    ASSERT_TRUE (r.run (recipe));

    const auto loudLufs = r.loudnessOf (loud), quietLufs = r.loudnessOf (quiet);
    EXPECT_NEAR (quietLufs, loudLufs - 23.0, 0.2);

    EXPECT_TRUE (r.status (loud).startsWith (juce::String (loudLufs, 1) + " LUFS, LRA ")) << r.status (loud);
    EXPECT_TRUE (r.status (loud).endsWith (" dBTP")) << r.status (loud);
    EXPECT_TRUE (r.status (quiet).startsWith (juce::String (quietLufs, 1) + " LUFS")) << r.status (quiet);
    EXPECT_EQ (r.status (text), "not an audio file");

    const auto report = r.output.getChildFile ("loudness-report.txt");
    ASSERT_TRUE (report.existsAsFile());
    juce::StringArray lines;
    lines.addLines (report.loadFileAsString());
    EXPECT_EQ (lines[0], "Loudness report (EBU R 128)");
    EXPECT_TRUE (lines[3].startsWith ("file\tintegrated LUFS"));
    EXPECT_TRUE (lines[4].startsWith (loud.getFullPathName() + "\t" + juce::String (loudLufs, 1) + "\t")) << lines[4];
    EXPECT_TRUE (lines[5].startsWith (quiet.getFullPathName() + "\t" + juce::String (quietLufs, 1) + "\t")) << lines[5];
    EXPECT_EQ (lines[6], text.getFullPathName() + "\tnot an audio file");
    EXPECT_TRUE (r.ui.getShownMainMessage().startsWith ("2 of 3 files measured; report: ")) << r.ui.getShownMainMessage();
}

TEST (PackageRecipes, LoudnessNormalisationWritesCopiesAtTheTarget)
{
    const auto recipe = packageRecipe ("Loudness normalisation.recipe");
    expectPackageHeader (recipe);

    for (auto [gvar, target] : std::vector<std::pair<juce::String, double>> {
             { R"({"flavour":true})", -23.0 },
             { R"({"flavour":true,"loudness_target_lufs":"-16"})", -16.0 } })
    {
        SCOPED_TRACE (gvar);
        PackageRun r;
        const auto loud = r.tone ("loud.wav", -12.0);
        const auto quiet = r.tone ("quiet.flac", -40.0);
        const auto original = r.loudnessOf (loud);

        ASSERT_TRUE (r.run (recipe, gvar));

        for (auto& [source, copyName] : std::vector<std::pair<juce::File, juce::String>> { { loud, "loud.wav" }, { quiet, "quiet.flac" } })
        {
            const auto copy = r.output.getChildFile (copyName);
            ASSERT_TRUE (copy.existsAsFile()) << copyName << " " << r.status (source);
            EXPECT_NEAR (r.loudnessOf (copy), target, 0.3) << copyName;
            EXPECT_TRUE (r.status (source).contains ("LUFS -> " + juce::String (target, 1) + " LUFS")) << r.status (source);
            // The true peak stays under the limiter's threshold.
            EXPECT_LE ((double) r.files.analyse (copy).getProperty ("TruePeak", 0.0), -0.9) << copyName;
        }

        EXPECT_EQ (r.loudnessOf (loud), original);     // the original is untouched
        EXPECT_TRUE (r.ui.getShownMainMessage().startsWith ("2 of 2 files normalised")) << r.ui.getShownMainMessage();
    }
}
