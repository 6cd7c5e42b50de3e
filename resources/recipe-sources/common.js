// Shared by the package's file recipes: levels as text, the listed files with
// listed folders opened, output names that never collide, the run folder and
// external tools run with progress and cancel.

var fileNumber = 0, fileCount = 1;

// A level with one decimal; silence and unmeasured values read "-".
function level(v)
{
    if (typeof v != "number" || ! (v > -200 && v < 200))
        return "-";
    return toFixed(v, 1);
}

function fileProgress(fraction)
{
    if (! (fraction >= 0))
        fraction = 0;
    if (fraction > 1)
        fraction = 1;
    setProgress(100 * (fileNumber + fraction) / fileCount);
}

function lowerExt(path)
{
    return toLowerCase("" + getPathInfo(path).ext);
}

function isLossless(ext)
{
    return ext == "wav" || ext == "wave" || ext == "aif" || ext == "aiff" || ext == "aifc" || ext == "flac";
}

// Formats the engine reads itself, and those that need ffmpeg to decode first.
function engineReads(ext)
{
    return isLossless(ext) || ext == "ogg" || ext == "oga" || ext == "mp3";
}

function isAudioName(ext)
{
    return engineReads(ext) || ext == "opus" || ext == "m4a" || ext == "aac" || ext == "wma" || ext == "mka";
}

// ffmpeg arguments that give an output the tags of its input number `input`: Ogg
// and Opus files keep their tags on the audio stream, the other formats on the file.
function tagArgs(path, input)
{
    var ext = lowerExt(path);
    var onStream = ext == "ogg" || ext == "oga" || ext == "opus";
    return [ "-map_metadata", onStream ? input + ":s:a:0" : "" + input ];
}

// The note of a row whose copy left its source's tags out. The engine leaves out
// tags over 16 MB and tags laid out so that tag readers could read them in
// different ways; ffmpeg then copies none of such a file either.
var tagsLeftOutNote = "tags left out (over 16 MB or irregular)";

// True when the engine leaves the file's tags out of its copies.
function tagsLeftOut(path)
{
    var answer = levelFileAnalyse(path, { "TagsOnly": true });
    return typeof answer == "object" && answer.Input_Tags == "left out";
}

// ffmpeg arguments that copy no tags: none of the file's, its streams' or its chapters'.
var noTagArgs = [ "-map_metadata", "-1", "-map_metadata:s", "-1", "-map_chapters", "-1" ];

// ffmpeg arguments without their tag and chapter mappings: ffmpeg keeps every
// mapping it is given, so "-map_metadata -1" does not undo an earlier one.
function withoutTagMaps(args)
{
    var kept = [];
    for (var i = 0; i < args.length; i++)
    {
        var arg = "" + args[i];
        if (arg.indexOf("-map_metadata") == 0 || arg.indexOf("-map_chapters") == 0)
            i++;
        else
            kept.push(args[i]);
    }
    return kept;
}

function isVideoName(ext)
{
    return ext == "mp4" || ext == "m4v" || ext == "mov" || ext == "mkv" || ext == "webm" || ext == "avi";
}

// The listed files, each listed folder standing for the matching files inside it and
// its subfolders. "relative" is the path an output keeps: the file name for a listed
// file, the folder's name and the path below it for a file found in a folder.
function collectFiles(accepts)
{
    var items = getFiles(), found = [];
    if (typeof items != "object")
        return found;

    for (var i = 0; i < items.length; i++)
    {
        var item = items[i];
        var info = getPathInfo(item.path);
        var inside = info.isfile ? false : findFile(info.path, "*");
        if (typeof inside != "object")
        {
            found.push({ "path": info.path, "row": item, "relative": info.filename, "inFolder": false });
            continue;
        }

        inside = sortArray(inside);
        var rowCount = 0;
        for (var j = 0; j < inside.length; j++)
        {
            var p = getPathInfo(inside[j]);
            if (! p.isfile || ! accepts(toLowerCase("" + p.ext)))
                continue;
            found.push({ "path": p.path, "row": item, "inFolder": true,
                         "relative": info.filename + "/" + p.path.substring(info.path.length + 1, p.path.length) });
            rowCount++;
        }
        item.count = rowCount;
        if (rowCount == 0)
            setFileStatus(item.path, item.index, "no matching files in this folder");
    }
    return found;
}

