#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <unistd.h>

#include "engine/CoreJS.h"
#include "engine/RecipeReader.h"
#include "app/SharedIconTypeface.h"
#include "ui/look/SVLookAndFeel.h"
#include "ui/main/InterfaceUser.h"
#include "level/AudioTags.h"
#include "ui/forms/FormRequest.h"
#include "tests/level/ProgrammeSignals.h"
#include "tests/level/TagFixtures.h"
#include "tests/support/RecordingAppListener.h"
#include "tests/ui/cookbook/CookbookFixture.h"
#include "ui/cookbook/RecipeListing.h"
#include "tests/support/JoinedThreadPool.h"
#include "tests/support/TestTime.h"

// The recipes of the built-in package, run for real on generated audio files:
// the job, the natives, the level engine and a real window's file list.
namespace
{
    juce::File packageFolder()
    {
        return juce::File (CUVANTREL_SOURCE_DIR).getChildFile ("resources/recipes");
    }

    juce::File packageRecipe (const char* name)
    {
        return packageFolder().getChildFile (name);
    }

    // Runs a command line to its end; true when it exited with 0.
    bool runTool (const juce::StringArray& args)
    {
        juce::ChildProcess p;
        if (! p.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return false;
        p.readAllProcessOutput();
        return p.waitForProcessToFinish (60000) && p.getExitCode() == 0;
    }

    // What a command line printed on standard output; empty when it failed.
    juce::String toolOutput (const juce::StringArray& args)
    {
        juce::ChildProcess p;
        if (! p.start (args, juce::ChildProcess::wantStdOut))
            return {};
        const auto out = p.readAllProcessOutput();
        return p.waitForProcessToFinish (60000) && p.getExitCode() == 0 ? out : juce::String();
    }

    // One field of each stream of a media file as ffprobe reports it, in stream order
    // ("video,audio,audio,subtitle" for codec_type); a field with "=" is an entry as it is.
    juce::String streamField (const juce::File& f, const char* field, const char* select = nullptr)
    {
        juce::StringArray args { "ffprobe", "-v", "error" };
        if (select != nullptr)
            args.addArray ({ "-select_streams", select });
        args.addArray ({ "-show_entries", juce::String (field).contains ("=") ? juce::String (field) : "stream=" + juce::String (field),
                         "-of", "csv=p=0", f.getFullPathName() });
        juce::StringArray lines;
        lines.addTokens (toolOutput (args), "\n", "");
        lines.trim();
        lines.removeEmptyStrings();
        return lines.joinIntoString (",");
    }

    // The packets of the streams a specifier picks, byte for byte, as stored.
    juce::MemoryBlock packetsOf (const juce::File& f, const char* streams, const juce::File& scratch)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-y", "-i", f.getFullPathName(), "-map", streams, "-c", "copy",
                                "-f", "data", scratch.getFullPathName() })) << streams;
        EXPECT_TRUE (scratch.loadFileAsData (bytes));
        EXPECT_GT (bytes.getSize(), 0u) << streams;
        return bytes;
    }

    // A number that follows a marker in a row text, as the row wrote it.
    double numberAfter (const juce::String& text, const juce::String& marker)
    {
        if (! text.contains (marker))
            return -1000.0;
        return text.fromFirstOccurrenceOf (marker, false, false).trim().getDoubleValue();
    }

    // The main window at its default size, drawn by the application's look and feel:
    // whether a main message fits its label and a recipe's instructions the preview
    // pane's panel, each drawn whole instead of ending in "...".
    struct DefaultWindow
    {
        SVLookAndFeel lf { [] { static juce::SharedResourcePointer<SharedIconTypeface> icons; return icons->getTypeface(); } };
        InterfaceUser ui;

        DefaultWindow()
        {
            lf.setupTheme();
            ui.setLookAndFeel (&lf);
            ui.stopTimer();
            ui.setSize (650, 550 - 24);   // the window less its menu bar
            ui.setMode (WindowMode::main, true);
        }

        ~DefaultWindow()    { ui.setLookAndFeel (nullptr); }

        juce::Component* child (const juce::String& name)
        {
            for (auto* c : ui.getChildren())
                if (c->getName() == name)
                    return c;
            return nullptr;
        }

        static bool drawnWhole (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area, int lines)
        {
            juce::GlyphArrangement glyphs;
            glyphs.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                                  (float) area.getHeight(), juce::Justification::centred, lines, 1.0f);
            juce::String drawn;
            for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
                drawn << juce::String::charToString (glyphs.getGlyph (i).getCharacter());
            return drawn.removeCharacters (" \n") == text.removeCharacters (" \n");
        }

        bool messageFits (const juce::String& text)
        {
            auto* label = dynamic_cast<juce::Label*> (child ("statusTextLabel"));
            if (label == nullptr)
                return false;
            const int lines = text.retainCharacters ("\n").length() + 1;   // as the label draws it
            const auto font = lf.uiFont.withHeight (juce::jmin (20.0f, (float) label->getHeight() / (float) lines));
            return drawnWhole (font, text, label->getBorderSize().subtractedFrom (label->getLocalBounds()), lines);
        }

        bool instructionsFit (const juce::String& text)
        {
            auto* pane = child ("nucleusFlavourTron");
            if (pane == nullptr)
                return false;
            const juce::Rectangle<int> panel (145, 145, pane->getWidth() - 290, pane->getHeight() - 290);
            return drawnWhole (lf.boldFont.withHeight (22.0f), text, panel, 3);
        }
    };

    struct PackageRun
    {
        LevelTest::Fixture files;
        juce::File output = files.folder.getChildFile ("output/recipe");
        juce::File temp = files.folder.getChildFile ("temp/recipe");
        InterfaceUser ui;
        RecordingAppListener app { ui };
        std::unique_ptr<CoreJS> job;
        JoinedThreadPool pool { 1, 64 * 1024 * 1024 };   // goes before the job it may still run
        std::function<void()> whileRunning;
        ToolRunTiming toolTiming;

        juce::File tone (const juce::String& name, double dBFS, double seconds = 6.0, bool list = true)
        {
            auto s = LevelTest::sine (2, 48000.0, seconds, dBFS, 997.0);
            s.fadeEdges (0.05);
            const auto f = files.file (name);
            f.getParentDirectory().createDirectory();
            EXPECT_TRUE (LevelTest::writeFile (f, s, name.endsWith (".ogg") ? 16 : 24)) << name;
            if (list)
                ui.addFile (f.getFullPathName(), -1, -1);
            return f;
        }

        void allow (const juce::String& tool)      { app.setStoreValue ("allowed_apps", tool, "/usr/bin/" + tool); }

        // Whitelists a shell script as ffmpeg: it stands in for the real one, or wraps it.
        void fakeFfmpeg (const juce::String& body)
        {
            const auto script = files.file ("tools/ffmpeg");
            script.getParentDirectory().createDirectory();
            script.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
            ASSERT_TRUE (script.setExecutePermission (true));
            app.setStoreValue ("allowed_apps", "ffmpeg", script.getFullPathName());
        }

        // Runs a function of a recipe as a verified package recipe. A permission of 1 is
        // the system permission granted earlier in the session; -1 asks the question.
        bool run (const juce::File& recipe, const juce::String& gvarJson = "{}",
                  const juce::String& function = "main", const juce::String& script = {}, int permission = 1)
        {
            auto gvar = juce::JSON::parse (gvarJson);
            gvar.getDynamicObject()->setProperty ("flavour", true);

            auto* folders = new juce::DynamicObject();
            folders->setProperty ("output", output.getFullPathName());
            folders->setProperty ("temp", temp.getFullPathName());

            job = std::make_unique<CoreJS> (script.isNotEmpty() ? script : recipe.loadFileAsString(),
                                            juce::JSON::toString (juce::var (folders), true),
                                            "{}", juce::JSON::toString (gvar, true), permission, false, function);
            job->appListeners.add (&app);
            job->natives.appListeners.add (&app);
            job->toolTiming = toolTiming;
            pool.addJob (job.get(), false);

            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (180000);
            while (pool.contains (job.get()) && juce::Time::getMillisecondCounter() < end)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
                if (whileRunning)
                    whileRunning();
            }

            ui.timerCallback();
            return ! pool.contains (job.get());
        }

        juce::String status (const juce::File& f)
        {
            juce::String s;
            ui.getFileProperty (f.getFullPathName(), 0, "file_status", s);
            return s;
        }

        juce::String message()      { return ui.getShownMainMessage(); }

        juce::var measure (const juce::File& f, const juce::var& props = juce::var (new juce::DynamicObject()))
        {
            return files.analyse (f, props);
        }
        double loudnessOf (const juce::File& f)     { return (double) measure (f).getProperty ("LUFS", -999.0); }

        // The folders the runs made inside the output folder, oldest name first.
        juce::Array<juce::File> runFolders()
        {
            auto found = output.findChildFiles (juce::File::findDirectories, false);
            found.sort();
            return found;
        }

        // The files of a run folder by their relative paths (the report left out).
        juce::StringArray writtenFiles (const juce::File& runFolder)
        {
            juce::StringArray names;
            for (auto& f : runFolder.findChildFiles (juce::File::findFiles, true))
                if (f.getFileName() != "normalisation-report.txt")
                    names.add (f.getRelativePathFrom (runFolder));
            names.sort (true);
            return names;
        }
    };

    juce::var headerOf (const juce::File& recipe)
    {
        juce::String error, id;
        bool unknown = false;
        juce::var header;
        parseRecipe (error, {}, recipe.loadFileAsString(), unknown, id, header, false, true);
        EXPECT_EQ (error, "") << recipe.getFileName() << " does not pass the full check with the built-in keys";
        return header;
    }

    void expectPackageHeader (const juce::File& recipe)
    {
        const auto header = headerOf (recipe);
        EXPECT_EQ (header.getProperty ("os", {}).toString(), "macos,linux");
        EXPECT_EQ (header.getProperty ("core_version", {}).toString(), "0.6.5");
        EXPECT_TRUE (header.getProperty ("functions", {}).toString().startsWith ("main,")) << recipe.getFileName();
    }
}

