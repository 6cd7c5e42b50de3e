
// --- The user's own target ----------------------------------------------------

// Checks the form's answers; the result is "" or what is wrong, in words.
function configProblem(targetText, ceilingText)
{
    var target = parseFloat(trimString("" + targetText));
    var ceiling = parseFloat(trimString("" + ceilingText));
    if (! (target >= -70 && target <= -1))
        return "The target must be a number from -70 to -1 LUFS, for example -16.";
    if (! (ceiling >= -20 && ceiling <= 0))
        return "The ceiling must be a number from -20 to 0 dBTP, for example -1.";
    return "";
}

function onConfig()
{
    var targetText = level(targetLevel()), ceilingText = level(ceilingLevel());
    var keep = keepsLossyFormat();
    var problem = "";

    while (true)
    {
        // The form has labels of its own, so a message would not show: what is wrong, and
        // what is allowed, is a label at the top.
        var note = problem == "" ? "Target from -70 to -1 LUFS, ceiling from -20 to 0 dBTP."
                                 : "Not saved. " + problem;
        var answer = dialog("Loudness normalisation", "", "", {
            "note_label":    { "type": "label", "label": note, "bounds": { "x": 10, "y": 10, "w": 560, "h": 50 } },
            "target_label":  { "type": "label", "label": "Target loudness (LUFS)", "bounds": { "x": 10, "y": 70, "w": 220, "h": 30 } },
            "target":        { "type": "textedit", "text": targetText, "bounds": { "x": 240, "y": 70, "w": 120, "h": 30 } },
            "ceiling_label": { "type": "label", "label": "True-peak ceiling (dBTP)", "bounds": { "x": 10, "y": 110, "w": 220, "h": 30 } },
            "ceiling":       { "type": "textedit", "text": ceilingText, "bounds": { "x": 240, "y": 110, "w": 120, "h": 30 } },
            "keep_lossy":    { "type": "togglebox", "label": "Write MP3, Ogg, Opus and AAC sources in their own format (re-encoded) instead of 24-bit FLAC",
                               "toggle": keep, "bounds": { "x": 10, "y": 150, "w": 560, "h": 30 } },
            "ok":            { "type": "button", "label": "Save", "returns": 1, "is_okay": true, "bounds": { "x": 10, "y": 200, "w": 120, "h": 30 } },
            "cancel":        { "type": "button", "label": "Cancel", "returns": 0, "is_cancel": true, "bounds": { "x": 140, "y": 200, "w": 120, "h": 30 } }
        });

        if (typeof answer != "object" || answer.returns != 1)
            return;

        targetText = "" + answer.target;
        ceilingText = "" + answer.ceiling;
        keep = answer.keep_lossy == true || answer.keep_lossy == 1;
        problem = configProblem(targetText, ceilingText);
        if (problem == "")
            break;
    }

    setGlobalVar("loudness_target_lufs", toFixed(parseFloat(trimString(targetText)), 1));
    setGlobalVar("loudness_ceiling_dbtp", toFixed(parseFloat(trimString(ceilingText)), 1));
    setGlobalVar("loudness_keep_lossy_format", keep ? "1" : "0");
    setMainMessage("Saved: " + toFixed(parseFloat(trimString(targetText)), 1) + " LUFS, ceiling "
                   + toFixed(parseFloat(trimString(ceilingText)), 1) + " dBTP");
}
