#include <gtest/gtest.h>
#include <iterator>
#include <optional>

#include "tests/level/LevelTestSupport.h"

using namespace LevelTest;

namespace
{
    const char* const resultKeys[] {
        "AdjustTargetType", "AdjustTargetLevel", "ChannelWeightCh1", "ChannelWeightCh2", "ChannelWeightCh3",
        "ChannelWeightCh4", "ChannelWeightCh5", "ChannelWeightCh6", "RelativeGate", "DialogGate", "CalibrationLU",
        "CalibrationPPM", "CalibrationPeak", "SurroundOrder", "AdjustLevel_NoLimit", "NeedLimiting",
        "LimitThresholddB", "AdjustLevel", "AdjustLevelLowered", "LU", "LUFS", "LUFS_UNGATED", "LU_Dialog",
        "LU_Dialog_UNGATED", "LUFS_Dialog", "LUFS_Dialog_UNGATED", "Dialog_percentage", "Max_M", "Max_S",
        "Max_M_FS", "Max_S_FS", "LRA", "LRA_Low", "LRA_High", "LRA_Min", "LRA_Max", "Peak", "TruePeak",
        "PPM_Max", "PSR_Min", "RMS_Max", "PeakLoudness", "Dialog_reliable",
    };

    juce::String progressCall (const char* function, const juce::File& file, const char* fraction)
    {
        return juce::String (function) + "(\"" + file.getFullPathName() + "\"," + fraction + ");";
    }
}

TEST (LevelFileAnalyse, ResultHoldsItsKeysInOrder)
{
    Fixture fixture;
    auto s = sine (2, 44100.0, 3.0, -20.0);
    const auto result = fixture.analyseSignal (s);

    auto* object = result.getDynamicObject();
    ASSERT_NE (object, nullptr);
    const auto& properties = object->getProperties();
    ASSERT_EQ (properties.size(), (int) std::size (resultKeys));
    for (int i = 0; i < properties.size(); ++i)
        EXPECT_EQ (properties.getName (i).toString(), juce::String (resultKeys[i])) << i;

    EXPECT_EQ (result["AdjustTargetType"].toString(), "LU");
    EXPECT_EQ (result["SurroundOrder"].toString(), "SMTPE_ITU_AC3");
    EXPECT_DOUBLE_EQ ((double) result["ChannelWeightCh3"], 0.0);   // beyond the file's two channels
    EXPECT_DOUBLE_EQ ((double) result["CalibrationLU"], -23.0);
    EXPECT_TRUE (std::isinf ((double) result["RMS_Max"]));
    EXPECT_DOUBLE_EQ ((double) result["Dialog_percentage"], 100.0);
    EXPECT_FALSE ((bool) result["Dialog_reliable"]) << "3 s is too short to gate on dialogue";
}

TEST (LevelFileAnalyse, TargetTypeNamesAreLookedUpIgnoringCase)
{
    struct Case { juce::var given; const char* name; };
    const Case cases[] { { "PPM", "PPM" }, { "lufs", "LUFS" }, { "truepeakhp", "TruePeakHP" },
                         { "LU_dialog_ungated", "LU_Dialog_UNGATED" }, { "decibels", "LU" }, { juce::var(), "LU" } };

    Signal s (1, 48000.0);
    s.appendSine (1000.0, 2.0, { -20.0 });
    Fixture fixture;
    const auto f = fixture.file ("t.wav");
    ASSERT_TRUE (writeFile (f, s));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto props = c.given.isVoid() ? object ({}) : object ({ { "AdjustTargetType", c.given } });
        EXPECT_EQ (fixture.analyse (f, props)["AdjustTargetType"].toString(), juce::String (c.name));
    }

    EXPECT_EQ (LevelEngine::findTargetType (fixture.state, "PPM"), 36);
    EXPECT_EQ (LevelEngine::findTargetType (fixture.state, "lufs"), 5);
    EXPECT_EQ (LevelEngine::findTargetType (fixture.state, "nothing"), 0);

    // Props that are not an object still give results with the target type reset to LU.
    fixture.analyse (f, object ({ { "AdjustTargetType", "PPM" } }));
    EXPECT_EQ (fixture.analyse (f, juce::var (5))["AdjustTargetType"].toString(), "LU");
}