// Every recipe of the package is signed with a built-in key and says what it is:
// installers name their tool, recipes that run ffmpeg name it as a dependency.
TEST (PackageRecipes, EveryRecipeIsSignedAndDeclaresItsToolsAndFunctions)
{
    const auto recipes = packageFolder().findChildFiles (juce::File::findFiles, false, "*.recipe");
    EXPECT_GE (recipes.size(), 15);

    juce::StringArray titles, installed;
    for (auto& recipe : recipes)
    {
        SCOPED_TRACE (recipe.getFileName());
        expectPackageHeader (recipe);
        const auto header = headerOf (recipe);
        const auto text = recipe.loadFileAsString();
        const auto functions = juce::StringArray::fromTokens (header.getProperty ("functions", {}).toString(), ",", "");
        titles.add (header.getProperty ("title", {}).toString());

        for (auto& f : functions)
            EXPECT_TRUE (text.contains ("function " + f + "(")) << f << " is declared but not defined";

        if (header.getProperty ("type", {}).toString() == "installer")
        {
            installed.add (header.getProperty ("cmds_install", {}).toString());
            for (auto* f : { "cuvantrel_install", "cuvantrel_update", "cuvantrel_uninstall" })
                EXPECT_TRUE (functions.contains (f)) << f;
        }
        else if (text.contains ("runFfmpeg(") && ! recipe.getFileName().startsWith ("Loudness"))
        {
            EXPECT_EQ (header.getProperty ("dependencies", {}).toString(), "ffmpeg");
        }
    }

    installed.sort (true);
    EXPECT_EQ (installed.joinIntoString (","), "ffmpeg,sox");
    for (auto* title : { "EBU R 128 broadcast: -23 LUFS, -1 dBTP", "ATSC A/85 broadcast: -24 LKFS, -2 dBTP",
                         "Streaming music: -14 LUFS, -1 dBTP", "Podcast and spoken word: -16 LUFS, -1 dBTP",
                         "Dialogue-gated broadcast: -23 LUFS, -1 dBTP", "Loudness normalisation" })
        EXPECT_TRUE (titles.contains (title)) << title;
}

// Each run writes its own report, named by the time of the run, and the end message
// names it; an earlier run's report is never replaced.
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

    auto reports = [&]
    {
        auto found = r.output.findChildFiles (juce::File::findFiles, false, "loudness-report*.txt");
        found.sort();
        return found;
    };
    ASSERT_EQ (reports().size(), 1);
    const auto report = reports()[0];
    EXPECT_TRUE (std::regex_match (report.getFileName().toStdString(), std::regex ("loudness-report \\d{4}-\\d\\d-\\d\\d \\d{4}\\.txt")))
        << report.getFileName();
    juce::StringArray lines;
    lines.addLines (report.loadFileAsString());
    EXPECT_EQ (lines[0], "Loudness report (EBU R 128)");
    EXPECT_TRUE (lines[3].startsWith ("file\tintegrated LUFS"));
    EXPECT_TRUE (lines[4].startsWith (loud.getFullPathName() + "\t" + juce::String (loudLufs, 1) + "\t")) << lines[4];
    EXPECT_TRUE (lines[5].startsWith (quiet.getFullPathName() + "\t" + juce::String (quietLufs, 1) + "\t")) << lines[5];
    EXPECT_EQ (lines[6], text.getFullPathName() + "\tnot an audio file");
    EXPECT_EQ (r.message(), "2 of 3 measured: \"" + report.getFileName() + "\"");

    // The same minute again: the first report stays, the second gets a number.
    const auto first = report.loadFileAsString();
    ASSERT_TRUE (r.run (recipe));
    ASSERT_EQ (reports().size(), 2);
    EXPECT_EQ (report.loadFileAsString(), first);
    const auto second = reports()[0] == report ? reports()[1] : reports()[0];
    EXPECT_TRUE (second.getFileName().endsWith (" (2).txt") || ! second.getFileName().startsWith (report.getFileNameWithoutExtension()))
        << second.getFileName();
    EXPECT_EQ (r.message(), "2 of 3 measured: \"" + second.getFileName() + "\"");
}

// Each preset writes its copies at its own target under its ceiling, and each row
// shows what was measured on the written copy.
TEST (PackageRecipes, LoudnessPresetsWriteCopiesAtTheirTargetAndRowsShowTheCopy)
{
    struct Case { const char* file; const char* gvar; double target, ceiling; };
    for (const auto& c : std::vector<Case> {
             { "Loudness EBU R 128.recipe", "{}", -23.0, -1.0 },
             { "Loudness ATSC A85.recipe", "{}", -24.0, -2.0 },
             { "Loudness streaming music.recipe", "{}", -14.0, -1.0 },
             { "Loudness podcast.recipe", "{}", -16.0, -1.0 },
             { "Loudness dialogue broadcast.recipe", "{}", -23.0, -1.0 },
             { "Loudness normalisation.recipe", "{}", -23.0, -1.0 },
             { "Loudness normalisation.recipe", R"({"loudness_target_lufs":"-16","loudness_ceiling_dbtp":"-2"})", -16.0, -2.0 } })
    {
        SCOPED_TRACE (juce::String (c.file) + " " + c.gvar);
        PackageRun r;
        const auto loud = r.tone ("loud.wav", -12.0);
        const auto quiet = r.tone ("quiet.flac", -40.0);
        const auto original = r.loudnessOf (loud);

        ASSERT_TRUE (r.run (packageRecipe (c.file), c.gvar));
        ASSERT_EQ (r.runFolders().size(), 1);
        const auto folder = r.runFolders()[0];

        for (auto [source, name] : std::vector<std::pair<juce::File, juce::String>> { { loud, "loud.wav" }, { quiet, "quiet.flac" } })
        {
            const auto copy = folder.getChildFile (name);
            ASSERT_TRUE (copy.existsAsFile()) << name << ": " << r.status (source);
            const auto m = r.measure (copy);
            const double lufs = m["LUFS"], peak = m["TruePeak"];
            EXPECT_NEAR (lufs, c.target, 0.3) << name;
            EXPECT_LE (peak, c.ceiling + 0.05) << name;

            // "-40.0 -> -23.0 LUFS, -19.3 dBTP"; the copy keeps the source's name. A
            // 6 s tone is too short for the dialogue gate, and its row says so.
            const auto row = r.status (source);
            EXPECT_NEAR (numberAfter (row, "->"), lufs, 0.051) << row;
            EXPECT_NEAR (numberAfter (row, "LUFS,"), peak, 0.051) << row;
            EXPECT_TRUE (row.endsWith (juce::String (c.file).contains ("dialogue")
                                           ? " dBTP; too little speech: programme loudness used" : " dBTP")) << row;
        }

        EXPECT_EQ (r.loudnessOf (loud), original);     // the original is untouched
        EXPECT_EQ (r.message(), "2 files written\nin \"" + folder.getFileName() + "\"");
    }
}

// Material that needs the limiter: short loud bursts over a quiet bed. The copy's
// true peak stays under each preset's ceiling, and the row says what the copy reached.
TEST (PackageRecipes, CeilingsHoldOnPeakyMaterialAndRowsSayWhatWasReached)
{
    struct Case { const char* file; const char* gvar; double target, ceiling; const char* limited; };
    for (const auto& c : std::vector<Case> { { "Loudness streaming music.recipe", "{}", -14.0, -1.0, nullptr },
                                             { "Loudness ATSC A85.recipe", "{}", -24.0, -2.0, nullptr },
                                             { "Loudness normalisation.recipe", R"({"loudness_target_lufs":"-5","loudness_ceiling_dbtp":"-3.5"})",
                                               -5.0, -3.5, "limited at the -3.5 dBTP ceiling" } })
    {
        SCOPED_TRACE (c.file);
        PackageRun r;
        LevelTest::Signal s (2, 48000.0);
        for (int i = 0; i < 16; ++i)
        {
            s.appendSine (440.0, 0.45, LevelTest::same (2, -32.0));
            s.appendSine (3000.0, 0.05, LevelTest::same (2, -1.0));
        }
        const auto source = r.files.file ("bursts.wav");
        ASSERT_TRUE (LevelTest::writeFile (source, s));
        r.ui.addFile (source.getFullPathName(), -1, -1);

        ASSERT_TRUE (r.run (packageRecipe (c.file), c.gvar));
        ASSERT_EQ (r.runFolders().size(), 1);
        const auto copy = r.runFolders()[0].getChildFile ("bursts.wav");
        ASSERT_TRUE (copy.existsAsFile()) << r.status (source);

        const auto m = r.measure (copy);
        EXPECT_LE ((double) m["TruePeak"], c.ceiling + 0.01);
        const auto row = r.status (source);
        EXPECT_NEAR (numberAfter (row, "->"), (double) m["LUFS"], 0.051) << row;
        EXPECT_NEAR (numberAfter (row, "LUFS,"), (double) m["TruePeak"], 0.051) << row;

        // "-31.4 -> -17.9 LUFS, -1.0 dBTP; 3.9 LU under target: limited at the -1 dBTP ceiling",
        // and the report's result says the same.
        const double shortfall = c.target - (double) m["LUFS"];
        if (c.limited == nullptr)
        {
            EXPECT_FALSE (row.contains ("target")) << row;
            continue;
        }
        ASSERT_GT (shortfall, 0.5) << "the fixture needs no limiting";
        const auto note = "; " + row.fromFirstOccurrenceOf ("; ", false, false);
        EXPECT_NEAR (note.substring (2).getDoubleValue(), shortfall, 0.051) << row;
        EXPECT_TRUE (row.endsWith (" LU under target: " + juce::String (c.limited))) << row;
        const auto report = r.runFolders()[0].getChildFile ("normalisation-report.txt").loadFileAsString();
        EXPECT_TRUE (report.trimEnd().endsWith ("\twritten" + note)) << report;
    }
}

