
// --- Loudness normalisation -------------------------------------------------

// The stages of one file and their shares of its progress.
// A recipe that runs a file's stages inside a larger job narrows them with
// stageOffset and stageSpan.
var stageStart = 0, stageShare = 1, stageOffset = 0, stageSpan = 1;

function stage(start, share)
{
    stageStart = start;
    stageShare = share;
    fileProgress(stageOffset + stageSpan * start);
}

function toolProgress(fraction)
{
    fileProgress(stageOffset + stageSpan * (stageStart + stageShare * fraction));
}

function LevelFileAnalyse_Progress(file, fraction)
{
    toolProgress(fraction);
}

function LevelFileProcess_Progress(file, fraction)
{
    toolProgress(fraction);
}

// A number kept in a global variable, or the fallback when it holds none in range.
function globalNumber(name, low, high, fallback)
{
    var text = gvar[name];
    if (text == undefined || trimString("" + text) == "")
        return fallback;
    var value = parseFloat("" + text);
    if (! (value >= low && value <= high))
        return fallback;
    return value;
}

function targetLevel()
{
    return preset.configurable ? globalNumber("loudness_target_lufs", -70, -1, preset.target) : preset.target;
}

function ceilingLevel()
{
    return preset.configurable ? globalNumber("loudness_ceiling_dbtp", -20, 0, preset.ceiling) : preset.ceiling;
}

// What the engine is asked to measure and aim for.
function analysisSettings()
{
    return { "AdjustTargetType": preset.dialog ? "LUFS_Dialog" : "LUFS", "AdjustTargetLevel": targetLevel(),
             "LimitThresholddB": ceilingLevel(), "DialogGate": preset.dialog };
}

// The loudness a preset aims at, from an analysis made with analysisSettings(): for
// the dialogue gate, the dialogue-gated loudness where the engine found enough speech
// to go by, else the integrated loudness, as its gain to the target shows.
function aimedLoudness(m)
{
    if (! preset.dialog || typeof m.AdjustLevel_NoLimit != "number" || typeof m.LUFS != "number")
        return m.LUFS;
    return targetLevel() - m.AdjustLevel_NoLimit;
}

// Whether the dialogue gate found enough speech to go by in an analysis made with
// analysisSettings() (more than two minutes, over a tenth of it speech): the engine
// then aims from the dialogue-gated loudness, else from the integrated loudness.
function dialogueUsed(m)
{
    return typeof m == "object" && m.Dialog_reliable == true && m.LUFS_Dialog > -70;
}

// A level in dB as short as it reads: "-1" for -1, "-1.5" for -1.5.
function shortLevel(v)
{
    var text = level(v);
    return text.length > 2 && text.substring(text.length - 2, text.length) == ".0" ? text.substring(0, text.length - 2) : text;
}

// What a row and the report add to a copy's figures, in words: how far the copy is
// from its target and, when the limiter held it back, that it did; and when the
// dialogue gate had too little speech to go by.
function copyNotes(r)
{
    var notes = [];
    if (typeof r.lufs == "number")
    {
        var off = targetLevel() - r.lufs;
        if (off >= 0.25)
            notes.push(toFixed(off, 1) + " LU under target"
                       + (r.limited ? ": limited at the " + shortLevel(ceilingLevel()) + " dBTP ceiling" : ""));
        else if (off <= -0.25)
            notes.push(toFixed(-off, 1) + " LU over target");
    }
    if (r.noSpeech)
        notes.push("too little speech: programme loudness used");
    if (r.tags == "left out")
        notes.push(tagsLeftOutNote);
    return notes;
}

// Lossy sources are written as 24-bit FLAC unless the user chose to keep their format.
function keepsLossyFormat()
{
    return preset.configurable && ("" + gvar["loudness_keep_lossy_format"]) == "1";
}

function describeTarget()
{
    return level(targetLevel()) + " LUFS, ceiling " + level(ceilingLevel()) + " dBTP";
}

function onAbout()
{
    setMainMessage(level(targetLevel()) + " LUFS" + (preset.dialog ? " of dialogue" : "") + ", true peak at most "
                   + level(ceilingLevel()) + " dBTP");
}

// The format a copy is written in: lossless sources keep theirs; lossy ones become
// FLAC, or keep their own format when the user chose that (Ogg by the engine,
// the others through ffmpeg).
function outputExtension(ext)
{
    if (ext == "wave")
        return "wav";
    if (isLossless(ext))
        return ext;
    if (keepsLossyFormat())
    {
        if (ext == "ogg" || ext == "oga")
            return "ogg";
        if ((ext == "mp3" || ext == "opus" || ext == "m4a" || ext == "aac") && toolPath("ffmpeg") != "")
            return ext;
    }
    return "flac";
}