TEST (LevelFileAnalyse, ReportsProgressPerBlockAndEnds)
{
    Fixture fixture;
    Signal s (1, 48000.0);
    s.appendSine (1000.0, 3000.0 / 48000.0, { -20.0 });
    const auto f = fixture.file ("progress.wav");
    ASSERT_TRUE (writeFile (f, s));
    ASSERT_EQ (s.length(), 3000u);

    fixture.analyse (f);
    const char* fn = "LevelFileAnalyse_Progress";
    EXPECT_EQ (fixture.job.calls, juce::StringArray (std::initializer_list<juce::String> { progressCall (fn, f, "0"), progressCall (fn, f, "0.341333"),
                                                        progressCall (fn, f, "0.682667"), progressCall (fn, f, "1.024"),
                                                        progressCall (fn, f, "1") }));
}

TEST (LevelFileAnalyse, RefusesWhatItCannotMeasure)
{
    Fixture fixture;

    // Missing, empty and folder paths: false after progress 0.
    for (auto path : { fixture.file ("missing.wav"), juce::File(), fixture.folder })
    {
        fixture.job.calls.clear();
        const auto result = fixture.analyse (path);
        EXPECT_TRUE (result.isBool() && ! (bool) result);
        EXPECT_EQ (fixture.job.calls.size(), 1);
    }

    // A text file named like audio: an error that says so, after progress 0 and 1.
    const auto text = fixture.file ("notes.wav");
    text.replaceWithText ("these are not the samples you are looking for");
    fixture.job.calls.clear();
    EXPECT_EQ (fixture.analyse (text)["error"].toString(), "cannot read this format");
    EXPECT_EQ (fixture.job.calls.size(), 2);
    EXPECT_TRUE (fixture.job.calls[1].endsWith (",1);"));

    // A WAV header claiming billions of channels (found by fuzzing: it read
    // as a negative count and crashed inside JUCE's reader): false, like seven.
    juce::MemoryBlock corrupt;
    ASSERT_TRUE (juce::File (CUVANTREL_SOURCE_DIR "/tests/fuzz/seeds/level_analyse_fuzz/regression-huge-channel-count.wav.bin")
                     .loadFileAsData (corrupt));
    const auto huge = fixture.file ("huge.wav");
    huge.replaceWithData (corrupt.begin() + 1, corrupt.getSize() - 1);   // the fuzz input's first byte picks the format
    const auto rHuge = fixture.analyse (huge);
    EXPECT_TRUE (rHuge.isBool() && ! (bool) rHuge);

    // Seven channels: false.
    Signal seven (7, 48000.0);
    seven.appendSine (1000.0, 0.5, same (7, -20.0));
    const auto r7 = fixture.analyseSignal (seven, object ({}), "seven.wav");
    EXPECT_TRUE (r7.isBool() && ! (bool) r7);

    // Six channels are fine.
    Signal six (6, 48000.0);
    six.appendSine (1000.0, 0.5, same (6, -20.0));
    EXPECT_TRUE (fixture.analyseSignal (six, object ({}), "six.wav").isObject());
}

TEST (LevelFileAnalyse, ReadsEveryRegisteredFormat)
{
    Fixture fixture;
    juce::StringArray names;
    for (int i = 0; i < fixture.state.formatManager.getNumKnownFormats(); ++i)
        names.add (fixture.state.formatManager.getKnownFormat (i)->getFormatName());
    EXPECT_EQ (names, juce::StringArray ({ "WAV file", "AIFF file", "FLAC file", "Ogg-Vorbis file", "MP3 file" }));

    auto s = sine (2, 44100.0, 5.0, -20.0);
    for (auto name : { "a.wav", "a.aiff", "a.flac", "a.ogg" })
    {
        SCOPED_TRACE (name);
        const auto result = fixture.analyseSignal (s, object ({}), name, juce::String (name).endsWith ("ogg") ? 32 : 24);
        ASSERT_TRUE (result.isObject());
        EXPECT_NEAR ((double) result["LUFS"], -20.0, 0.2);
    }
}