// Speech over a music bed with a loud music break: the dialogue-gated preset brings the
// speech to its target, so the copy's dialogue loudness (not its overall loudness) is
// at -23 LUFS, and the row states the dialogue loudness of the source and the copy.
TEST (PackageRecipes, DialoguePresetLevelsSpeechAmongMusicAndRowsSayTheDialogueLoudness)
{
    if (! LevelTest::haveTool ("espeak-ng"))
        GTEST_SKIP() << "espeak-ng is not installed";

    PackageRun r;
    const double rate = 48000.0;
    const auto spoken = LevelTest::speech (r.files.folder, rate);
    ASSERT_GT (spoken.length(), (size_t) (40.0 * rate));
    const auto bed = LevelTest::music (rate, 30.0);

    // speech with a quiet bed, the music alone and loud, the speech again
    LevelTest::Signal programme (2, rate);
    auto add = [&] (const LevelTest::Signal* voice, float musicGain)
    {
        const auto n = voice != nullptr ? voice->length() : (size_t) (35.0 * rate);
        for (size_t i = 0; i < n; ++i)
            for (size_t c = 0; c < 2; ++c)
                programme.channels[c].push_back ((voice != nullptr ? 0.35f * voice->channels[0][i] : 0.0f)
                                                 + musicGain * bed.channels[c][i % bed.length()]);
    };
    add (&spoken, 0.05f);
    add (nullptr, 1.0f);
    add (&spoken, 0.05f);
    ASSERT_GT (programme.length(), (size_t) (125.0 * rate));

    const auto source = r.files.file ("programme.wav");
    ASSERT_TRUE (LevelTest::writeFile (source, programme));
    r.ui.addFile (source.getFullPathName(), -1, -1);
    const auto gated = [] { return LevelTest::object ({ { "DialogGate", true } }); };
    const auto before = r.measure (source, gated());
    ASSERT_GT ((double) before["Dialog_percentage"], 30.0);
    ASSERT_GT (std::abs ((double) before["LUFS_Dialog"] - (double) before["LUFS"]), 1.5) << "the fixture does not tell the two apart";
    ASSERT_TRUE ((bool) before["Dialog_reliable"]);

    ASSERT_TRUE (r.run (packageRecipe ("Loudness dialogue broadcast.recipe")));
    ASSERT_EQ (r.runFolders().size(), 1);
    const auto copy = r.runFolders()[0].getChildFile ("programme.wav");
    ASSERT_TRUE (copy.existsAsFile()) << r.status (source);

    const auto after = r.measure (copy, gated());
    EXPECT_NEAR ((double) after["LUFS_Dialog"], -23.0, 0.3);
    EXPECT_GT (std::abs ((double) after["LUFS"] + 23.0), 1.0);
    EXPECT_LE ((double) after["TruePeak"], -1.0 + 0.05);

    const auto row = r.status (source);
    EXPECT_FALSE (row.contains ("speech")) << row;
    EXPECT_NEAR (row.getDoubleValue(), (double) before["LUFS_Dialog"], 0.051) << row;
    EXPECT_NEAR (numberAfter (row, "->"), (double) after["LUFS_Dialog"], 0.051) << row;
    EXPECT_NEAR (numberAfter (row, "LUFS,"), (double) after["TruePeak"], 0.051) << row;
}

// The dialogue gate falls back to the programme loudness when it has too little
// speech to go by: music alone longer than the gate needs, a tone too short to
// judge, and music at 96 kHz, where no gate runs and every block stays counted as
// dialogue. The copy is levelled on its integrated loudness, and its row and its
// report line say that dialogue gating was not used.
TEST (PackageRecipes, DialoguePresetWithoutSpeechLevelsTheProgrammeAndSaysSo)
{
    PackageRun r;
    auto longMusic = [&r] (const juce::String& name, double rate, int bits)
    {
        const auto bed = LevelTest::music (rate, 30.0);
        LevelTest::Signal programme (2, rate);
        for (size_t i = 0; i < (size_t) (130.0 * rate); ++i)
            for (size_t c = 0; c < 2; ++c)
                programme.channels[c].push_back (0.5f * bed.channels[c][i % bed.length()]);
        const auto f = r.files.file (name);
        EXPECT_TRUE (LevelTest::writeFile (f, programme, bits));
        r.ui.addFile (f.getFullPathName(), -1, -1);
        return f;
    };
    const auto music = longMusic ("music.wav", 48000.0, 24);
    const auto highRate = longMusic ("music96.wav", 96000.0, 16);
    const auto tone = r.tone ("tone.wav", -30.0, 6.0);

    const auto gated = LevelTest::object ({ { "DialogGate", true } });
    const auto before = r.measure (music, gated);
    ASSERT_LE ((double) before["Dialog_percentage"], 10.0) << "the fixture holds speech";
    ASSERT_FALSE ((bool) before["Dialog_reliable"]);
    const auto ungateable = r.measure (highRate, gated);
    ASSERT_DOUBLE_EQ ((double) ungateable["Dialog_percentage"], 100.0) << "a gate ran at 96 kHz";
    ASSERT_FALSE ((bool) ungateable["Dialog_reliable"]);

    ASSERT_TRUE (r.run (packageRecipe ("Loudness dialogue broadcast.recipe")));
    ASSERT_EQ (r.runFolders().size(), 1);
    const auto report = r.runFolders()[0].getChildFile ("normalisation-report.txt").loadFileAsString();
    for (const auto& source : { music, highRate, tone })
    {
        SCOPED_TRACE (source.getFileName());
        const auto copy = r.runFolders()[0].getChildFile (source.getFileName());
        ASSERT_TRUE (copy.existsAsFile()) << r.status (source);
        const auto after = r.measure (copy);
        EXPECT_NEAR ((double) after["LUFS"], -23.0, 0.3);

        const auto row = r.status (source);
        EXPECT_NEAR (row.getDoubleValue(), r.loudnessOf (source), 0.051) << row;
        EXPECT_NEAR (numberAfter (row, "->"), (double) after["LUFS"], 0.051) << row;
        EXPECT_TRUE (row.endsWith (" dBTP; too little speech: programme loudness used")) << row;

        juce::StringArray lines;
        lines.addLines (report);
        juce::String line;
        for (const auto& l : lines)
            if (l.startsWith (source.getFullPathName() + "\t"))
                line = l;
        EXPECT_TRUE (line.endsWith ("\twritten; too little speech: programme loudness used")) << report;
    }
}

// Folders are opened recursively and keep their paths; names that would collide get
// two files; a second run goes to a new folder and leaves the first one as it was.
TEST (PackageRecipes, NormalisationKeepsFoldersNeverCollidesAndNeverReplacesEarlierRuns)
{
    PackageRun r;
    r.tone ("music/x/a.flac", -20.0, 4.0, false);
    r.tone ("music/y/a.flac", -30.0, 4.0, false);
    r.tone ("music/b.wav", -25.0, 4.0, false);
    r.files.file ("music/notes.txt").replaceWithText ("not audio");
    r.files.file ("music/y/cut.wav").replaceWithText ("RIFF and nothing else");
    const auto music = r.files.file ("music");
    r.ui.addFile (music.getFullPathName(), -1, -1);
    const auto flac = r.tone ("a.flac", -20.0, 4.0);
    const auto ogg = r.tone ("a.ogg", -20.0, 4.0);
    const auto mp3 = r.files.file ("a.mp3");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-i", flac.getFullPathName(), "-c:a", "libmp3lame", "-b:a", "192k",
                            mp3.getFullPathName() }));
    r.ui.addFile (mp3.getFullPathName(), -1, -1);
    const auto broken = r.files.file ("broken.wav");
    broken.replaceWithText ("RIFF and nothing else");
    r.ui.addFile (broken.getFullPathName(), -1, -1);

    const juce::String gvar = R"({"loudness_target_lufs":"-18"})";
    ASSERT_TRUE (r.run (packageRecipe ("Loudness normalisation.recipe"), gvar));
    ASSERT_EQ (r.runFolders().size(), 1);
    const auto first = r.runFolders()[0];

    EXPECT_EQ (r.writtenFiles (first).joinIntoString ("|"),
               "a (mp3).flac|a (ogg).flac|a.flac|music/b.wav|music/x/a.flac|music/y/a.flac");

    // Lossy sources become 24-bit FLAC; lossless ones keep their format, depth and length.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto readerOf = [&] (const juce::File& f) { return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f)); };
    for (auto* name : { "a (mp3).flac", "a (ogg).flac" })
    {
        auto reader = readerOf (first.getChildFile (name));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->bitsPerSample, 24u) << name;
    }
    for (auto [source, name] : std::vector<std::pair<juce::File, const char*>> { { flac, "a.flac" }, { r.files.file ("music/b.wav"), "music/b.wav" } })
    {
        auto in = readerOf (source), out = readerOf (first.getChildFile (name));
        ASSERT_TRUE (in != nullptr && out != nullptr) << name;
        EXPECT_EQ (out->lengthInSamples, in->lengthInSamples) << name;
        EXPECT_EQ (out->bitsPerSample, in->bitsPerSample) << name;
    }
    for (auto& name : r.writtenFiles (first))
        EXPECT_NEAR (r.loudnessOf (first.getChildFile (name)), -18.0, 0.3) << name;

    EXPECT_EQ (r.status (music), "3 of 4 written, 1 failed (y/cut.wav: not an audio file)");
    EXPECT_EQ (r.status (broken), "not an audio file");
    EXPECT_TRUE (r.status (ogg).endsWith (": a (ogg).flac")) << r.status (ogg);
    EXPECT_TRUE (r.status (flac).endsWith (" dBTP")) << r.status (flac);
    EXPECT_EQ (r.message(), "6 files written, 2 failed\nin \"" + first.getFileName() + "\"");

    juce::StringArray report;
    report.addLines (first.getChildFile ("normalisation-report.txt").loadFileAsString());
    EXPECT_TRUE (report.joinIntoString ("\n").contains (broken.getFullPathName() + "\t\t\t\t\tnot an audio file"));
    EXPECT_TRUE (report.joinIntoString ("\n").contains ("\tmusic/y/a.flac\t-30.0\t")) << report.joinIntoString ("\n");

    juce::MemoryBlock before;
    ASSERT_TRUE (first.getChildFile ("a.flac").loadFileAsData (before));
    ASSERT_TRUE (r.run (packageRecipe ("Loudness normalisation.recipe"), R"({"loudness_target_lufs":"-24"})"));
    ASSERT_EQ (r.runFolders().size(), 2);
    const auto second = r.runFolders()[0] == first ? r.runFolders()[1] : r.runFolders()[0];
    juce::MemoryBlock after;
    ASSERT_TRUE (first.getChildFile ("a.flac").loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (r.writtenFiles (second).size(), 6);
    EXPECT_TRUE (r.message().contains ("\"" + second.getFileName() + "\"")) << r.message();
}

