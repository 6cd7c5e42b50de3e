
// --- Conversions through ffmpeg ------------------------------------------------

function acceptsAudio(ext)
{
    return isAudioName(ext) || isVideoName(ext);
}

function acceptsVideo(ext)
{
    return isVideoName(ext);
}

function onAbout()
{
    setMainMessage(preset.title + " (runs ffmpeg)");
}

// The audio codec a video container takes for the normalised track, the first
// audio stream of the output; the other audio tracks are copied as they are.
function videoAudioArgs(ext)
{
    if (ext == "mkv")
        return [ "-c:a:0", "flac" ];
    if (ext == "webm")
        return [ "-c:a:0", "libopus", "-b:a:0", "192k" ];
    if (ext == "avi")
        return [ "-c:a:0", "libmp3lame", "-b:a:0", "320k" ];
    return [ "-c:a:0", "aac", "-b:a:0", "256k" ];
}

// The kinds of a file's streams in their order, as ffmpeg lists them ("video",
// "audio", "subtitle", "data", "attachment"), a cover picture as "picture".
function streamKinds(path)
{
    var probe = cmd("ffmpeg", [ "-hide_banner", "-nostdin", "-i", path ]);
    var kinds = [];
    if (typeof probe != "string")
        return kinds;
    var lines = probe.split("\n");
    for (var i = 0; i < lines.length; i++)
    {
        var line = trimString(lines[i]);
        if (line.indexOf("Stream #0:") == 0 && line.indexOf(": ") > 0)
            kinds.push(line.indexOf("(attached pic)") >= 0 ? "picture" : streamKindOf(line));
    }
    return kinds;
}

// One -map for each source stream in its order, the normalised track (input 1) in
// place of the first audio track, and each output stream with the tags (language,
// title) of the source stream it stands for: once one stream's tags are mapped by
// hand, ffmpeg copies no other stream's by itself. Data streams and attachments are
// left out when the container refused them the first time; without the source's
// tags, its cover pictures and attachments are left out too.
function videoMapArgs(kinds, withExtras, withTags)
{
    var maps = [], tags = [], replaced = false, out = 0;
    for (var i = 0; i < kinds.length; i++)
    {
        if (! withExtras && (kinds[i] == "data" || kinds[i] == "attachment"))
            continue;
        if (! withTags && (kinds[i] == "picture" || kinds[i] == "attachment"))
            continue;
        var normalised = kinds[i] == "audio" && ! replaced;
        if (normalised)
            replaced = true;
        maps.push("-map");
        maps.push(normalised ? "1:a:0" : "0:" + i);
        tags.push("-map_metadata:s:" + out);
        tags.push("0:s:" + i);
        out++;
    }
    return replaced ? joinArgs(maps, withTags ? tags : noTagArgs) : [];
}

// The measured loudness and true peak of a file's first audio track, decoded by ffmpeg.
function measureTrack(path)
{
    var check = tempPath("wav");
    temps.push(check);
    if (runFfmpeg([ "-i", path, "-vn", "-map", "0:a:0", "-c:a", "pcm_s24le" ], check) != "")
        return {};
    var m = levelFileAnalyse(check, {});
    return typeof m == "object" ? m : {};
}