// The path reaches the script as a string literal: a name cannot add script code.
TEST (LevelFileAnalyse, ProgressPathIsAStringLiteralInTheScript)
{
    Fixture fixture;
    juce::JavascriptEngine engine;
    engine.execute ("var files = []; var hacked = false; function x() { hacked = true; }"
                    "function LevelFileAnalyse_Progress (file, fraction) { files.push (file); }"
                    "function LevelFileProcess_Progress (file, fraction) { files.push (file); }");
    fixture.job.evaluate = [&engine] (const juce::String& code) { engine.evaluate (code); };

    Signal s (1, 48000.0);
    s.appendSine (1000.0, 0.1, { -20.0 });

    for (auto name : { "a\");x();(\"b.wav", "back\\slash\\\"); x(); \\u0022.wav", "line\nbreak\u2028.wav" })
    {
        SCOPED_TRACE (name);
        const auto f = fixture.file (juce::String::fromUTF8 (name));
        ASSERT_TRUE (writeFile (f, s));
        engine.execute ("files = [];");
        ASSERT_TRUE (fixture.analyse (f).isObject());
        ASSERT_TRUE (fixture.process (f, fixture.file ("out.wav"), object ({})).isObject());

        EXPECT_FALSE ((bool) engine.evaluate ("hacked"));
        const auto files = engine.evaluate ("files");
        ASSERT_TRUE (files.isArray());
        EXPECT_GE (files.size(), 4);
        for (auto& file : *files.getArray())
            EXPECT_EQ (file.toString(), f.getFullPathName());
    }
}

TEST (LevelFileAnalyse, NormalisePathTurnsBackslashesAndRunsOfSlashesIntoOne)
{
    EXPECT_EQ (LevelEngine::normalisePath ("C:\\music\\\\a.wav"), "C:/music/a.wav");
    EXPECT_EQ (LevelEngine::normalisePath ("/tmp////x//y.wav"), "/tmp/x/y.wav");
    EXPECT_EQ (LevelEngine::normalisePath (""), "");
}

// The whole road: analyse for -16 LUFS, process with the analysis' own output, analyse again.
TEST (LevelFileProcess, ProcessingToMinus16LufsReadsMinus16)
{
    Fixture fixture;
    auto s = sine (2, 48000.0, 10.0, -23.0);
    s.appendSine (500.0, 10.0, same (2, -26.0));
    const auto in = fixture.file ("in.wav");
    const auto out = fixture.file ("out.flac");
    ASSERT_TRUE (writeFile (in, s));

    auto analysis = fixture.analyse (in, object ({ { "AdjustTargetType", "LUFS" }, { "AdjustTargetLevel", -16.0 } }));
    ASSERT_TRUE (analysis.isObject());
    EXPECT_FALSE ((bool) analysis["NeedLimiting"]);

    const auto processed = fixture.process (in, out, analysis);
    EXPECT_FALSE (processed.getDynamicObject()->hasProperty ("error"));

    Fixture other;
    const auto check = other.analyse (out);
    EXPECT_NEAR ((double) check["LUFS"], -16.0, 0.1);
    EXPECT_EQ (readFile (out).length(), s.length());

    // A loud target needs the limiter: the output's samples stay under -1 dBFS.
    auto loud = fixture.analyse (in, object ({ { "AdjustTargetType", "LUFS" }, { "AdjustTargetLevel", -1.0 } }));
    ASSERT_TRUE ((bool) loud["NeedLimiting"]);
    fixture.process (in, out, loud);
    const auto limited = readFile (out);
    float largest = 0.0f;
    for (auto& ch : limited.channels)
        for (float v : ch)
            largest = std::max (largest, std::abs (v));
    EXPECT_LE (dB (largest), -1.0 + 1e-3);
    EXPECT_NEAR ((double) other.analyse (out)["LUFS"], -1.0, 1.5);
}