function encoderArgs(ext, bitrate)
{
    var rate = Math.max(bitrate, 64) + "k";
    if (ext == "mp3")
        return [ "-c:a", "libmp3lame", "-b:a", rate ];
    if (ext == "opus")
        return [ "-c:a", "libopus", "-b:a", rate ];
    // Vorbis below 128 kbit/s moves the loudness of tonal music by up to a dB.
    if (ext == "ogg")
        return [ "-c:a", "libvorbis", "-b:a", Math.max(bitrate, 128) + "k" ];
    return [ "-c:a", "aac", "-b:a", rate ];
}

// The source's bit rate in kbit/s as ffmpeg reports it, 0 when unknown.
function sourceBitrate(output)
{
    var at = output.indexOf("bitrate: ");
    if (at < 0)
        return 0;
    var value = parseInt(output.substring(at + 9, at + 19));
    return value > 0 ? value : 0;
}

var temps = [];

function removeTemps()
{
    for (var i = 0; i < temps.length; i++)
        deleteFile(temps[i]);
    temps = [];
}

// Normalises one file into outPath. The result holds the measured figures of the
// written copy, or "error" with the reason.
function normaliseFile(path, outPath)
{
    if (isCanceled())
        return { "error": "cancelled" };
    var ext = lowerExt(path);
    var source = path;
    var decodeShare = 0;
    var sourceTagsLeftOut = false;

    stage(0, 0.45);
    var analysis = analysisSettings();
    var r = engineReads(ext) ? levelFileAnalyse(path, analysis) : undefined;

    if (typeof r != "object" || r.LUFS == undefined)
    {
        // After a cancel the text natives stop early, so nothing below can be trusted.
        if (isCanceled() || (typeof r == "object" && r.error == "cancelled"))
            return { "error": "cancelled" };
        if (! fileExists(path) || ! getPathInfo(path).isfile)
            return { "error": "not found" };
        if (engineReads(ext) && ext != "mp3")
            return { "error": "not an audio file" };
        // Formats the engine cannot read are decoded by ffmpeg to a lossless copy
        // first, a 24-bit FLAC that holds every tag the copy is to keep.
        if (toolPath("ffmpeg") == "")
            return { "error": "cannot read this format without ffmpeg (" + installersPlace + ")" };
        var decoded = tempPath("flac");
        temps.push(decoded);
        stage(0, 0.2);
        // Tags the engine would leave out are not handed to the decoded copy either.
        sourceTagsLeftOut = tagsLeftOut(path);
        var decodeFailed = runFfmpeg(joinArgs([ "-i", path, "-vn", "-map", "0:a:0", "-c:a", "flac", "-sample_fmt", "s32" ],
                                              sourceTagsLeftOut ? noTagArgs : tagArgs(path, 0)), decoded);
        if (decodeFailed == "cancelled")
            return { "error": "cancelled" };
        if (decodeFailed != "")
            return { "error": "not an audio file (" + decodeFailed + ")" };
        source = decoded;
        decodeShare = 0.2;
        stage(decodeShare, 0.35);
        r = levelFileAnalyse(source, analysis);
        if (typeof r != "object" || r.LUFS == undefined)
            return { "error": typeof r == "object" && r.error == "cancelled" ? "cancelled" : "not an audio file" };
    }

    if (isCanceled())
        return { "error": "cancelled" };
    if (! (r.LUFS > -70))
        return { "error": "silent, not normalised" };

    var inputLufs = aimedLoudness(r);
    var outExt = lowerExt(outPath);
    // Ogg copies go through ffmpeg's Vorbis encoder where it is allowed, as the other
    // lossy formats do; the engine writes them otherwise.
    var viaFfmpeg = outExt != "flac" && ! isLossless(outExt) && (outExt != "ogg" || toolPath("ffmpeg") != "");
    var written = viaFfmpeg ? tempPath("flac") : outPath;
    if (viaFfmpeg)
        temps.push(written);

    stage(0.45, viaFfmpeg ? 0.3 : 0.55);
    r.LimitThresholddB = ceilingLevel();
    var result = writeCopy(source, written, r);
    if (result.error != undefined)
        return result;

    var lufs = result.Output_LUFS, peak = result.Output_TruePeak;

    // The Vorbis encoder moves the loudness as well, and not in step with the gain
    // (the engine measures the Ogg copy as it decodes): the copy is written again,
    // its gain moved by what it missed times the change one dB of gain made the
    // last time, as far as the ceiling lets it.
    var intended = r.LUFS + r.AdjustLevel_NoLimit;
    var lastGain = r.AdjustLevel_NoLimit, lastLufs = lufs, step = 1;
    for (var again = 0; outExt == "ogg" && ! viaFfmpeg && again < 4 && typeof intended == "number" && typeof lufs == "number"; again++)
    {
        var miss = intended - lufs;
        if (! (miss > 0.05 || miss < -0.05))
            break;
        var move = miss * step;
        if (move > 0 && typeof peak == "number")
            move = Math.min(move, ceilingLevel() - peak);
        if (! (move > 0.02 || move < -0.02))
            break;
        lastGain = r.AdjustLevel_NoLimit;
        lastLufs = lufs;
        r.AdjustLevel_NoLimit = r.AdjustLevel_NoLimit + move;
        stage(0.45, 0.55);
        result = writeCopy(source, written, r);
        if (result.error != undefined)
            return result;
        lufs = result.Output_LUFS;
        peak = result.Output_TruePeak;
        if (typeof lufs == "number" && (lufs - lastLufs > 0.01 || lufs - lastLufs < -0.01))
            step = Math.max(0.5, Math.min(2, (r.AdjustLevel_NoLimit - lastGain) / (lufs - lastLufs)));
    }

    if (viaFfmpeg)
    {
        // Re-encoded at no less than the source's bit rate, then measured as decoded.
        stage(0.75, 0.1);
        var probe = cmd("ffmpeg", [ "-hide_banner", "-nostdin", "-i", path ]);
        var encoder = encoderArgs(outExt, sourceBitrate(typeof probe == "string" ? probe : ""));
        var encoded = encodeCopy(written, encoder, 0, outPath);
        if (encoded.error != undefined)
            return encoded;

        // A lossy codec can move the loudness (a mid-rate MP3 by almost half a dB,
        // Vorbis on pure tones by more, and not in step with the gain): up to two
        // more encodes take back what it lost against the written copy, the second
        // scaled by what the first changed, as far as the ceiling lets it.
        var shift = 0, scale = 1;
        for (var pass = 0; pass < 2 && typeof lufs == "number" && typeof encoded.lufs == "number"; pass++)
        {
            var nudge = (lufs - encoded.lufs) * scale;
            if (nudge > 0 && typeof encoded.peak == "number")
                nudge = Math.min(nudge, ceilingLevel() - encoded.peak);
            if (! (nudge > 0.05 || nudge < -0.05))
                break;
            var before = encoded.lufs;
            shift = shift + nudge;
            stage(0.75, 0.2);
            encoded = encodeCopy(written, encoder, shift, outPath);
            if (encoded.error != undefined)
                return encoded;
            if (typeof encoded.lufs == "number" && (encoded.lufs - before > 0.01 || encoded.lufs - before < -0.01))
                scale = Math.max(0.5, Math.min(2, nudge / (encoded.lufs - before)));
        }
        lufs = encoded.aimed;
        peak = encoded.peak;
    }
    else if (preset.dialog || typeof lufs != "number" || typeof peak != "number")
    {
        // The copy as written, measured again: the engine's figures of the copy
        // are ungated by dialogue.
        stage(0.9, 0.1);
        var m = levelFileAnalyse(outPath, analysisSettings());
        if (typeof m == "object" && m.error == "cancelled")
            return { "error": "cancelled" };
        lufs = typeof m == "object" ? aimedLoudness(m) : undefined;
        peak = typeof m == "object" ? m.TruePeak : undefined;
    }

    return { "input": inputLufs, "lufs": lufs, "peak": peak, "lra": result.Output_LRA, "passes": result.Output_Passes,
             "limited": r.NeedLimiting == true, "noSpeech": preset.dialog == true && ! dialogueUsed(r),
             "tags": sourceTagsLeftOut ? "left out" : result.Output_Tags };
}