// Opus and AAC in M4A are decoded through the whitelisted ffmpeg and written as 24-bit
// FLAC at the target; without ffmpeg the row says what to do.
TEST (PackageRecipes, FormatsTheEngineCannotReadGoThroughFfmpeg)
{
    struct Case { const char* name; const char* recipe; double target; std::vector<const char*> encoder; };
    for (const auto& c : std::vector<Case> { { "speech.opus", "Loudness podcast.recipe", -16.0, { "-c:a", "libopus", "-b:a", "96k" } },
                                             { "speech.m4a", "Loudness EBU R 128.recipe", -23.0, { "-c:a", "aac", "-b:a", "128k" } } })
        for (const bool withFfmpeg : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (withFfmpeg ? " with ffmpeg" : " without ffmpeg"));
            PackageRun r;
            const auto wav = r.tone ("source.wav", -20.0, 4.0, false);
            const auto source = r.files.file (c.name);
            juce::StringArray make { "ffmpeg", "-v", "error", "-i", wav.getFullPathName() };
            for (auto* arg : c.encoder)
                make.add (arg);
            make.add (source.getFullPathName());
            ASSERT_TRUE (runTool (make));
            r.ui.addFile (source.getFullPathName(), -1, -1);
            if (withFfmpeg)
                r.allow ("ffmpeg");

            ASSERT_TRUE (r.run (packageRecipe (c.recipe)));

            if (! withFfmpeg)
            {
                EXPECT_EQ (r.status (source), "cannot read this format without ffmpeg (File > Preferences > Tool installers)");
                EXPECT_TRUE (r.runFolders().isEmpty()) << "an empty run folder is left behind";
                continue;
            }
            ASSERT_EQ (r.runFolders().size(), 1);
            const auto copy = r.runFolders()[0].getChildFile ("speech.flac");
            ASSERT_TRUE (copy.existsAsFile()) << r.status (source);
            EXPECT_EQ (LevelTest::readFile (copy).rate, 48000.0);
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (copy));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->bitsPerSample, 24u);
            EXPECT_EQ (reader->numChannels, 2u);
            EXPECT_NEAR (r.loudnessOf (copy), c.target, 0.3);
            EXPECT_NEAR (r.status (source).getDoubleValue(), r.loudnessOf (wav), 0.3) << r.status (source);
            EXPECT_NEAR (numberAfter (r.status (source), "->"), r.loudnessOf (copy), 0.051) << r.status (source);
            EXPECT_TRUE (r.status (source).endsWith ("dBTP: speech.flac")) << r.status (source);
            EXPECT_EQ (r.temp.findChildFiles (juce::File::findFiles, true).size(), 0) << "temporary files are left";
        }
}

// With the form's "keep their own format", an MP3 comes back as an MP3 re-encoded
// by ffmpeg at no less than the source's bit rate, and the row states the loudness
// of the copy as it decodes, not of the FLAC it was made from.
TEST (PackageRecipes, KeptLossyFormatIsReencodedThroughFfmpegAndMeasuredAsDecoded)
{
    PackageRun r;
    LevelTest::Signal s (2, 44100.0);
    for (int i = 0; i < 6; ++i)
    {
        s.appendSine (220.0 * (i + 1), 0.8, LevelTest::same (2, -26.0 + 3.0 * (i % 3)));
        s.appendSine (5000.0, 0.2, LevelTest::same (2, -8.0));
    }
    s.fadeEdges (0.05);
    const auto wav = r.files.file ("source.wav");
    ASSERT_TRUE (LevelTest::writeFile (wav, s));
    const auto mp3 = r.files.file ("song.mp3");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-i", wav.getFullPathName(), "-c:a", "libmp3lame", "-b:a", "160k",
                            "-metadata", "title=Song", mp3.getFullPathName() }));
    r.ui.addFile (mp3.getFullPathName(), -1, -1);
    r.allow ("ffmpeg");

    ASSERT_TRUE (r.run (packageRecipe ("Loudness normalisation.recipe"),
                        R"({"loudness_keep_lossy_format":"1","loudness_target_lufs":"-16","loudness_ceiling_dbtp":"-1"})"));
    ASSERT_EQ (r.runFolders().size(), 1);
    const auto copy = r.runFolders()[0].getChildFile ("song.mp3");
    ASSERT_TRUE (copy.existsAsFile()) << r.status (mp3);
    EXPECT_EQ (r.writtenFiles (r.runFolders()[0]).joinIntoString ("|"), "song.mp3");

    EXPECT_EQ (streamField (copy, "codec_name"), "mp3");
    EXPECT_GE (streamField (copy, "bit_rate", "a:0").getIntValue(), streamField (mp3, "bit_rate", "a:0").getIntValue());
    EXPECT_GE (streamField (mp3, "bit_rate", "a:0").getIntValue(), 160000);
    EXPECT_EQ (toolOutput ({ "ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of", "csv=p=0",
                             copy.getFullPathName() }).trim(), "Song");

    // The copy as a player decodes it, metered by libebur128.
    const auto decoded = r.files.file ("decoded.wav");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-y", "-i", copy.getFullPathName(), "-c:a", "pcm_s24le", decoded.getFullPathName() }));
    const auto reference = LevelTest::measureWithLibebur128 (LevelTest::readFile (decoded));
    EXPECT_NEAR (reference.integrated, -16.0, 0.3);

    // Decoded, the copy is exactly as long as the source: the encoders' delay and padding are not added twice.
    const auto decodedSource = r.files.file ("decoded source.wav");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-y", "-i", mp3.getFullPathName(), "-c:a", "pcm_s24le", decodedSource.getFullPathName() }));
    EXPECT_EQ (LevelTest::readFile (decoded).length(), LevelTest::readFile (decodedSource).length());

    const auto row = r.status (mp3);
    EXPECT_NEAR (numberAfter (row, "->"), reference.integrated, 0.1) << row;
    EXPECT_NEAR (numberAfter (row, "LUFS,"), (double) r.measure (decoded)["TruePeak"], 0.051) << row;
    EXPECT_TRUE (row.endsWith (" dBTP")) << row;
    EXPECT_EQ (r.temp.findChildFiles (juce::File::findFiles, true).size(), 0) << "temporary files are left";
}

// Every copy and every conversion keeps title, artist, album, date and track of
// each source format, read back with TagLib; and a copy kept in its lossy format
// is at its target as a player decodes it. WAV's INFO list holds a date as its
// year and a track as its number.
TEST (PackageRecipes, CopiesAndConversionsKeepTheTagsOfEverySourceFormat)
{
    PackageRun r;
    r.toolTiming.roundMs = 50;
    r.toolTiming.finalCallDelayMs = 20;
    LevelTest::Signal s (2, 48000.0);
    for (int i = 0; i < 5; ++i)
    {
        s.appendSine (220.0 * (i + 1), 0.6, LevelTest::same (2, -26.0 + 3.0 * (i % 3)));
        s.appendSine (5000.0, 0.2, LevelTest::same (2, -14.0));
    }
    s.fadeEdges (0.05);
    const auto wav = r.files.file ("programme.wav");
    ASSERT_TRUE (LevelTest::writeFile (wav, s));

    const juce::StringArray tagging { "-metadata", juce::String::fromUTF8 ("title=Gândul – ünü"), "-metadata",
                                      juce::String::fromUTF8 ("artist=Ștefan Ñoño"), "-metadata", "album=Record",
                                      "-metadata", "date=2021-05-06", "-metadata", "track=3/12" };
    std::map<juce::String, juce::File> sources;
    for (auto [ext, codec] : std::vector<std::pair<const char*, const char*>> { { "flac", "flac" }, { "wav", "pcm_s24le" },
                                                                                  { "mp3", "libmp3lame" }, { "ogg", "libvorbis" },
                                                                                  { "opus", "libopus" }, { "m4a", "aac" } })
    {
        const auto f = r.files.file (juce::String ("s-") + ext + "." + ext);
        juce::StringArray make { "ffmpeg", "-v", "error", "-i", wav.getFullPathName(), "-c:a", codec };
        make.addArray (tagging);
        make.add (f.getFullPathName());
        ASSERT_TRUE (runTool (make)) << ext;
        ASSERT_EQ (AudioTags::read (f)["ALBUM"], "Record") << ext;
        r.ui.addFile (f.getFullPathName(), -1, -1);
        sources[ext] = f;
    }
    r.allow ("ffmpeg");

    auto expectTags = [] (const juce::File& source, const juce::File& copy)
    {
        SCOPED_TRACE (source.getFileName() + " to " + copy.getFileName());
        ASSERT_TRUE (copy.existsAsFile());
        const auto want = AudioTags::read (source), got = AudioTags::read (copy);
        for (auto* key : { "TITLE", "ARTIST", "ALBUM" })
            EXPECT_EQ (got[key], want[key]) << key;
        const bool riff = source.hasFileExtension ("wav") || copy.hasFileExtension ("wav");
        EXPECT_EQ (got["DATE"].substring (0, riff ? 4 : 100), want["DATE"].substring (0, riff ? 4 : 100));
        EXPECT_EQ (riff ? juce::String (got["TRACKNUMBER"].getIntValue()) : got["TRACKNUMBER"],
                   riff ? juce::String (want["TRACKNUMBER"].getIntValue()) : want["TRACKNUMBER"]);
        EXPECT_NE (got["TRACKNUMBER"].getIntValue(), 0);
    };

    juce::Array<juce::File> earlier;
    auto newRunFolder = [&]
    {
        for (auto& f : r.runFolders())
            if (! earlier.contains (f))
            {
                earlier.add (f);
                return f;
            }
        return juce::File();
    };

    for (auto [recipe, ext] : std::vector<std::pair<const char*, const char*>> { { "Convert to FLAC.recipe", "flac" },
                                                                                  { "Convert to WAV.recipe", "wav" },
                                                                                  { "Convert to MP3.recipe", "mp3" },
                                                                                  { "Convert to Ogg Opus.recipe", "opus" } })
    {
        ASSERT_TRUE (r.run (packageRecipe (recipe)));
        const auto folder = newRunFolder();
        for (auto& [sourceExt, source] : sources)
            expectTags (source, folder.getChildFile (source.getFileNameWithoutExtension() + "." + ext));
    }

    for (const bool keep : { false, true })
    {
        SCOPED_TRACE (keep ? "lossy formats kept" : "lossy formats to FLAC");
        ASSERT_TRUE (r.run (packageRecipe ("Loudness normalisation.recipe"),
                            keep ? R"({"loudness_keep_lossy_format":"1","loudness_target_lufs":"-16"})"
                                 : R"({"loudness_target_lufs":"-16"})"));
        const auto folder = newRunFolder();
        for (auto& [sourceExt, source] : sources)
        {
            const bool kept = sourceExt == "flac" || sourceExt == "wav" || keep;
            const auto copy = folder.getChildFile (source.getFileNameWithoutExtension() + "." + (kept ? sourceExt : juce::String ("flac")));
            expectTags (source, copy);
            if (! keep || ! copy.existsAsFile())
                continue;

            // As a player decodes it, metered by libebur128.
            const auto decoded = r.files.file ("decoded.wav");
            ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-y", "-i", copy.getFullPathName(), "-c:a", "pcm_s24le",
                                    decoded.getFullPathName() }));
            const auto reference = LevelTest::measureWithLibebur128 (LevelTest::readFile (decoded));
            EXPECT_NEAR (reference.integrated, -16.0, 0.2) << copy.getFileName();
            EXPECT_NEAR (numberAfter (r.status (source), "->"), reference.integrated, 0.16) << copy.getFileName() << ": " << r.status (source);
        }
    }
    EXPECT_EQ (r.temp.findChildFiles (juce::File::findFiles, true).size(), 0) << "temporary files are left";
}

