
// --- The run -----------------------------------------------------------------

function main()
{
    var files = collectFiles(isAudioName);
    if (files.length == 0)
    {
        setMainMessage("Drop audio files or folders on the list first.");
        return;
    }

    var target = targetLevel();
    var runFolder = makeRunFolder(preset.folder);
    var runName = getPathInfo(runFolder).filename;
    var report = [ preset.title + ": " + describeTarget(), "",
                   "source\tcopy\tsource LUFS\tcopy LUFS\tcopy true peak dBTP\tresult" ];

    fileCount = files.length;
    var written = 0, failed = 0, cancelled = false;
    var folderCounts = {};
    setProgress(0);

    for (var i = 0; i < files.length; i++)
    {
        var f = files[i];
        if (isCanceled())
        {
            cancelled = true;
            break;
        }

        fileNumber = i;
        setMainMessage("Normalising " + (i + 1) + " of " + files.length + " to " + level(target) + " LUFS");

        var ext = lowerExt(f.path);
        var outPath = outputPath(runFolder, f.relative, ext, outputExtension(ext));
        makeFolder(folderOf(outPath));

        var r = normaliseFile(f.path, outPath);
        removeTemps();

        var status;
        if (r.error != undefined)
        {
            status = r.error == "cancelled" ? "cancelled" : r.error;
            if (r.error == "cancelled")
                cancelled = true;
            else
                failed++;
            deleteFile(outPath);
            report.push(f.path + "\t\t\t\t\t" + status);
        }
        else
        {
            written++;
            // The copy's name is shown when it differs from the source's.
            var name = getPathInfo(outPath).filename;
            // Tags over the engine's cap (16 MB) are not read at all.
            var tagsNote = r.tags == "left out" ? "tags left out (over 16 MB)" : "";
            status = level(r.input) + " -> " + level(r.lufs) + " LUFS, " + level(r.peak) + " dBTP"
                     + (name != getPathInfo(f.path).filename ? ": " + name : "") + (tagsNote != "" ? "; " + tagsNote : "");
            report.push(f.path + "\t" + outPath.substring(runFolder.length + 1, outPath.length) + "\t" + level(r.input) + "\t"
                        + level(r.lufs) + "\t" + level(r.peak) + "\twritten" + (tagsNote != "" ? ", " + tagsNote : ""));
            echo("normalised " + f.path + " to " + outPath + " at " + level(r.lufs) + " LUFS, " + level(r.peak) + " dBTP");
        }

        if (! f.inFolder)
            setFileStatus(f.row.path, f.row.index, status);
        else
        {
            var key = f.row.path;
            if (folderCounts[key] == undefined)
                folderCounts[key] = { "written": 0, "failed": 0 };
            var counts = folderCounts[key];
            if (r.error == undefined)
                counts.written = counts.written + 1;
            else if (r.error != "cancelled")
                counts.failed = counts.failed + 1;
            setFileStatus(f.row.path, f.row.index, counts.written + " of " + f.row.count + " written"
                          + (counts.failed > 0 ? ", " + counts.failed + " failed (see the report)" : "")
                          + (r.error == "cancelled" ? ", cancelled" : ""));
        }

        if (cancelled)
            break;
    }

    // A run that wrote nothing leaves no folder: the rows say why.
    if (written > 0)
        writeFile(runFolder + "/normalisation-report.txt", report.join("\n") + "\n");
    else
        deleteFolder(runFolder);

    setProgress(100);
    setMainMessage(endMessage(written, failed, cancelled, runName));
}