// What the files found in each listed folder came to, by the folder row's path.
var folderResults = {};

// Shows one file's result on the row of its listed folder: how many of the folder's
// files were written, how many failed with the first by its path inside the folder
// and its reason, and in the row's tooltip every failed file with its reason.
function showFolderResult(f, error)
{
    var key = f.row.path;
    if (folderResults[key] == undefined)
        folderResults[key] = { "written": 0, "failed": [] };
    var counts = folderResults[key];
    if (error == undefined)
        counts.written = counts.written + 1;
    else if (error != "cancelled")
    {
        var name = f.relative.substring(getPathInfo(f.row.path).filename.length + 1, f.relative.length);
        counts.failed.push(name + ": " + error);
    }

    var text = counts.written + " of " + f.row.count + " written";
    var failed = counts.failed.length;
    if (failed > 0)
        text = text + ", " + failed + " failed (" + counts.failed[0] + (failed > 1 ? "; " + (failed - 1) + " more" : "") + ")";
    if (error == "cancelled")
        text = text + ", cancelled";
    setFileStatus(f.row.path, f.row.index, text);
    if (failed > 0)
        setFileTooltip(f.row.path, f.row.index, counts.failed.join("\n"));
}

// A new folder for this run's outputs inside the recipe's output folder, so an
// earlier run's files are never replaced.
function makeRunFolder(name)
{
    var base = folders.output + "/" + name + " " + epochToFormatted(getCurrentEpoch(), "%Y-%m-%d %H%M");
    var folder = base;
    for (var n = 2; fileExists(folder); n++)
        folder = base + " (" + n + ")";
    makeFolder(folder);
    return folder;
}

// Output paths already given out in this run, compared without letter case.
var takenNames = {};

// The output path for a relative path and an extension. A second input that would
// land on the same name (a.wav and a.mp3 both written as FLAC, or two listed files of
// one name) gets its source format in the name, then a number.
function outputPath(folder, relative, sourceExt, ext)
{
    var dot = relative.length;
    var slash = relative.length;
    for (var i = relative.length - 1; i >= 0; i--)
    {
        var c = relative.charAt(i);
        if (c == "/")
            break;
        if (c == "." && dot == relative.length)
            dot = i;
    }
    var stem = dot > 0 ? relative.substring(0, dot) : relative;
    var candidates = [ stem + "." + ext, stem + " (" + sourceExt + ")." + ext ];
    for (var n = 2; n < 1000; n++)
        candidates.push(stem + " (" + n + ")." + ext);

    for (var k = 0; k < candidates.length; k++)
    {
        var path = folder + "/" + candidates[k];
        var key = toLowerCase(path);
        if (takenNames[key] == undefined && ! fileExists(path))
        {
            takenNames[key] = 1;
            return path;
        }
    }
    return "";
}

// The end of a run in the main window's message label: the count on the first line
// and, on a second, the new folder inside the output folder that holds the files, so
// that a long folder name is not cut off. A run that wrote nothing kept no folder.
function endMessage(written, failed, cancelled, runName)
{
    if (written == 0)
        return cancelled ? "Cancelled: nothing was written" : "No file written; the list says why";
    var count = written + (written == 1 ? " file" : " files") + " written" + (failed > 0 ? ", " + failed + " failed" : "");
    return (cancelled ? "Cancelled: " : "") + count + "\nin \"" + runName + "\"";
}

function folderOf(path)
{
    return getPathInfo(path).folder;
}

// A temporary file in the recipe's temp folder.
var tempNumber = 0;
function tempPath(ext)
{
    makeFolder(folders.temp);
    tempNumber++;
    return folders.temp + "/work-" + getCurrentEpoch() + "-" + tempNumber + "." + ext;
}

// The window sends the events of a form (a typed key, a toggle) and of the permission
// questions here; the recipes act on a form's answer alone.
function dialog_callback(event)
{
}

// --- External tools ---------------------------------------------------------

// The whitelisted path of a tool, or "" when it is not whitelisted.
function toolPath(name)
{
    var path = getAllowedApps(name);
    if (typeof path != "string" || path == "")
        return "";
    return path;
}