// An MP3 whose ID3v2.4 tag holds three compressed frames of 400 MiB each (400 KB
// on disk each) is normalised without its tags, in little memory, and its row says
// the tags were left out; so are the five layouts in which TagLib found frames the
// check did not count (frames of 256 MiB), and an Opus file behind a tag with a
// frame of 64 MiB, which ffmpeg decodes for the engine and is told not to copy the
// tags of.
TEST (PackageRecipes, HostileTagsAreLeftOutAndTheFileIsStillNormalised)
{
    PackageRun r;
    const auto wav = r.tone ("tone.wav", -20.0, 4.0, false);
    const auto plain = r.files.file ("plain.mp3");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-i", wav.getFullPathName(), "-c:a", "libmp3lame", "-b:a", "128k",
                            "-id3v2_version", "0", plain.getFullPathName() }));
    const auto plainOpus = r.files.file ("plain.opus");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-i", wav.getFullPathName(), "-c:a", "libopus", "-metadata", "title=Opus",
                            plainOpus.getFullPathName() }));

    TagFixtures::Id3v24 tag;
    tag.text ("TIT2", "Bomb");
    const auto bomb = TagFixtures::deflatedZeros ((juce::int64) 400 * 1024 * 1024);
    for (int i = 0; i < 3; ++i)
        tag.compressed ("TXXX", bomb, (juce::uint32) 400 * 1024 * 1024);
    const auto mp3 = r.files.file ("hostile.mp3");
    const auto opus = r.files.file ("hostile-opus.opus");
    ASSERT_TRUE (TagFixtures::writeTagged (mp3, tag.bytes(), plain));
    // ffmpeg would take an Opus file behind a tag of a megabyte for an MP3.
    ASSERT_TRUE (TagFixtures::writeTagged (opus, TagFixtures::titledBomb (64 * 1024 * 1024), plainOpus));
    r.ui.addFile (mp3.getFullPathName(), -1, -1);
    r.ui.addFile (opus.getFullPathName(), -1, -1);
    r.allow ("ffmpeg");

    juce::MemoryBlock mp3Audio;
    ASSERT_TRUE (plain.loadFileAsData (mp3Audio));
    std::vector<std::pair<juce::File, juce::String>> copies { { mp3, "hostile.flac" }, { opus, "hostile-opus.flac" } };
    int n = 0;
    for (auto& layout : TagFixtures::hostileLayouts (256 * 1024 * 1024, 28 * 1024 * 1024, mp3Audio, TagFixtures::sineWav()))
    {
        const auto name = "layout-" + juce::String (++n);
        const auto file = r.files.file (name + "." + layout.extension);
        ASSERT_TRUE (file.replaceWithData (layout.file.getData(), layout.file.getSize()));
        r.ui.addFile (file.getFullPathName(), -1, -1);
        copies.push_back ({ file, name + (juce::String (layout.extension) == "wav" ? ".wav" : ".flac") });
    }

    // The peak resident memory from here on (Linux's own high-water mark, reset).
    auto peakMiB = []
    {
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/self/status").loadFileAsString());
        for (auto& line : lines)
            if (line.startsWith ("VmHWM:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / 1024;
        return (juce::int64) -1;
    };
    {
        std::ofstream reset ("/proc/self/clear_refs");
        ASSERT_TRUE (reset << "5");
    }

    ASSERT_TRUE (r.run (packageRecipe ("Loudness normalisation.recipe")));
    const auto peak = peakMiB();
    EXPECT_GT (peak, 0);
    EXPECT_LT (peak, 300) << "MiB at the peak";

    ASSERT_EQ (r.runFolders().size(), 1);
    for (auto& [source, name] : copies)
    {
        SCOPED_TRACE (name);
        const auto copy = r.runFolders()[0].getChildFile (name);
        ASSERT_TRUE (copy.existsAsFile()) << r.status (source);
        EXPECT_NEAR (r.loudnessOf (copy), -23.0, 0.3);
        EXPECT_TRUE (r.status (source).endsWith ("; tags left out (over 16 MB or irregular)")) << r.status (source);
        EXPECT_TRUE (AudioTags::read (copy)["TITLE"].isEmpty());
    }
    int noted = 0;
    for (auto& line : juce::StringArray::fromLines (r.runFolders()[0].getChildFile ("normalisation-report.txt").loadFileAsString()))
        noted += line.endsWith ("\twritten; tags left out (over 16 MB or irregular)") ? 1 : 0;
    EXPECT_EQ (noted, (int) copies.size()) << "report lines that say the tags were left out";
}

// A source whose tags the engine would leave out gives ffmpeg none to copy either:
// the converters and the video normaliser tell it to copy no tags (and the video
// no cover or attachment), and the row says the tags were left out. A plain source
// in the same run keeps its tags.
TEST (PackageRecipes, ConvertersGiveFfmpegNoTagsTheEngineLeavesOut)
{
    PackageRun r;
    const auto wav = r.tone ("tone.wav", -20.0, 3.0, false);
    const auto plain = r.files.file ("plain.mp3");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-i", wav.getFullPathName(), "-c:a", "libmp3lame", "-metadata", "title=Song",
                            plain.getFullPathName() }));
    const auto bare = r.files.file ("bare.mp3");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-i", wav.getFullPathName(), "-c:a", "libmp3lame", "-id3v2_version", "0",
                            bare.getFullPathName() }));
    const auto clip = r.files.file ("clip.mkv");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=3",
                            "-i", wav.getFullPathName(), "-c:v", "ffv1", "-c:a", "flac", "-metadata", "title=Clip", "-shortest",
                            clip.getFullPathName() }));

    // A title and a frame that inflates to 64 MiB (ffmpeg is told it holds 100 bytes).
    const auto tag = TagFixtures::titledBomb (64 * 1024 * 1024);
    const auto hostile = r.files.file ("hostile.mp3");
    const auto video = r.files.file ("hostile.mkv");
    ASSERT_TRUE (TagFixtures::writeTagged (hostile, tag, bare));
    ASSERT_TRUE (TagFixtures::writeTagged (video, tag, clip));
    ASSERT_EQ (toolOutput ({ "ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of", "csv=p=0",
                             video.getFullPathName() }).trim(), "Clip");

    // ffmpeg as it is, its arguments written down.
    const auto calls = r.files.file ("ffmpeg calls.txt");
    r.fakeFfmpeg ("echo \"$*\" >> '" + calls.getFullPathName() + "'; exec /usr/bin/ffmpeg \"$@\"");
    auto argumentsFor = [&calls] (const juce::File& source)
    {
        for (auto& line : juce::StringArray::fromLines (calls.loadFileAsString()))
            if (line.contains ("-i " + source.getFullPathName() + " ") && line.contains ("-progress"))
                return line;
        return juce::String();
    };

    r.ui.addFile (plain.getFullPathName(), -1, -1);
    r.ui.addFile (hostile.getFullPathName(), -1, -1);
    ASSERT_TRUE (r.run (packageRecipe ("Convert to FLAC.recipe")));
    ASSERT_EQ (r.runFolders().size(), 1);
    EXPECT_EQ (r.status (plain), "written: plain.flac");
    EXPECT_EQ (r.status (hostile), "written: hostile.flac; tags left out (over 16 MB or irregular)");
    EXPECT_EQ (AudioTags::read (r.runFolders()[0].getChildFile ("plain.flac"))["TITLE"], "Song");
    EXPECT_EQ (AudioTags::read (r.runFolders()[0].getChildFile ("hostile.flac"))["TITLE"], "");
    EXPECT_TRUE (argumentsFor (plain).contains ("-map_metadata 0")) << argumentsFor (plain);
    EXPECT_TRUE (argumentsFor (hostile).contains ("-map_metadata -1")) << argumentsFor (hostile);
    EXPECT_FALSE (argumentsFor (hostile).contains ("-map_metadata 0")) << argumentsFor (hostile);

    PackageRun v;
    v.fakeFfmpeg ("exec /usr/bin/ffmpeg \"$@\"");
    v.ui.addFile (video.getFullPathName(), -1, -1);
    ASSERT_TRUE (v.run (packageRecipe ("Video normalise audio.recipe")));
    ASSERT_EQ (v.runFolders().size(), 1) << v.status (video);
    const auto copy = v.runFolders()[0].getChildFile ("hostile.mkv");
    ASSERT_TRUE (copy.existsAsFile()) << v.status (video);
    EXPECT_TRUE (v.status (video).endsWith ("; tags left out (over 16 MB or irregular)")) << v.status (video);
    EXPECT_EQ (streamField (copy, "codec_type"), "video,audio");
    EXPECT_EQ (toolOutput ({ "ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of", "csv=p=0",
                             copy.getFullPathName() }).trim(), "");
}

