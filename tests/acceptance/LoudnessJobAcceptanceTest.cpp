#include <gtest/gtest.h>

#include <ebur128.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "tests/support/GuiRig.h"

// The loudness job as a user meets it: a folder of mixed formats (with names
// that would collide) and a loose file dropped on the list, a preset picked in
// the cookbook, start pressed. The copies are then measured here with
// libebur128 and held against what the rows and the run's report say; a second
// run on a long file is cancelled while its copy is being written.
namespace
{
    const juce::String preset = "Streaming music: -14 LUFS, -1 dBTP";
    constexpr double ceilingDbtp = -1.0;

    // Runs a command that makes a fixture; its output when it fails. sox draws
    // the same noise on every run (-R), so a failure can be made again.
    juce::String make (juce::StringArray command)
    {
        if (command[0] == "sox")
            command.insert (1, "-R");
        juce::ChildProcess p;
        if (! p.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return "cannot start " + command[0];
        const auto output = p.readAllProcessOutput();
        if (! p.waitForProcessToFinish (120000))
            return command[0] + " did not finish";
        return p.getExitCode() == 0 ? juce::String() : command.joinIntoString (" ") + ": " + output;
    }

    struct Measured
    {
        bool ok = false;
        double integrated = -999.0, truePeakDb = -999.0, sampleRate = 0;
        juce::int64 frames = 0;
        int bits = 0;
        juce::String format;
    };

    // The file decoded by JUCE and metered by libebur128 (4x true peak).
    Measured measure (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        Measured m;
        if (reader == nullptr)
            return m;

        const auto channels = (int) reader->numChannels;
        auto* state = ebur128_init ((unsigned) channels, (unsigned long) reader->sampleRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
        const int block = 65536;
        juce::AudioBuffer<float> buffer (channels, block);
        std::vector<float> interleaved ((size_t) (block * channels));
        for (juce::int64 at = 0; at < reader->lengthInSamples; at += block)
        {
            const auto n = (int) juce::jmin ((juce::int64) block, reader->lengthInSamples - at);
            reader->read (&buffer, 0, n, at, true, true);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    interleaved[(size_t) (i * channels + c)] = buffer.getSample (c, i);
            ebur128_add_frames_float (state, interleaved.data(), (size_t) n);
        }

        ebur128_loudness_global (state, &m.integrated);
        double peak = 0.0;
        for (int c = 0; c < channels; ++c)
        {
            double tp = 0.0;
            ebur128_true_peak (state, (unsigned) c, &tp);
            peak = std::max (peak, tp);
        }
        ebur128_destroy (&state);

        m.truePeakDb = peak > 0.0 ? 20.0 * std::log10 (peak) : -999.0;
        m.frames = reader->lengthInSamples;
        m.sampleRate = reader->sampleRate;
        m.bits = (int) reader->bitsPerSample;
        m.format = reader->getFormatName();
        m.ok = true;
        return m;
    }

    // The number between after and the text that follows it ("... -> -14.0 LUFS" gives -14.0).
    double numberBetween (const juce::String& text, const juce::String& after, const juce::String& before)
    {
        const auto rest = text.fromFirstOccurrenceOf (after, false, false);
        if (rest.isEmpty() || ! rest.contains (before))
            return std::nan ("");
        return rest.upToFirstOccurrenceOf (before, false, false).trim().getDoubleValue();
    }

    bool isLossless (const juce::File& f)    { return f.hasFileExtension ("wav;flac;aif;aiff"); }

    juce::Array<juce::File> audioFilesIn (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, true, "*.wav;*.flac;*.ogg;*.mp3;*.tmp");
    }

    // The paths of the files (or folders) under a folder, sorted.
    juce::StringArray listing (const juce::File& folder, int what = juce::File::findFiles)
    {
        juce::StringArray paths;
        for (auto& f : folder.findChildFiles (what, true, "*"))
            paths.add (f.getFullPathName());
        paths.sort (false);
        return paths;
    }

    // One written copy as the run's report lists it.
    struct ReportLine
    {
        juce::File source, copy;
        double statedLufs = 0, statedPeak = 0;
        juce::String result;
    };
}

TEST (LoudnessJobAcceptance, AMixedFolderIsNormalisedAsTheRowsSayAndACancelledRunLeavesNoCopy)
{
    GuiRig rig ({});

    // The fixtures: lossless files of several depths and rates, lossy ones, two
    // files of one name in different folders, and a.flac + a.mp3 that would both become a.flac.
    const auto mix = rig.fixture ("mix");
    const auto loose = rig.fixture ("loose.wav"), longFile = rig.fixture ("long.wav");
    ASSERT_TRUE (mix.getChildFile ("x").createDirectory() && mix.getChildFile ("y").createDirectory());
    const auto path = [&] (const juce::String& relative) { return mix.getChildFile (relative).getFullPathName(); };
    const auto mp3Source = rig.fixture ("mp3 source.wav").getFullPathName();

    const std::vector<juce::StringArray> commands {
        { "sox", "-n", "-r", "48000", "-b", "24", "-c", "2", path ("a.flac"), "synth", "7", "pinknoise", "vol", "0.3" },
        { "sox", "-n", "-r", "44100", "-b", "16", "-c", "2", path ("a.wav"), "synth", "6", "pinknoise", "tremolo", "1.5", "90", "vol", "0.5" },
        { "sox", "-n", "-r", "44100", "-b", "16", "-c", "1", path ("x/b.flac"), "synth", "6", "sine", "100-8000", "vol", "0.4" },
        // Square bursts: their true peak lies well above their sample peak.
        { "sox", "-n", "-r", "48000", "-b", "24", "-c", "2", path ("y/b.flac"), "synth", "6", "square", "1500", "vol", "0.1", "tremolo", "2", "100" },
        { "sox", "-n", "-r", "44100", "-c", "2", path ("c.ogg"), "synth", "6", "brownnoise", "vol", "0.4" },
        // Quiet noise with loud clicks: the ceiling keeps it well below the target.
        { "sox", "-n", "-r", "48000", "-b", "24", "-c", "2", rig.fixture ("quiet.wav").getFullPathName(), "synth", "6", "pinknoise", "vol", "0.02" },
        { "sox", "-n", "-r", "48000", "-b", "24", "-c", "2", rig.fixture ("clicks.wav").getFullPathName(),
          "synth", "0.004", "square", "800", "vol", "0.9", "pad", "0", "0.496", "repeat", "11" },
        { "sox", "-m", rig.fixture ("quiet.wav").getFullPathName(), rig.fixture ("clicks.wav").getFullPathName(), path ("bursts.wav") },
        { "sox", "-n", "-r", "44100", "-b", "16", "-c", "2", mp3Source, "synth", "6", "sine", "330", "sine", "550", "vol", "0.2" },
        { "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", mp3Source, "-c:a", "libmp3lame", "-q:a", "4", path ("a.mp3") },
        { "sox", "-n", "-r", "48000", "-b", "24", "-c", "2", loose.getFullPathName(), "synth", "8", "brownnoise", "tremolo", "3", "60", "vol", "0.2" },
        // Long enough that its copy is still being written when cancel is pressed.
        { "sox", "-n", "-r", "48000", "-b", "16", "-c", "2", longFile.getFullPathName(), "synth", "1200", "pinknoise", "vol", "0.3" },
    };
    for (auto& c : commands)
        ASSERT_EQ (make (c), "");
    ASSERT_TRUE (juce::File (mp3Source).deleteFile());

    ASSERT_TRUE (rig.start());

    // The cookbook opens at start; a click beside it closes it, and the folder and the file are dropped on the list.
    const auto label = rig.find ("recipeNameLabel").bounds();
    const juce::Point<int> beside (label.getRight() - 20, label.getCentreY());
    EXPECT_TRUE (rig.hoverAt (beside, "recipeNameLabel"));
    rig.click (beside);
    ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.isCookbookClosed(); })) << "the cookbook stays open";
    ASSERT_TRUE (rig.dropFiles ({ mix.getFullPathName(), loose.getFullPathName() }, rig.find ("filesTreeView").centre()));
    ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.rows().size() == 2; })) << "the drop is not listed";

    // The preset is picked in the cookbook, found by typing into its filter (one
    // letter once the field shows the one before: each rebuilds the list).
    ASSERT_TRUE (rig.click ("cookbookButton"));
    ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.isCookbookOpen(); }));
    ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.focusedControl() == "filterTextEditor"; })) << rig.focusedControl();
    const juce::String typed ("streaming");
    for (int i = 1; i <= typed.length(); ++i)
    {
        rig.type (typed.substring (i - 1, i));
        ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.lookUp ("filterTextEditor").text() == typed.substring (0, i); }))
            << "the filter shows \"" << rig.lookUp ("filterTextEditor").text() << "\"";
    }
    ASSERT_TRUE (rig.findText (preset).found());
    ASSERT_TRUE (rig.waitForStillMap());
    rig.screenshot ("loudness-cookbook", rig.mainWindow());
    rig.click (rig.findText (preset));
    ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.lookUp ("recipeNameLabel").text() == preset; }))
        << rig.lookUp ("recipeNameLabel").text();
    ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.isCookbookClosed(); }));

    const auto runLog = rig.runMain (240000);
    rig.screenshot ("loudness-finished", rig.mainWindow());

    // The end message counts the files written (seven from the folder and the loose one)
    // and names the run's folder on a line of its own.
    const auto message = rig.lookUp ("statusTextLabel").text();
    EXPECT_TRUE (message.startsWith ("8 files written\nin \"Streaming ")) << message << "\n" << runLog;

    // The folder's row counts its files; the loose file's row gives its copy's figures.
    juce::String mixRow, looseRow;
    for (auto& r : rig.rows())
        (r.title().startsWith ("mix") ? mixRow : looseRow) = r.title();
    EXPECT_EQ (mixRow, "mix: 7 of 7 written");
    ASSERT_TRUE (looseRow.startsWith ("loose.wav: ")) << looseRow;

    // The run's folder and its report.
    const auto output = rig.dataFolder().getChildFile ("output");
    const auto reports = output.findChildFiles (juce::File::findFiles, true, "normalisation-report.txt");
    ASSERT_EQ (reports.size(), 1) << runLog;
    const auto runFolder = reports[0].getParentDirectory();

    std::vector<ReportLine> lines;
    for (auto& line : juce::StringArray::fromLines (reports[0].loadFileAsString()))
    {
        const auto cells = juce::StringArray::fromTokens (line, "\t", "");
        if (cells.size() != 6 || ! juce::File::isAbsolutePath (cells[0]))
            continue;
        lines.push_back ({ juce::File (cells[0]), runFolder.getChildFile (cells[1]), cells[3].getDoubleValue(),
                           cells[4].getDoubleValue(), cells[5] });
    }
    ASSERT_EQ (lines.size(), 8u) << reports[0].loadFileAsString();

    juce::StringArray copies;
    for (auto& l : lines)
    {
        SCOPED_TRACE (l.source.getFullPathName() + " -> " + l.copy.getFullPathName());
        copies.addIfNotAlreadyThere (l.copy.getFullPathName());

        // The bursts' line says the level they reached, short of the target,
        // and says in words why; a copy at its target has nothing to add.
        if (l.source.getFileName() == "bursts.wav")
        {
            EXPECT_LT (l.statedLufs, -14.5);
            EXPECT_TRUE (l.result.startsWith ("written; ") && l.result.contains ("LU under target: limited at the -1 dBTP ceiling"))
                << l.result;
        }
        else
        {
            EXPECT_EQ (l.result, "written");
        }

        // The loose file's row says what its report line says.
        if (l.source == loose)
        {
            EXPECT_NEAR (numberBetween (looseRow, "-> ", " LUFS"), l.statedLufs, 0.05) << looseRow;
            EXPECT_NEAR (numberBetween (looseRow, "LUFS, ", " dBTP"), l.statedPeak, 0.05) << looseRow;
        }

        const auto copy = measure (l.copy);
        ASSERT_TRUE (copy.ok) << "the copy cannot be read";

        // What is stated is what the copy measures; the ceiling holds. These
        // fixtures start and stop abruptly: the engine counts the overshoot a
        // band-limited reconstruction has there, which libebur128's shorter
        // filter (never flushed at the end of a file) reads up to about half a dB
        // lower. So the stated peak is held to the reference more loosely than
        // the ceiling is.
        EXPECT_NEAR (copy.integrated, l.statedLufs, 0.1);
        EXPECT_LE (copy.truePeakDb, ceilingDbtp + 0.1);
        EXPECT_LE (l.statedPeak, ceilingDbtp);
        EXPECT_NEAR (copy.truePeakDb, l.statedPeak, 0.6);

        const auto source = measure (l.source);
        ASSERT_TRUE (source.ok);
        EXPECT_EQ (copy.sampleRate, source.sampleRate);
        if (isLossless (l.source))
        {
            // Same length, format and depth as the source.
            EXPECT_EQ (copy.frames, source.frames);
            EXPECT_EQ (copy.format, source.format);
            EXPECT_EQ (copy.bits, source.bits);
        }
        else
        {
            EXPECT_TRUE (l.copy.hasFileExtension ("flac"));
            EXPECT_EQ (copy.bits, 24);
        }
    }

    // Every input has a copy of its own, at its relative path; nothing else was written.
    EXPECT_EQ (copies.size(), 8) << copies.joinIntoString ("\n");
    for (auto& l : lines)
        if (l.source.isAChildOf (mix))
        {
            EXPECT_TRUE (l.copy.getParentDirectory().getFullPathName().endsWith (
                             "/mix" + l.source.getParentDirectory().getFullPathName().fromFirstOccurrenceOf (mix.getFullPathName(), false, false)))
                << l.copy.getFullPathName();
        }
    EXPECT_EQ (audioFilesIn (runFolder).size(), 8);

    //==============================================================================
    // A second run, on the long file, cancelled while its copy is being written.
    rig.click (rig.row (0));
    rig.shiftClick (rig.row (1));
    ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.selectedRows() == juce::Array<int> { 0, 1 }; }));
    rig.key ("Delete");
    ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.rows().isEmpty(); }));
    ASSERT_TRUE (rig.dropFiles ({ longFile.getFullPathName() }, rig.find ("filesTreeView").centre()));
    ASSERT_TRUE (GuiRig::waitFor ([&] { return rig.rows().size() == 1; }));

    const auto runs = listing (output, juce::File::findDirectories);
    const auto firstRunFiles = listing (output);
    auto writing = [&]
    {
        for (auto& f : output.findChildFiles (juce::File::findFiles, true, "*"))
            if (! firstRunFiles.contains (f.getFullPathName()) && f.getSize() > 0)
                return true;
        return false;
    };

    const int from = rig.log().length();
    ASSERT_TRUE (rig.click ("startButton"));
    ASSERT_TRUE (GuiRig::waitFor (writing, 180000, 20)) << "no copy of the long file is being written\n" << rig.log().substring (from);
    ASSERT_TRUE (rig.click ("cancelButton"));
    ASSERT_TRUE (rig.waitForLog ("recipe finished", 60000, from)) << rig.log().substring (from);
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.row (0).title() == "long.wav: cancelled"; })) << rig.row (0).title();
    EXPECT_TRUE (GuiRig::waitFor ([&] { return rig.lookUp ("statusTextLabel").text() == "Cancelled: nothing was written"; }))
        << rig.lookUp ("statusTextLabel").text();
    rig.screenshot ("loudness-cancelled", rig.mainWindow());

    // No half-written copy is left, and the first run's copies are untouched.
    EXPECT_EQ (listing (output), firstRunFiles);
    EXPECT_EQ (listing (output, juce::File::findDirectories), runs) << "the cancelled run leaves no folder";
    EXPECT_EQ (audioFilesIn (rig.dataFolder().getChildFile ("temp")).size(), 0);

    EXPECT_TRUE (rig.quit());
}