// Writes the copy with the engine's settings in r: the engine's result, or "error"
// with the reason (also when the user cancelled meanwhile).
function writeCopy(source, written, r)
{
    var result = levelFileProcess(source, written, r);
    if (typeof result != "object")
        return { "error": "not written" };
    if (result.error != undefined)
        return { "error": "" + result.error };
    if (isCanceled())
        return { "error": "cancelled" };
    return result;
}

// Encodes the written lossless copy into outPath with its tags (the source's, as the
// engine copied them) and a gain in dB, then measures it as a player decodes it.
function encodeCopy(written, encoder, gain, outPath)
{
    var args = [ "-i", written, "-map", "0:a", "-map_metadata", "0" ];
    if (gain != 0)
    {
        args.push("-af");
        args.push("volume=" + toFixed(gain, 2) + "dB");
    }
    var failed = runFfmpeg(joinArgs(args, encoder), outPath);
    if (failed != "")
        return { "error": failed };

    var check = tempPath("wav");
    temps.push(check);
    failed = runFfmpeg([ "-i", outPath, "-c:a", "pcm_s24le" ], check);
    if (failed == "cancelled")
        return { "error": failed };
    if (failed != "")
        return {};
    var m = levelFileAnalyse(check, analysisSettings());
    if (typeof m == "object" && m.error == "cancelled")
        return { "error": "cancelled" };
    return typeof m == "object" ? { "lufs": m.LUFS, "aimed": aimedLoudness(m), "peak": m.TruePeak } : {};
}

function joinArgs(a, b)
{
    var all = [];
    for (var i = 0; i < a.length; i++)
        all.push(a[i]);
    for (var j = 0; j < b.length; j++)
        all.push(b[j]);
    return all;
}