// A dropped folder's links add no file: one back up to its parent, one to a folder
// outside and one to a file inside it.
TEST (PackageRecipes, FolderLinksNeitherRepeatNorLeaveTheDroppedFolder)
{
    PackageRun r;
    r.tone ("parent/drop/a.wav", -20.0, 2.0, false);
    r.tone ("parent/drop/sub/b.wav", -20.0, 2.0, false);
    r.tone ("parent/p.wav", -20.0, 2.0, false);
    r.tone ("outside/c.wav", -20.0, 2.0, false);
    const auto drop = r.files.file ("parent/drop");
    ASSERT_EQ (symlink ("..", drop.getChildFile ("loop").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (r.files.file ("outside").getFullPathName().toRawUTF8(), drop.getChildFile ("elsewhere").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("a.wav", drop.getChildFile ("again.wav").getFullPathName().toRawUTF8()), 0);
    r.ui.addFile (drop.getFullPathName(), -1, -1);

    ASSERT_TRUE (r.run (packageRecipe ("Loudness normalisation.recipe")));
    ASSERT_EQ (r.runFolders().size(), 1);
    EXPECT_EQ (r.writtenFiles (r.runFolders()[0]).joinIntoString ("|"), "drop/a.wav|drop/sub/b.wav");
    EXPECT_EQ (r.status (drop), "2 of 2 written");
}

// Every recipe's instructions fit the preview pane of the default window, and the end
// of a run fits the message label even with the longest run folder and large counts.
TEST (PackageRecipes, EndMessagesAndInstructionsFitTheDefaultWindow)
{
    DefaultWindow window;
    for (auto& recipe : packageFolder().findChildFiles (juce::File::findFiles, false, "*.recipe"))
    {
        SCOPED_TRACE (recipe.getFileName());
        const auto instructions = headerOf (recipe).getProperty ("instructions", {}).toString();
        EXPECT_TRUE (window.instructionsFit (instructions)) << instructions;

        const auto text = recipe.loadFileAsString();
        if (recipe.getFileName() == "Loudness report.recipe")
        {
            // A measuring run ends on one line that names its report.
            ASSERT_TRUE (text.contains ("function reportMessage("));
            PackageRun r;
            ASSERT_TRUE (r.run (recipe, "{}", "probe", text + "\nfunction probe() { setMainMessage("
                                "reportMessage(12345, 12345, \"loudness-report 2026-12-31 2359 (12).txt\")); }\n"));
            EXPECT_FALSE (r.message().containsChar ('\n')) << r.message();
            EXPECT_TRUE (r.message().contains ("\"loudness-report 2026-12-31 2359 (12).txt\"")) << r.message();
            EXPECT_TRUE (window.messageFits (r.message())) << r.message();
        }
        if (! text.contains ("function endMessage("))
            continue;

        PackageRun r;
        for (auto* call : { "endMessage(12345, 6789, true, preset.folder + \" 2026-12-31 2359 (12)\")",
                            "endMessage(1, 0, false, preset.folder + \" 2026-12-31 2359\")",
                            "endMessage(0, 3, true, preset.folder)" })
        {
            ASSERT_TRUE (r.run (recipe, "{}", "probe", text + "\nfunction probe() { setMainMessage(" + call + "); }\n"));
            EXPECT_TRUE (r.message().isNotEmpty()) << call;
            EXPECT_TRUE (window.messageFits (r.message())) << r.message();
        }
        EXPECT_EQ (r.message(), "Cancelled: nothing was written");
    }
}

// Cancel during a run: the file being worked on says "cancelled", nothing of it is
// left, later files are not touched, and the end message says the run was cancelled.
TEST (PackageRecipes, CancelStopsTheRunAndSaysSo)
{
    PackageRun r;
    const auto first = r.tone ("first.wav", -20.0, 120.0);
    const auto second = r.tone ("second.wav", -20.0, 4.0);
    r.whileRunning = [&]
    {
        if (r.message().startsWith ("Normalising 1 of 2"))
            r.job->signalJobShouldExit();
    };

    ASSERT_TRUE (r.run (packageRecipe ("Loudness EBU R 128.recipe")));
    EXPECT_EQ (r.status (first), "cancelled");
    EXPECT_EQ (r.status (second), "");
    EXPECT_EQ (r.message(), "Cancelled: nothing was written");
    for (auto& folder : r.runFolders())
        EXPECT_EQ (r.writtenFiles (folder).size(), 0);
}

// The form of "Loudness normalisation" checks what was typed and says what is wrong and
// what is allowed in a label of the form (a form with labels of its own shows no
// message); a valid answer lands in the global variables the settings panel shows.
TEST (PackageRecipes, TheConfigFormValidatesAndStoresTargetAndCeiling)
{
    PackageRun r;
    int shown = 0;
    r.app.onDialog = [&]
    {
        ++shown;
        r.app.answerDialogsWith (juce::JSON::parse (shown == 1 ? R"({"returns":1,"target":"loud","ceiling":"-1","keep_lossy":false})"
                                                   : shown == 2 ? R"({"returns":1,"target":"-200","ceiling":"-1","keep_lossy":false})"
                                                   : shown == 3 ? R"({"returns":1,"target":"-18","ceiling":"+5","keep_lossy":false})"
                                                                : R"({"returns":1,"target":" -18 ","ceiling":"-1.5","keep_lossy":true})"));
    };

    ASSERT_TRUE (r.run (packageRecipe ("Loudness normalisation.recipe"), "{}", "onConfig"));

    const auto dialogs = r.app.dialogs();
    ASSERT_EQ (dialogs.size(), 4u);
    const juce::String target ("Not saved. The target must be a number from -70 to -1 LUFS, for example -16.");
    const juce::String ceiling ("Not saved. The ceiling must be a number from -20 to 0 dBTP, for example -1.");
    const juce::StringArray notes { "Target from -70 to -1 LUFS, ceiling from -20 to 0 dBTP.", target, target, ceiling };
    for (size_t i = 0; i < dialogs.size(); ++i)
    {
        // The note is the form's first item, shown as the form's label would show it.
        const auto form = FormRequest::prepareDialogForm (dialogs[i].title, dialogs[i].message, dialogs[i].form);
        auto* items = form.getDynamicObject();
        ASSERT_NE (items, nullptr);
        EXPECT_EQ (items->getProperties().getName (0).toString(), "note_label");
        EXPECT_EQ (form["note_label"]["type"].toString(), "label");
        EXPECT_EQ (form["note_label"]["label"].toString(), notes[(int) i]);
    }
    EXPECT_EQ (dialogs[3].form["target"]["text"].toString(), "-18") << "the form forgets what was typed";

    juce::String savedTarget, savedCeiling, keep;
    r.app.getStoreValue ("global_var", "loudness_target_lufs", savedTarget);
    r.app.getStoreValue ("global_var", "loudness_ceiling_dbtp", savedCeiling);
    r.app.getStoreValue ("global_var", "loudness_keep_lossy_format", keep);
    EXPECT_EQ (savedTarget, "-18.0");
    EXPECT_EQ (savedCeiling, "-1.5");
    EXPECT_EQ (keep, "1");
}

// The events of a package recipe's forms (the options form, the permission questions)
// reach a callback the recipe defines: none of them logs a missing function, while a
// call of a function the recipe lacks still does.
TEST (PackageRecipes, FormEventsReachACallbackEveryPackageRecipeDefines)
{
    auto call = [] (PackageRun& r, const char* code)
    {
        juce::var result;
        r.job->callScriptFunction (code, result);
    };

    struct Case { const char* recipe; const char* function; bool form; };
    for (auto c : { Case { "Loudness normalisation.recipe", "onConfig", true }, Case { "Install sox.recipe", "onAbout", false },
                    Case { "Convert to FLAC.recipe", "onAbout", false } })
    {
        SCOPED_TRACE (c.recipe);
        PackageRun r;
        int events = 0;
        r.app.onDialog = [&]
        {
            // As the window sends a typed key and a click while the form shows.
            call (r, R"(dialog_callback({"type":"textedit","name":"target","text":"-1"});)");
            call (r, R"(dialog_callback({"type":"button","name":"cancel"});)");
            events += 2;
            r.app.answerDialogsWith (juce::JSON::parse (R"({"returns":0})"));
        };

        ASSERT_TRUE (r.run (packageRecipe (c.recipe), "{}", c.function));
        EXPECT_EQ (events > 0, c.form);

        call (r, R"(dialog_callback({"type":"button","name":"okay"});)");
        call (r, R"(no_such_callback({"type":"button","name":"okay"});)");

        const auto log = r.app.logLines();
        EXPECT_TRUE (log.joinIntoString ("\n").contains ("no_such_callback does not exist")) << log.joinIntoString ("\n");
        for (auto& line : log)
            EXPECT_FALSE (line.contains ("dialog_callback")) << line;
    }
}

// An installer finds its tool where Debian puts it and whitelists it with consent;
// a missing tool is named with its package; a refusal adds nothing.
TEST (PackageRecipes, InstallersWhitelistTheirToolWithConsentOrNameThePackage)
{
    struct Case { const char* recipe; bool present, consent; const char* tool; juce::String message; };
    for (const auto& c : std::vector<Case> {
             { "Install sox.recipe", true, true, "sox", "sox at /usr/bin/sox may now be run by recipes" },
             { "Install ffmpeg.recipe", true, false, "ffmpeg", "ffmpeg was not added: permission refused." },
             { "Install ffmpeg.recipe", false, true, "ffmpeg", "ffmpeg not found: install the Debian package \"ffmpeg\"" } })
    {
        SCOPED_TRACE (juce::String (c.recipe) + (c.present ? " present" : " missing") + (c.consent ? " consent" : " refused"));
        PackageRun r;
        r.app.setAnswers ({}, c.consent ? RecordingAppListener::Answer::okay : RecordingAppListener::Answer::cancel);
        auto script = packageRecipe (c.recipe).loadFileAsString();
        if (! c.present)   // the same recipe looking where nothing is installed
            script = script.replace ("\"/usr/bin/", "\"/nonexistent/bin/").replace ("\"/usr/local/bin/", "\"/nonexistent/local/");

        ASSERT_TRUE (r.run (packageRecipe (c.recipe), "{}", "cuvantrel_install", script, -1));
        EXPECT_EQ (r.message(), c.message);

        juce::String path;
        r.app.getStoreValue ("allowed_apps", c.tool, path);
        EXPECT_EQ (path, c.present && c.consent ? "/usr/bin/" + juce::String (c.tool) : juce::String());
    }
}

// The converters run the whitelisted ffmpeg per file; without it each row names the
// tool and its installer.
TEST (PackageRecipes, ConvertersWriteEachFormatThroughFfmpeg)
{
    struct Case { const char* recipe; const char* output; };
    for (const auto& c : std::vector<Case> { { "Convert to FLAC.recipe", "tone.flac" }, { "Convert to WAV.recipe", "tone.wav" },
                                             { "Convert to MP3.recipe", "tone.mp3" }, { "Convert to Ogg Opus.recipe", "tone.opus" } })
    {
        SCOPED_TRACE (c.recipe);
        PackageRun r;
        const auto source = r.tone ("tone.wav", -20.0, 3.0);
        r.allow ("ffmpeg");
        ASSERT_TRUE (r.run (packageRecipe (c.recipe)));

        ASSERT_EQ (r.runFolders().size(), 1);
        const auto copy = r.runFolders()[0].getChildFile (c.output);
        ASSERT_TRUE (copy.existsAsFile()) << r.status (source);
        EXPECT_EQ (r.status (source), "written: " + juce::String (c.output));
        // The copy decodes to the same programme.
        const auto decoded = r.files.file ("decoded.wav");
        ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-y", "-i", copy.getFullPathName(), decoded.getFullPathName() }));
        EXPECT_NEAR (r.loudnessOf (decoded), r.loudnessOf (source), 0.3);
        EXPECT_EQ (r.message(), "1 file written\nin \"" + r.runFolders()[0].getFileName() + "\"");
    }

    PackageRun missing;
    const auto source = missing.tone ("tone.wav", -20.0, 1.0);
    ASSERT_TRUE (missing.run (packageRecipe ("Convert to FLAC.recipe")));
    EXPECT_EQ (missing.status (source), "needs ffmpeg: install it under File > Preferences > Tool installers");
    EXPECT_EQ (missing.message(), "Needs ffmpeg: install it under File > Preferences > Tool installers");
    EXPECT_TRUE (missing.runFolders().isEmpty());
}

// A tool run that failed is a failed file, whatever the tool printed: a non-zero exit
// after "progress=end", or no output at all. The row says why, and
// no part of the output is left behind.
TEST (PackageRecipes, AFailedToolRunIsAFailedFileAndItsRowSaysWhy)
{
    struct Case { const char* recipe; const char* source; const char* tool; juce::String status; };
    const juce::String realRun = "/usr/bin/ffmpeg \"$@\"; echo progress=end; ";
    for (const auto& c : std::vector<Case> {
             { "Convert to WAV.recipe", "tone.wav", "exit 1 after a full disk",
               "no space left on device" },
             { "Convert to FLAC.recipe", "tone.wav", "exit 1 after another error",
               "ffmpeg failed: Error while filtering: Cannot allocate memory" },
             { "Video extract audio.recipe", "clip.mkv", "exit 1 after another error",
               "ffmpeg failed: Error while filtering: Cannot allocate memory" },
             { "Convert to MP3.recipe", "tone.wav", "exit 0 without an output",
               "ffmpeg wrote no output: no output" } })
    {
        SCOPED_TRACE (juce::String (c.recipe) + ", " + c.tool);
        PackageRun r;
        auto source = r.tone ("tone.wav", -20.0, 3.0, juce::String (c.source) == "tone.wav");
        if (juce::String (c.source) == "clip.mkv")
        {
            const auto video = r.files.file (c.source);
            ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=3",
                                    "-i", source.getFullPathName(), "-c:v", "ffv1", "-c:a", "flac", "-shortest",
                                    video.getFullPathName() }));
            r.ui.addFile (video.getFullPathName(), -1, -1);
            source = video;
        }

        const juce::String tool (c.tool);
        if (tool.contains ("full disk"))
            r.fakeFfmpeg (realRun + "echo 'av_interleaved_write_frame(): No space left on device' >&2; exit 1");
        else if (tool.contains ("another error"))
            r.fakeFfmpeg (realRun + "echo 'Error while filtering: Cannot allocate memory' >&2; echo 'Conversion failed!' >&2; exit 1");
        else
            r.fakeFfmpeg ("exit 0");

        ASSERT_TRUE (r.run (packageRecipe (c.recipe)));
        EXPECT_EQ (r.status (source), c.status);
        EXPECT_EQ (r.message(), "No file written; the list says why");
        EXPECT_TRUE (r.runFolders().isEmpty()) << "a failed output is left";
        EXPECT_EQ (r.temp.findChildFiles (juce::File::findFiles, true).size(), 0) << "temporary files are left";
    }
}

