
// --- Tool installer ---------------------------------------------------------------
// Finds the tool where the system's packages install it and lets recipes run it:
// the whitelist entry is added only with the user's consent (the system permission
// question). Nothing is downloaded: a missing tool is named with its package.

// The window sends the events of the permission question here; the answer alone counts.
function dialog_callback(event)
{
}

function findTool()
{
    for (var i = 0; i < preset.paths.length; i++)
        if (getPathInfo(preset.paths[i]).isfile)
            return preset.paths[i];
    return "";
}

function missingText()
{
    return preset.tool + " not found: install the Debian package \"" + preset.package + "\"";
}

function cuvantrel_install()
{
    var path = findTool();
    if (path == "")
    {
        setMainMessage(missingText());
        return;
    }
    if (setAllowedApps(preset.tool, path) == 1)
        setMainMessage(preset.tool + " at " + path + " may now be run by recipes");
    else
        setMainMessage(preset.tool + " was not added: permission refused.");
}

function cuvantrel_update()
{
    cuvantrel_install();
}

function cuvantrel_uninstall()
{
    if (removeAllowedApps(preset.tool) == 1)
        setMainMessage(preset.tool + " removed from the allowed tools");
    else
        setMainMessage(preset.tool + " was not removed: permission refused.");
}

function main()
{
    cuvantrel_install();
}

function onAbout()
{
    var path = findTool();
    setMainMessage(path == "" ? missingText() : preset.tool + " is at " + path);
}