// Where a missing tool is installed: the installers are in the settings, not in the cookbook.
var installersPlace = "File > Preferences > Tool installers";

function missingToolText(name)
{
    return "needs " + name + ": install it under " + installersPlace;
}

var toolDuration = 0, toolCancelled = false;

// Seconds of an ffmpeg time text hh:mm:ss.xx.
function clockSeconds(text)
{
    var parts = ("" + text).split(":");
    if (typeof parts != "object" || parts.length != 3)
        return 0;
    return parseFloat(parts[0]) * 3600 + parseFloat(parts[1]) * 60 + parseFloat(parts[2]);
}

// Called about once a second while a tool runs: progress from ffmpeg's own report,
// and the tool stopped when the user cancels.
function cmd_callback(app, text)
{
    if (isCanceled())
    {
        toolCancelled = true;
        return { "terminate": 1 };
    }

    var lines = ("" + text).split("\n"), done = -1;
    for (var i = 0; i < lines.length; i++)
    {
        var line = lines[i];
        var at = line.indexOf("Duration: ");
        if (toolDuration <= 0 && at >= 0)
            toolDuration = clockSeconds(line.substring(at + 10, at + 21));
        if (line.indexOf("out_time_us=") == 0)
            done = parseFloat(line.substring(12, line.length));
    }
    if (done > 0 && toolDuration > 0)
        toolProgress(done / 1000000 / toolDuration);
    return { "terminate": 0 };
}

// Recipes replace this to place a tool's progress inside a file's share.
function toolProgress(fraction)
{
    fileProgress(fraction);
}

// Runs ffmpeg with the arguments; the result is "" on success, or the reason it failed
// ("cancelled" when the user stopped it). A run has failed when ffmpeg ends with a
// status other than 0 (it may still have printed "progress=end"), leaves no output
// or an empty one, or writes a clearly shorter programme than its first input holds.
// A failed run leaves no output file behind.
function runFfmpeg(args, outPath)
{
    var ffmpeg = toolPath("ffmpeg");
    if (ffmpeg == "")
        return missingToolText("ffmpeg");

    toolDuration = 0;
    toolCancelled = false;
    var full = [ "-hide_banner", "-nostdin", "-y", "-progress", "pipe:1", "-nostats" ];
    for (var i = 0; i < args.length; i++)
        full.push(args[i]);
    full.push(outPath);

    var output = cmd("ffmpeg", full);
    var status = cmdExitCode();
    if (toolCancelled || isCanceled())
    {
        deleteFile(outPath);
        return "cancelled";
    }
    var failed = toolFailure(output, status, outPath);
    if (failed != "")
        deleteFile(outPath);
    return failed;
}

// Why a finished ffmpeg run did not give a whole output, or "" when it did.
function toolFailure(output, status, outPath)
{
    if (typeof output != "string" || typeof status != "number")
        return "ffmpeg could not be started";
    if (status != 0)
        return failureReason(output, outPath);
    if (output.indexOf("progress=end") < 0 || ! fileExists(outPath) || ! (getFileBytes(outPath) > 0))
        return "ffmpeg wrote no output: " + lastErrorLine(output, outPath);

    // Lossy codecs' priming and padding and a container's rounding move the end by
    // well under half a second; a cut source or a partial decode falls far shorter.
    var lengths = runLengths(output);
    if (lengths.expected > 0 && lengths.written >= 0
        && lengths.written < lengths.expected - Math.max(0.5, lengths.expected / 100))
        return "output too short: " + toFixed(lengths.written, 1) + " s of " + toFixed(lengths.expected, 1) + " s written";
    return "";
}