// An output clearly shorter than its source is a failed file: ffmpeg told to stop
// reading after a second, and a FLAC file cut short of the length its header states,
// which ffmpeg decodes as far as it goes and ends with status 0. A video whose sound
// ends before its picture is not short: its sound alone is held to the sound's own
// length, and its copy with the picture to the whole.
TEST (PackageRecipes, AnOutputShorterThanItsSourceFailsButASoundTrackShorterThanItsVideoPasses)
{
    {
        PackageRun r;
        const auto source = r.tone ("tone.wav", -20.0, 3.0);
        r.fakeFfmpeg ("exec /usr/bin/ffmpeg -t 1 \"$@\"");
        ASSERT_TRUE (r.run (packageRecipe ("Convert to FLAC.recipe")));
        EXPECT_EQ (r.status (source), "output too short: 1.0 s of 3.0 s written");
        EXPECT_TRUE (r.runFolders().isEmpty()) << "a short output is left";
    }
    {
        PackageRun r;
        const auto wav = r.tone ("tone.wav", -20.0, 3.0, false);
        const auto whole = r.files.file ("whole.flac");
        ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-i", wav.getFullPathName(), whole.getFullPathName() }));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (whole.loadFileAsData (bytes));
        const auto cut = r.files.file ("cut.flac");
        ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() * 2 / 5));
        r.ui.addFile (cut.getFullPathName(), -1, -1);
        r.allow ("ffmpeg");
        ASSERT_TRUE (r.run (packageRecipe ("Convert to WAV.recipe")));
        const auto row = r.status (cut);
        EXPECT_TRUE (row.startsWith ("output too short: ") && row.endsWith (" s of 3.0 s written")) << row;
        EXPECT_LT (numberAfter (row, "short:"), 2.0) << row;
        EXPECT_TRUE (r.runFolders().isEmpty()) << "a short output is left";
        EXPECT_EQ (r.temp.findChildFiles (juce::File::findFiles, true).size(), 0) << "temporary files are left";
    }

    struct Case { const char* recipe; const char* video; const char* output; };
    for (const auto& c : std::vector<Case> { { "Video extract audio.recipe", "clip.mkv", "clip.mka" },
                                             { "Video extract audio.recipe", "clip.mp4", "clip.mka" },
                                             { "Convert to MP3.recipe", "clip.mp4", "clip.mp3" },
                                             { "Video normalise audio.recipe", "clip.mkv", "clip.mkv" } })
    {
        SCOPED_TRACE (juce::String (c.recipe) + ", " + c.video);
        PackageRun r;
        const auto sound = r.tone ("track.wav", -30.0, 3.0, false);
        const auto video = r.files.file (c.video);
        const bool mkv = video.hasFileExtension ("mkv");
        ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=5",
                                "-i", sound.getFullPathName(), "-map", "0", "-map", "1", "-c:v", mkv ? "ffv1" : "mpeg4",
                                "-c:a", mkv ? "flac" : "aac", video.getFullPathName() }));
        r.ui.addFile (video.getFullPathName(), -1, -1);
        r.allow ("ffmpeg");
        ASSERT_TRUE (r.run (packageRecipe (c.recipe)));
        ASSERT_EQ (r.runFolders().size(), 1) << r.status (video);
        EXPECT_TRUE (r.runFolders()[0].getChildFile (c.output).existsAsFile()) << r.status (video);
        EXPECT_TRUE (r.status (video).endsWith (": " + juce::String (c.output))) << r.status (video);
    }
}