// The video keeps its streams untouched (-c copy) and in their order; only its
// first audio track is replaced by a normalised one. The result holds the measured
// figures or "error".
function normaliseVideo(path, outPath)
{
    var track = tempPath("wav"), levelled = tempPath("wav");
    temps.push(track);
    temps.push(levelled);

    // Tags the engine would leave out are not handed on by ffmpeg either.
    var withTags = ! tagsLeftOut(path);
    stage(0, 0.2);
    var failed = runFfmpeg(joinArgs([ "-i", path, "-vn", "-map", "0:a:0", "-c:a", "pcm_s24le" ], withTags ? [] : noTagArgs), track);
    if (failed != "")
        return { "error": failed == "cancelled" ? failed : "no audio track read (" + failed + ")" };

    // The track's own stages run inside 20% to 70% of the file's share.
    stageOffset = 0.2;
    stageSpan = 0.5;
    var r = normaliseFile(track, levelled);
    stageOffset = 0;
    stageSpan = 1;
    if (r.error != undefined)
        return r;

    stage(0.7, 0.2);
    var kinds = streamKinds(path);
    if (videoMapArgs(kinds, true, withTags).length == 0)
        return { "error": isCanceled() ? "cancelled" : "no audio track found" };
    var extras = false;
    for (var k = 0; k < kinds.length; k++)
        if (kinds[k] == "data" || kinds[k] == "attachment")
            extras = true;

    var common = joinArgs(withTags ? [ "-map_metadata", "0", "-map_chapters", "0", "-c", "copy" ] : [ "-c", "copy" ],
                          videoAudioArgs(lowerExt(outPath)));
    failed = runFfmpeg(joinArgs(joinArgs([ "-i", path, "-i", levelled ], videoMapArgs(kinds, true, withTags)), common), outPath);
    if (failed != "" && failed != "cancelled" && extras)
        failed = runFfmpeg(joinArgs(joinArgs([ "-i", path, "-i", levelled ], videoMapArgs(kinds, false, withTags)), common), outPath);
    if (failed != "")
        return { "error": failed };

    stage(0.9, 0.1);
    var m = measureTrack(outPath);
    return { "input": r.input, "lufs": m.LUFS, "peak": m.TruePeak, "limited": r.limited, "noSpeech": r.noSpeech,
             "tags": withTags ? "" : "left out" };
}

// A source whose tags the engine would leave out of its copies gives ffmpeg none to
// copy; the audio conversions take no picture stream in any case.
function convertFile(path, outPath)
{
    stage(0, 1);
    var withTags = ! tagsLeftOut(path);
    var args = joinArgs([ "-i", path ], withTags ? preset.args : withoutTagMaps(preset.args));
    var failed = runFfmpeg(joinArgs(args, ! withTags ? noTagArgs : preset.video ? [] : tagArgs(path, 0)), outPath);
    return failed != "" ? { "error": failed } : { "tags": withTags ? "" : "left out" };
}

function main()
{
    var files = collectFiles(preset.video ? acceptsVideo : acceptsAudio);
    if (files.length == 0)
    {
        setMainMessage(preset.video ? "Drop video files or folders on the list first." : "Drop audio files or folders on the list first.");
        return;
    }

    if (toolPath("ffmpeg") == "")
    {
        var rows = getFiles();
        for (var k = 0; k < rows.length; k++)
            setFileStatus(rows[k].path, rows[k].index, missingToolText("ffmpeg"));
        setMainMessage("Needs ffmpeg: install it under " + installersPlace);
        return;
    }

    var runFolder = makeRunFolder(preset.folder);
    var runName = getPathInfo(runFolder).filename;
    fileCount = files.length;
    var written = 0, failedCount = 0, cancelled = false;
    setProgress(0);

    for (var i = 0; i < files.length && ! cancelled; i++)
    {
        var f = files[i];
        if (isCanceled())
        {
            cancelled = true;
            break;
        }
        fileNumber = i;
        setMainMessage(preset.verb + " " + (i + 1) + " of " + files.length);

        var ext = lowerExt(f.path);
        var outPath = outputPath(runFolder, f.relative, ext, preset.ext != "" ? preset.ext : ext);
        makeFolder(folderOf(outPath));

        var r = preset.normalise ? normaliseVideo(f.path, outPath) : convertFile(f.path, outPath);
        removeTemps();

        var status;
        if (r.error != undefined)
        {
            deleteFile(outPath);
            status = r.error;
            if (r.error == "cancelled")
                cancelled = true;
            else
                failedCount++;
        }
        else
        {
            written++;
            var notes = copyNotes(r);
            status = (preset.normalise ? level(r.input) + " -> " + level(r.lufs) + " LUFS, " + level(r.peak) + " dBTP: " : "written: ")
                     + getPathInfo(outPath).filename + (notes.length > 0 ? "; " + notes.join("; ") : "");
            echo(preset.verb + " " + f.path + " to " + outPath);
        }
        if (f.inFolder)
            showFolderResult(f, r.error);
        else
            setFileStatus(f.row.path, f.row.index, status);
    }

    if (written == 0)
        deleteFolder(runFolder);
    setProgress(100);
    setMainMessage(endMessage(written, failedCount, cancelled, runName));
}
