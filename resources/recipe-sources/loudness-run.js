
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
            var notes = copyNotes(r);
            status = level(r.input) + " -> " + level(r.lufs) + " LUFS, " + level(r.peak) + " dBTP"
                     + (name != getPathInfo(f.path).filename ? ": " + name : "") + (notes.length > 0 ? "; " + notes.join("; ") : "");
            report.push(f.path + "\t" + outPath.substring(runFolder.length + 1, outPath.length) + "\t" + level(r.input) + "\t"
                        + level(r.lufs) + "\t" + level(r.peak) + "\twritten" + (notes.length > 0 ? "; " + notes.join("; ") : ""));
            echo("normalised " + f.path + " to " + outPath + " at " + level(r.lufs) + " LUFS, " + level(r.peak) + " dBTP");
        }

        if (f.inFolder)
            showFolderResult(f, r.error);
        else
            setFileStatus(f.row.path, f.row.index, status);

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