// The seconds a finished ffmpeg run wrote (its last "out_time_us", the end of its
// longest sound or picture) and the seconds it should have written, from what it
// printed about its first input; -1 where unknown. Like is held to like: an output
// with a moving picture to the input's pictures and sounds, an output of sound alone
// to the input's first audio stream (a video's sound may end before its picture).
// Their own "DURATION" tags give their lengths where the input has them; else the
// input's duration stands for them when no other stream can outlast them (a cover
// picture does not count, a subtitle may). A duration that ffmpeg guessed from the
// bit rate is not used.
function runLengths(output)
{
    var lines = output.split("\n");
    var section = "", duration = -1, written = -1, streams = [], outputVideo = false;
    for (var i = 0; i < lines.length; i++)
    {
        var line = trimString(lines[i]);
        if (line.indexOf("Input #") == 0)
            section = line.indexOf("Input #0,") == 0 ? "input" : "";
        else if (line.indexOf("Output #") == 0)
            section = line.indexOf("Output #0,") == 0 ? "output" : "";
        else if (line.indexOf("Stream mapping:") == 0)
            section = "";

        if (line.indexOf("out_time_us=") == 0)
        {
            var us = parseFloat(line.substring(12, line.length));
            if (us >= 0)
                written = us / 1000000;
        }
        else if (line.indexOf("Stream #") == 0)
        {
            var kind = streamKindOf(line);
            if (kind == "video" && line.indexOf("(attached pic)") >= 0)
                kind = "picture";
            if (section == "input")
                streams.push({ "kind": kind, "seconds": -1 });
            else if (section == "output")
                outputVideo = outputVideo || kind == "video";
        }
        else if (section == "input" && line.indexOf("Duration: ") == 0 && duration < 0)
        {
            var d = clockSeconds(line.substring(10, 21));
            duration = d > 0 ? d : 0;
        }
        else if (section == "input" && streams.length > 0 && line.indexOf("DURATION") == 0 && line.indexOf(":") > 0)
        {
            var t = clockSeconds(trimString(line.substring(line.indexOf(":") + 1, line.length)));
            if (t > 0)
                streams[streams.length - 1].seconds = t;
        }
    }
    if (output.indexOf("Estimating duration from bitrate") >= 0)
        duration = -1;

    var tagged = -1, untagged = false, outlasting = false, firstAudio = true;
    for (var k = 0; k < streams.length; k++)
    {
        var s = streams[k];
        var held = outputVideo ? s.kind == "video" || s.kind == "audio" : s.kind == "audio" && firstAudio;
        if (s.kind == "audio")
            firstAudio = false;
        if (held && s.seconds > 0)
            tagged = Math.max(tagged, s.seconds);
        else if (held)
            untagged = true;
        else if (s.kind == "subtitle" || (s.kind == "video" && ! outputVideo) || s.kind == "audio")
            outlasting = true;
    }
    var expected = untagged ? (outlasting ? -1 : duration) : tagged;
    return { "written": written, "expected": expected > 0 ? expected : -1 };
}

// The kind of a stream line as ffmpeg prints it ("Stream #0:1[0x2](eng): Audio: aac
// ..." is "audio"), "" when it names none.
function streamKindOf(line)
{
    var colon = line.indexOf(": ");
    if (colon < 0)
        return "";
    var rest = line.substring(colon + 2, line.length);
    var end = rest.indexOf(":");
    return toLowerCase(end > 0 ? rest.substring(0, end) : rest);
}

// The reason a failed tool gives: a full disk or a file-size limit in words, else
// its last error line.
function failureReason(output, outPath)
{
    if (output.indexOf("No space left on device") >= 0)
        return "no space left on device";
    if (output.indexOf("File too large") >= 0)
        return "file too large for the output folder";
    return "ffmpeg failed: " + lastErrorLine(output, outPath);
}

// The last line of a tool's output that reports an error, else its last line of text,
// with the output's path shortened to its name; short enough for a row.
function lastErrorLine(text, outPath)
{
    var lines = trimString("" + text).split("\n"), last = "";
    for (var i = lines.length - 1; i >= 0; i--)
    {
        var line = trimString(lines[i]);
        if (line == "" || line.indexOf("=") >= 0 || line == "Conversion failed!")
            continue;
        if (last == "")
            last = line;
        var lower = toLowerCase(line);
        if (lower.indexOf("error") >= 0 || lower.indexOf("invalid") >= 0)
        {
            last = line;
            break;
        }
    }
    if (last == "")
        return "no output";
    if (outPath != "")
        last = replaceInString(last, outPath, getPathInfo(outPath).filename);
    return last.length > 80 ? last.substring(0, 80) : last;
}