// The copy has exactly the input's length: no padded last block, and the
// limiter's delay is taken off at the start and flushed at the end.
TEST (LevelFileProcess, OutputHasExactlyTheInputsLength)
{
    struct Case { const char* name; double rate; size_t frames; bool limiting; };
    const Case cases[] {
        { "100 frames", 48000.0, 100, false },
        { "1500 frames", 48000.0, 1500, false },
        { "1024 frames limited at 22050 Hz", 22050.0, 1024, true },
        { "100 frames limited at 22050 Hz", 22050.0, 100, true },
        { "3000 frames limited at 48000 Hz", 48000.0, 3000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture fixture;
        Signal s (1, c.rate);
        s.channels[0].assign (c.frames, 0.25f);
        const auto in = fixture.file ("in.wav");
        const auto out = fixture.file ("out.wav");
        ASSERT_TRUE (writeFile (in, s));

        const auto props = object ({ { "AdjustLevel_NoLimit", 0.0 }, { "NeedLimiting", c.limiting },
                                     { "LimiterThresholdEffective", 0.5 } });
        const auto result = fixture.process (in, out, props);
        const auto written = readFile (out);
        EXPECT_EQ (written.length(), c.frames);
        EXPECT_EQ ((double) result["Output_Frames"], (double) c.frames);

        // Zero-lag: the limiter's delay is taken off again.
        for (size_t i = 0; i < std::min (written.length(), c.frames); i += 7)
            ASSERT_NEAR (written.channels[0][i], 0.25f, 1e-5f) << i;
    }
}

TEST (LevelFileProcess, ReportsProgressBeforeTheChecksPerBlockAndAtTheEnd)
{
    Fixture fixture;
    Signal s (1, 48000.0);
    s.channels[0].assign (3000, 0.1f);
    const auto in = fixture.file ("in.wav");
    ASSERT_TRUE (writeFile (in, s));

    fixture.process (in, fixture.file ("out.wav"), object ({}));
    const char* fn = "LevelFileProcess_Progress";
    EXPECT_EQ (fixture.job.calls, juce::StringArray (std::initializer_list<juce::String> { progressCall (fn, in, "0"), progressCall (fn, in, "0"),
                                                        progressCall (fn, in, "0.341333"), progressCall (fn, in, "0.682667"),
                                                        progressCall (fn, in, "1") }));

    fixture.job.calls.clear();
    EXPECT_FALSE ((bool) fixture.process (fixture.file ("none.wav"), fixture.file ("out.wav"), object ({})));
    EXPECT_EQ (fixture.job.calls, juce::StringArray (progressCall (fn, fixture.file ("none.wav"), "0")));
}

TEST (LevelFileProcess, WriteCodecErrorsLeaveTheOutputAlone)
{
    Fixture fixture;
    auto s = sine (2, 44100.0, 0.5, -20.0);
    const auto in = fixture.file ("in.wav");
    ASSERT_TRUE (writeFile (in, s));
    const auto floatIn = fixture.file ("float.wav");
    ASSERT_TRUE (writeFile (floatIn, s, 32));

    struct Case { juce::File input; const char* output; const char* error; };
    const Case cases[] {
        { in, "out.mp3", "no write codec match found for file extension .mp3" },
        { in, "out", "no write codec match found for file extension " },
        { in, "out.xyz", "no write codec match found for file extension .xyz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        const auto out = fixture.file (c.output);
        out.replaceWithText ("keep me");
        const auto props = object ({});
        const auto result = fixture.process (c.input, out, props);

        EXPECT_EQ (result.getDynamicObject(), props.getDynamicObject());
        EXPECT_EQ (result["error"].toString(), juce::String (c.error));
        EXPECT_EQ (out.loadFileAsString(), "keep me");
        EXPECT_EQ (fixture.folder.getNumberOfChildFiles (juce::File::findFiles), 3);   // no temporary left
        out.deleteFile();
    }

    // An output folder that does not exist: nothing written, and the props say so.
    const auto props = object ({});
    fixture.process (in, fixture.file ("no/such/folder/out.wav"), props);
    EXPECT_TRUE (props["error"].toString().startsWith ("cannot write output file"));

    // Props that are not an object come back as they were.
    EXPECT_EQ (fixture.process (in, fixture.file ("out.mp3"), juce::var (3)), juce::var (3));
}

TEST (LevelFileProcess, RefusesInputsItCannotProcess)
{
    Fixture fixture;
    const auto text = fixture.file ("text.wav");
    text.replaceWithText ("not audio");
    EXPECT_EQ (fixture.process (text, fixture.file ("o.wav"), object ({}))["error"].toString(), "cannot read this format");
    EXPECT_FALSE ((bool) fixture.process (fixture.folder, fixture.file ("o.wav"), object ({})));

    Signal seven (7, 48000.0);
    seven.appendSine (1000.0, 0.2, same (7, -20.0));
    const auto in7 = fixture.file ("seven.wav");
    ASSERT_TRUE (writeFile (in7, seven));
    EXPECT_FALSE ((bool) fixture.process (in7, fixture.file ("o.wav"), object ({})));
    EXPECT_FALSE (fixture.file ("o.wav").exists());
}

TEST (LevelFileProcess, OutputMayReplaceItsInput)
{
    Fixture fixture;
    Signal s (1, 48000.0);
    s.channels[0].assign (4096, 0.25f);
    const auto f = fixture.file ("same.wav");
    ASSERT_TRUE (writeFile (f, s));

    fixture.process (f, f, object ({ { "AdjustLevel_NoLimit", 20.0 * std::log10 (2.0) } }));
    const auto written = readFile (f);
    ASSERT_EQ (written.length(), 4096u);
    EXPECT_NEAR (written.channels[0][100], 0.5f, 1e-5f);
}

// A threshold given in dB where a linear value belongs is ignored, as are gains that are not numbers.
TEST (LevelFileProcess, InvalidLimiterThresholdAndGainAreIgnored)
{
    Fixture fixture;
    Signal s (1, 48000.0);
    s.channels[0].assign (4096, 0.25f);
    const auto in = fixture.file ("in.wav");
    const auto out = fixture.file ("out.wav");
    ASSERT_TRUE (writeFile (in, s));

    for (auto threshold : { -8.0, 0.0, 1.5, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (threshold);
        fixture.process (in, out, object ({ { "NeedLimiting", true }, { "LimiterThresholdEffective", threshold },
                                            { "AdjustLevel_NoLimit", std::numeric_limits<double>::infinity() } }));
        const auto written = readFile (out);
        ASSERT_EQ (written.length(), 4096u);
        EXPECT_NEAR (written.channels[0][2000], 0.25f, 1e-5f);
    }
}

// Processing a second file without a gain applies the gain of the job's last analysis.
TEST (LevelFileProcess, UsesTheGainOfTheLastAnalysis)
{
    Fixture fixture;
    Signal s (1, 48000.0);
    s.appendSine (1000.0, 5.0, { -30.0 });
    const auto in = fixture.file ("in.wav");
    const auto out = fixture.file ("out.wav");
    ASSERT_TRUE (writeFile (in, s));

    fixture.analyse (in, object ({ { "AdjustTargetType", "Peak" }, { "AdjustTargetLevel", -24.0 } }));
    fixture.process (in, out, object ({}));
    EXPECT_NEAR ((double) Fixture().analyse (out)["Peak"], -24.0, 0.1);
}

// A header that claims far more audio than the file holds is read only as far
// as the file can reach, not for hours of padded silence.
TEST (LevelFileAnalyse, HeaderClaimingMoreThanTheFileHoldsIsBoundedByTheFile)
{
    Fixture fixture;
    Signal s (1, 48000.0);
    s.appendSine (1000.0, 3000.0 / 48000.0, { -6.0 });
    const auto f = fixture.file ("liar.wav");
    ASSERT_TRUE (writeFile (f, s, 16));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (f.loadFileAsData (bytes));
    auto* data = static_cast<uint8_t*> (bytes.getData());
    int dataChunk = -1;
    for (int i = 12; i + 8 <= (int) bytes.getSize(); ++i)
        if (std::memcmp (data + i, "data", 4) == 0) { dataChunk = i; break; }
    ASSERT_GT (dataChunk, 0);
    const uint32_t claimed = 0x7ffffff0;
    std::memcpy (data + dataChunk + 4, &claimed, 4);
    ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto result = fixture.analyse (f);
    ASSERT_TRUE (result.isObject());
    EXPECT_NEAR ((double) result["Peak"], -6.0, 0.01);
    EXPECT_LE (fixture.job.calls.size(), 6);

    fixture.process (f, fixture.file ("out.wav"), object ({}));
    EXPECT_LE (readFile (fixture.file ("out.wav")).length(), 4096u);
}

namespace
{
    // Short loud bursts over a quiet tone: the shape that needs the limiter.
    Signal burstSignal (double rate, bool square, double burstDb, double bedDb, double seconds = 12.0)
    {
        auto s = sine (2, rate, seconds, bedDb, 440.0);
        const double amplitude = std::pow (10.0, burstDb / 20.0);
        for (double t = 0.5; t + 0.05 < seconds; t += 1.0)
            for (size_t i = (size_t) (t * rate); i < (size_t) ((t + 0.05) * rate); ++i)
            {
                // A square wave's edges reach far past its samples between them.
                const double phase = std::fmod ((double) i * 3000.0 / rate, 1.0);
                const double v = square ? (phase < 0.5 ? amplitude : -amplitude)
                                        : amplitude * std::sin (2.0 * M_PI * 9000.0 * (double) i / rate + 0.3);
                s.channels[0][i] = (float) v;
                s.channels[1][i] = (float) (square ? -v : v);
            }
        return s;
    }

    double truePeakDb (const juce::var& analysis)    { return (double) analysis["TruePeak"]; }
}

// The result keys describe the copy as written: within 0.01 LU and 0.01 dB of a
// full metering of the output file read back (and near libebur128), whether the
// copy is a plain gain with dither (whose true peak the analysis already gives)
// or limited, clipped, quantised to 16 bits or lossy (metered as it is written,
// or from its decoded file).
TEST (LevelFileProcess, ResultKeysDescribeTheWrittenCopy)
{
    // Bursts over a tone (their levels in dBFS); truePeakAt: instead of the analysis's
    // gain, one that takes the true peak there, limiter off.
    struct Case { const char* name; const char* output; int bits; double burstDb, bedDb, target;
                  std::optional<double> truePeakAt; bool knownPeak; };
    const Case cases[] {
        { "quiet target, gain and dither", "out.wav", 24, -6.0, -24.0, -20.0, {}, true },
        { "gain to just under the ceiling", "out.flac", 24, -6.0, -24.0, -20.0, -1.02, true },
        { "16-bit copy of a 16-bit source", "out.flac", 16, -6.0, -24.0, -20.0, {}, true },
        { "too quiet for the dither to leave its true peak known", "out.wav", 24, -40.0, -40.0, -61.0, {}, false },
        { "gain that clips", "out.flac", 24, -6.0, -24.0, -20.0, 6.0, false },
        { "loud target, limited to the ceiling", "out.flac", 24, -6.0, -24.0, -9.0, {}, false },
        { "lossy copy measured from its decoded file", "out.ogg", 24, -6.0, -24.0, -20.0, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture fixture;
        const auto signal = burstSignal (44100.0, false, c.burstDb, c.bedDb);
        const auto in = fixture.file ("in.wav");
        ASSERT_TRUE (writeFile (in, signal, c.bits));
        const auto out = fixture.file (c.output);

        auto analysis = fixture.analyse (in, object ({ { "AdjustTargetType", "LUFS" }, { "AdjustTargetLevel", c.target } }));
        if (c.truePeakAt.has_value())
        {
            analysis.getDynamicObject()->setProperty ("AdjustLevel_NoLimit", *c.truePeakAt - truePeakDb (analysis));
            analysis.getDynamicObject()->setProperty ("NeedLimiting", false);
        }
        const auto result = fixture.process (in, out, analysis);
        ASSERT_FALSE (result.getDynamicObject()->hasProperty ("error")) << result["error"].toString().toStdString();
        EXPECT_EQ (fixture.state.copyMeter->getMeter().getTruePeakMode() == 0, c.knownPeak) << "the copy was oversampled";

        const auto copy = Fixture().analyse (out);
        const auto reference = measureWithLibebur128 (readFile (out));
        EXPECT_NEAR ((double) result["Output_LUFS"], (double) copy["LUFS"], 0.01);
        EXPECT_NEAR ((double) result["Output_LUFS"], reference.integrated, 0.1);
        EXPECT_NEAR ((double) result["Output_TruePeak"], truePeakDb (copy), 0.01);
        EXPECT_NEAR ((double) result["Output_Peak"], (double) copy["Peak"], 0.01);
        EXPECT_NEAR ((double) result["Output_LRA"], (double) copy["LRA"], 0.01);
        EXPECT_EQ ((double) result["Output_Frames"], (double) signal.length());
        EXPECT_GE ((double) result["Output_GainReduction"], 0.0);
        EXPECT_EQ ((bool) result["NeedLimiting"], (double) result["Output_GainReduction"] > 0.0);
        if ((int) result["Output_Passes"] == 1)
        {
            EXPECT_NEAR ((double) result["Output_Gain"], (double) result["AdjustLevel_NoLimit"], 0.01);
        }
    }

    // Digital silence reads like the other results do.
    Fixture fixture;
    Signal silence (1, 48000.0);
    silence.appendSilence (2.0);
    const auto in = fixture.file ("silence.wav");
    ASSERT_TRUE (writeFile (in, silence));
    const auto result = fixture.process (in, fixture.file ("out.wav"), object ({}));
    EXPECT_EQ ((double) result["Output_LUFS"], -999.0);
    EXPECT_LT ((double) result["Output_TruePeak"], -120.0);     // the dither, and nothing else
}

// A copy takes its true peak from the job's analysis only when that analysis read the
// same file as it still is: another file, or the analysed file rewritten since (same
// size, same modification time), is metered.
TEST (LevelFileProcess, ACopyOfAnotherOrChangedFileIsMetered)
{
    for (bool sameName : { false, true })
    {
        SCOPED_TRACE (sameName ? "the analysed file rewritten" : "another file");
        Fixture fixture;
        const auto analysed = fixture.file ("a.wav");
        ASSERT_TRUE (writeFile (analysed, burstSignal (44100.0, false, -6.0, -24.0)));
        const auto modified = analysed.getLastModificationTime();
        const auto props = fixture.analyse (analysed, object ({ { "AdjustTargetType", "LUFS" }, { "AdjustTargetLevel", -20.0 } }));

        const auto in = sameName ? analysed : fixture.file ("b.wav");
        ASSERT_TRUE (writeFile (in, burstSignal (44100.0, false, -12.0, -30.0)));
        if (sameName)
        {
            ASSERT_TRUE (in.setLastModificationTime (modified));
            ASSERT_EQ (in.getLastModificationTime(), modified);
        }

        const auto out = fixture.file ("out.wav");
        const auto result = fixture.process (in, out, props);
        ASSERT_FALSE (result.getDynamicObject()->hasProperty ("error"));
        const auto copy = Fixture().analyse (out);
        EXPECT_NEAR ((double) result["Output_TruePeak"], truePeakDb (copy), 0.01);
        EXPECT_NEAR ((double) result["Output_Peak"], (double) copy["Peak"], 0.01);
        EXPECT_NEAR ((double) result["Output_LUFS"], (double) copy["LUFS"], 0.01);
    }
}

// The ceiling is a true-peak ceiling: the engine's meter never reads the copy
// above it, and libebur128 (four times oversampling) agrees within 0.1 dB,
// for sine bursts near the top of the band and square bursts alike.
TEST (LevelFileProcess, CeilingHoldsForTruePeak)
{
    // A band-limited signal is held by the limiter alone; the sharp edges of
    // square bursts may need the corrective pass.
    struct Case { const char* name; bool square; double ceiling; double rate; int mostPasses; };
    const Case cases[] {
        { "9 kHz bursts, -1 dBTP", false, -1.0, 44100.0, 1 },
        { "square bursts, -1 dBTP", true, -1.0, 44100.0, 2 },
        { "square bursts, -2 dBTP at 48 kHz", true, -2.0, 48000.0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture fixture;
        const auto in = fixture.file ("in.wav");
        ASSERT_TRUE (writeFile (in, burstSignal (c.rate, c.square, -3.0, -20.0)));
        const auto out = fixture.file ("out.wav");

        auto analysis = fixture.analyse (in, object ({ { "AdjustTargetType", "LUFS" }, { "AdjustTargetLevel", -6.0 },
                                                       { "LimitThresholddB", c.ceiling } }));
        ASSERT_TRUE ((bool) analysis["NeedLimiting"]);
        const auto result = fixture.process (in, out, analysis);
        ASSERT_FALSE (result.getDynamicObject()->hasProperty ("error"));

        EXPECT_LE (truePeakDb (Fixture().analyse (out)), c.ceiling + 1e-3);
        EXPECT_LE (dB (measureWithLibebur128 (readFile (out)).truePeak), c.ceiling + 0.1);
        EXPECT_LE ((double) result["Output_TruePeak"], c.ceiling + 1e-3);
        EXPECT_LE ((int) result["Output_Passes"], c.mostPasses);
    }
}

// A copy that limiting left more than 0.5 LU short gets one more pass with
// the shortfall added, unless the limiter would then take off more than 6 dB.
TEST (LevelFileProcess, OneExtraPassClosesALimitingShortfall)
{
    struct Case { const char* name; double burstDb; double target; int passes; };
    const Case cases[] {
        { "2 dB of reduction, 2 LU short", -14.0, -2.0, 2 },
        { "7 dB of reduction", -14.0, 3.0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture fixture;
        Signal s (2, 48000.0);
        for (int i = 0; i < 5; ++i)
        {
            s.appendSine (1000.0, 1.0, same (2, c.burstDb));
            s.appendSine (1000.0, 1.0, same (2, c.burstDb - 12.0));
        }
        const auto in = fixture.file ("in.wav");
        const auto out = fixture.file ("out.wav");
        ASSERT_TRUE (writeFile (in, s));

        auto analysis = fixture.analyse (in, object ({ { "AdjustTargetType", "LUFS" }, { "AdjustTargetLevel", c.target } }));
        const double firstGain = analysis["AdjustLevel_NoLimit"];
        const auto result = fixture.process (in, out, analysis);
        EXPECT_EQ ((int) result["Output_Passes"], c.passes);
        EXPECT_NEAR ((double) result["Output_LUFS"], (double) Fixture().analyse (out)["LUFS"], 0.05);
        EXPECT_LE ((double) result["Output_TruePeak"], -1.0 + 1e-3);

        if (c.passes == 2)
            EXPECT_GT ((double) result["Output_Gain"], firstGain + 0.5);
        else
            EXPECT_NEAR ((double) result["Output_Gain"], firstGain, 0.01);
    }
}

// With the limiter off a copy is its gain and nothing more: no limiter, no
// ceiling pass and no shortfall pass, even where the analysis asked for the
// limiter and the copy passes the ceiling or clips.
TEST (LevelFileProcess, LimiterOffWritesOnePassWithTheGainAlone)
{
    struct Case { const char* name; double gain; double samplePeak; };
    const Case cases[] {
        { "0.5 dB over the ceiling", 5.5, -0.5 },
        { "clipped, 4 LU short", 12.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture fixture;
        auto s = sine (2, 48000.0, 4.0, -6.0, 997.0);
        const auto in = fixture.file ("in.wav");
        const auto out = fixture.file ("out.flac");
        ASSERT_TRUE (writeFile (in, s));

        auto props = fixture.analyse (in, object ({ { "AdjustTargetType", "LUFS" }, { "AdjustTargetLevel", 0.0 },
                                                    { "LimitThresholddB", -1.0 } }));
        ASSERT_TRUE ((bool) props["NeedLimiting"]);
        props.getDynamicObject()->setProperty ("NeedLimiting", false);
        props.getDynamicObject()->setProperty ("AdjustLevel_NoLimit", c.gain);

        const auto result = fixture.process (in, out, props);
        ASSERT_FALSE (result.getDynamicObject()->hasProperty ("error"));
        EXPECT_EQ ((int) result["Output_Passes"], 1);
        EXPECT_DOUBLE_EQ ((double) result["Output_GainReduction"], 0.0);
        EXPECT_NEAR ((double) result["Output_Gain"], c.gain, 1e-4);
        EXPECT_NEAR ((double) result["Output_Peak"], c.samplePeak, 0.01);
        EXPECT_GT ((double) result["Output_TruePeak"], -1.0);

        // Sample for sample the input times the gain, clipped to full scale.
        const auto written = readFile (out);
        ASSERT_EQ (written.length(), s.length());
        const auto g = (float) std::pow (10.0, c.gain / 20.0);
        for (size_t i = 0; i < s.length(); i += 13)
            ASSERT_NEAR (written.channels[0][i], juce::jlimit (-1.0f, 1.0f, s.channels[0][i] * g), 1e-5f) << i;
    }
}