// Convert to WAV with a file-size limit on ffmpeg (as a nearly full disk leaves room
// for small files only): the folder's row says how many of its files were written and
// names the one that failed with its reason; only whole files are kept.
TEST (PackageRecipes, ConverterFolderRowsSumUpAndNameTheFilesThatFailed)
{
    PackageRun r;
    r.tone ("album/a.wav", -20.0, 0.2, false);
    r.tone ("album/disc 2/b.wav", -20.0, 4.0, false);
    r.tone ("album/c.wav", -20.0, 0.2, false);
    const auto album = r.files.file ("album");
    r.ui.addFile (album.getFullPathName(), -1, -1);
    // 200 blocks (100 or 200 KB, as the shell counts them) hold 0.2 s of 24-bit stereo,
    // not 4 s; with the signal ignored, ffmpeg sees the write fail and ends with status 1.
    r.fakeFfmpeg ("ulimit -f 200\ntrap '' XFSZ\nexec /usr/bin/ffmpeg \"$@\"");

    ASSERT_TRUE (r.run (packageRecipe ("Convert to WAV.recipe")));

    EXPECT_EQ (r.status (album), "2 of 3 written, 1 failed (disc 2/b.wav: file too large for the output folder)");
    juce::String tooltip;
    r.ui.getFileProperty (album.getFullPathName(), 0, "file_tooltip", tooltip);
    EXPECT_EQ (tooltip, "disc 2/b.wav: file too large for the output folder");
    ASSERT_EQ (r.runFolders().size(), 1);
    EXPECT_EQ (r.writtenFiles (r.runFolders()[0]).joinIntoString ("|"), "album/a.wav|album/c.wav");
    EXPECT_EQ (r.message(), "2 files written, 1 failed\nin \"" + r.runFolders()[0].getFileName() + "\"");
}

// The video tools copy the video stream untouched and work on the audio alone. The
// normalised track takes the place of the first one; every other stream of the
// source (a second audio track, subtitles) stays as it was, in its place.
TEST (PackageRecipes, VideoToolsExtractAndNormaliseTheAudioTrackWithoutReencodingVideo)
{
    PackageRun r;
    const auto audio = r.tone ("track.wav", -30.0, 3.0, false);
    LevelTest::Signal other (2, 48000.0);
    other.appendSine (330.0, 3.0, LevelTest::same (2, -18.0));
    const auto commentary = r.files.file ("commentary.wav");
    ASSERT_TRUE (LevelTest::writeFile (commentary, other));
    const auto subtitles = r.files.file ("clip.srt");
    subtitles.replaceWithText ("1\n00:00:00,500 --> 00:00:02,000\nHello\n");

    const auto video = r.files.file ("clip.mkv");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=3",
                            "-i", audio.getFullPathName(), "-i", commentary.getFullPathName(), "-i", subtitles.getFullPathName(),
                            "-map", "0", "-map", "1", "-map", "2", "-map", "3", "-c:v", "ffv1", "-c:a", "flac", "-c:s", "srt",
                            "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fre", "-shortest", video.getFullPathName() }));
    ASSERT_EQ (streamField (video, "codec_type"), "video,audio,audio,subtitle");
    r.ui.addFile (video.getFullPathName(), -1, -1);
    r.allow ("ffmpeg");

    ASSERT_TRUE (r.run (packageRecipe ("Video normalise audio.recipe")));
    ASSERT_EQ (r.runFolders().size(), 1) << r.status (video);
    const auto copy = r.runFolders()[0].getChildFile ("clip.mkv");
    ASSERT_TRUE (copy.existsAsFile()) << r.status (video);

    EXPECT_EQ (streamField (copy, "codec_type"), "video,audio,audio,subtitle");
    EXPECT_EQ (streamField (copy, "codec_name"), streamField (video, "codec_name"));
    EXPECT_EQ (streamField (copy, "stream_tags=language", "a:0"), "eng");
    EXPECT_EQ (streamField (copy, "stream_tags=language", "a:1"), "fre");

    // Video, the second audio track and the subtitles are the source's packets, byte for byte.
    for (auto* streams : { "0:v", "0:a:1", "0:s" })
    {
        SCOPED_TRACE (streams);
        EXPECT_EQ (packetsOf (copy, streams, r.files.file ("copy.bin")), packetsOf (video, streams, r.files.file ("source.bin")));
    }

    const auto track = r.files.file ("normalised.wav");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-y", "-i", copy.getFullPathName(), "-map", "0:a:0", "-c:a", "pcm_s24le",
                            track.getFullPathName() }));
    EXPECT_NEAR (r.loudnessOf (track), -23.0, 0.3);
    EXPECT_NEAR (numberAfter (r.status (video), "->"), r.loudnessOf (track), 0.051) << r.status (video);
    // The first audio track as the source holds it, decoded.
    const auto sourceTrack = r.files.file ("source track.wav");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-y", "-i", video.getFullPathName(), "-map", "0:a:0", "-c:a", "pcm_s24le",
                            sourceTrack.getFullPathName() }));
    EXPECT_NEAR (r.status (video).getDoubleValue(), r.loudnessOf (sourceTrack), 0.051) << r.status (video);

    // An MP4 with a timecode track, which the MP4 muxer refuses as a copied data stream:
    // the copy is made without it, and the muxer writes the timecode again from the tags.
    PackageRun camera;
    const auto mp4 = camera.files.file ("camera.mp4");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=3",
                            "-i", audio.getFullPathName(), "-i", commentary.getFullPathName(), "-map", "0", "-map", "1", "-map", "2",
                            "-c:v", "mpeg4", "-c:a", "aac", "-timecode", "01:00:00:00", "-shortest", mp4.getFullPathName() }));
    ASSERT_EQ (streamField (mp4, "codec_type"), "video,audio,audio,data");
    ASSERT_NE (streamField (mp4, "stream_tags=timecode", "d:0"), "");
    camera.ui.addFile (mp4.getFullPathName(), -1, -1);
    camera.allow ("ffmpeg");
    ASSERT_TRUE (camera.run (packageRecipe ("Video normalise audio.recipe")));
    ASSERT_EQ (camera.runFolders().size(), 1) << camera.status (mp4);
    const auto mp4Copy = camera.runFolders()[0].getChildFile ("camera.mp4");
    EXPECT_EQ (streamField (mp4Copy, "codec_type"), "video,audio,audio,data");
    EXPECT_EQ (streamField (mp4Copy, "stream_tags=timecode", "d:0"), streamField (mp4, "stream_tags=timecode", "d:0"));
    for (auto* streams : { "0:v", "0:a:1" })
        EXPECT_EQ (packetsOf (mp4Copy, streams, r.files.file ("copy.bin")), packetsOf (mp4, streams, r.files.file ("source.bin")))
            << streams;
    EXPECT_TRUE (camera.status (mp4).endsWith ("dBTP: camera.mp4")) << camera.status (mp4);

    PackageRun extract;
    extract.ui.addFile (video.getFullPathName(), -1, -1);
    extract.allow ("ffmpeg");
    ASSERT_TRUE (extract.run (packageRecipe ("Video extract audio.recipe")));
    ASSERT_EQ (extract.runFolders().size(), 1);
    const auto mka = extract.runFolders()[0].getChildFile ("clip.mka");
    ASSERT_TRUE (mka.existsAsFile()) << extract.status (video);
    const auto extracted = r.files.file ("extracted.wav");
    ASSERT_TRUE (runTool ({ "ffmpeg", "-v", "error", "-y", "-i", mka.getFullPathName(), "-c:a", "pcm_s24le", extracted.getFullPathName() }));
    EXPECT_NEAR (r.loudnessOf (extracted), r.loudnessOf (sourceTrack), 0.001);
}

// Installed into a recipes folder, the package's installers fill the installer lists
// (the settings panel's "Tool installers") and the recipes that run ffmpeg offer its
// installer while ffmpeg is not whitelisted.
using PackageCookbook = CookbookFixture;

TEST_F (PackageCookbook, InstallersAreListedAndOfferedForRecipesThatNeedAMissingTool)
{
    for (auto& f : packageFolder().findChildFiles (juce::File::findFiles, false, "*.recipe"))
        ASSERT_TRUE (f.copyFileTo (recipes.getChildFile (f.getFileName())));
    app.setSetting ("show_more_recipes", "1");

    for (const bool whitelisted : { false, true })
    {
        SCOPED_TRACE (whitelisted ? "ffmpeg whitelisted" : "no ffmpeg");
        app.allowedApps = juce::JSON::parse (whitelisted ? R"({"ffmpeg":"/usr/bin/ffmpeg"})" : "{}");
        RecipeListing listing;
        listing.rebuild (listeners, {});
        const auto rows = listing.rebuild (listeners, {});

        auto titles = listing.getInstallerRecipeTitles();
        titles.sort (true);
        EXPECT_EQ (titles.joinIntoString ("|"), "Install ffmpeg|Install sox");
        EXPECT_EQ (listing.installerForTool ("ffmpeg"), recipes.getChildFile ("Install ffmpeg.recipe").getFullPathName());

        for (auto& item : rows.items)
        {
            const auto title = item.getProperty ("title", {}).toString();
            const bool runsFfmpeg = title.startsWith ("Convert to") || title.startsWith ("Extract audio") || title.startsWith ("Video audio");
            EXPECT_EQ (item.getProperty ("install_dependencies", {}).toString(), runsFfmpeg && ! whitelisted ? "ffmpeg" : "") << title;
        }
    }
}

// Cancel while a converter's ffmpeg runs stops the tool itself: it ends by the signal,
// not at the end of its work, and leaves no output behind.
TEST (PackageRecipes, CancelStopsARunningTool)
{
    PackageRun r;
    const auto source = r.files.file ("hour.wav");
    ASSERT_TRUE (runTool ({ "sox", "-n", "-r", "8000", "-c", "1", source.getFullPathName(), "synth", "3600", "sine", "440" }));
    r.ui.addFile (source.getFullPathName(), -1, -1);
    r.allow ("ffmpeg");
    r.whileRunning = [&]
    {
        if (r.app.logLines().joinIntoString ("\n").contains ("/usr/bin/ffmpeg "))
            r.job->signalJobShouldExit();
    };

    ASSERT_TRUE (r.run (packageRecipe ("Convert to MP3.recipe")));
    EXPECT_EQ (r.status (source), "cancelled");
    EXPECT_EQ (r.message(), "Cancelled: nothing was written");
    EXPECT_TRUE (r.runFolders().isEmpty());

    const auto log = r.app.logLines();
    juce::String exitLine;
    for (auto& line : log)
        if (line.startsWith ("exitcode "))
            exitLine = line;
    EXPECT_NE (exitLine, "exitcode 0") << "ffmpeg ran to its end";
    EXPECT_NE (exitLine, "") << log.joinIntoString ("\n");
}
