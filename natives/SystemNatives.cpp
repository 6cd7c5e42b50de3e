/*
 * Implements natives that hand files, folders and addresses to the desktop through SystemOpener,
 * hash regular files with SHA-256, and look up tools in the "allowed_apps" store section through
 * the app listeners. shellExecute resolves a registered name, or else an absolute path, to an
 * existing item. It starts an executable regular file with the script's remaining arguments and
 * opens anything else as a document.
 */
#include "natives/SystemNatives.h"
#include <juce_cryptography/juce_cryptography.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ListenerArray.h"
#include "core/platform/SystemOpener.h"
#include "natives/ToolRunner.h"
#include "core/PathUtils.h"

namespace
{
    // stat follows links, so a link to a regular file passes, while folders, devices and pipes do
    // not.
    bool isRegularFile (const juce::File& f)
    {
        struct stat info {};
        return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    bool isExecutableFile (const juce::File& f)
    {
        return isRegularFile (f) && ::access (f.getFullPathName().toRawUTF8(), X_OK) == 0;
    }

    // Gathers arguments from firstUserArgument up to NativeArgs::count inclusive, flattening one
    // level of arrays; for example, ["-a","-b"] followed by "x" gives -a, -b, x.
    juce::StringArray parameterTexts (const juce::var::NativeFunctionArgs& args, int firstUserArgument)
    {
        juce::StringArray texts;

        for (int k = firstUserArgument; k <= NativeArgs::count (args); ++k)
        {
            const auto v = NativeArgs::get (args, k);

            if (auto* array = v.getArray())
                for (auto& element : *array)
                    texts.add (element.toString());
            else
                texts.add (v.toString());
        }

        return texts;
    }
}

namespace SystemNatives
{
juce::var shellExecute (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    const auto name = NativeArgs::text (args, 1);

    juce::NamedValueSet apps;
    ListenerArray::call (helpers.appListeners, [&apps] (AppListener& l) { l.getStore ("allowed_apps", apps); });

    juce::String path;
    // If several entries share the name, the last one read wins.
    for (auto& app : apps)
        if (app.name.toString() == name)
            path = app.value.toString();

    const bool registered = path.isNotEmpty();

    // Only a name that is not registered is tried as an absolute path to an existing item.
    if (! registered && juce::File::isAbsolutePath (normalisePath (name))
         && juce::File (normalisePath (name)).exists())
        path = juce::File (normalisePath (name)).getFullPathName();

    path = normalisePath (path);
    // Unregistered relative names, and paths of items that do not exist, end here with false.
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
        return false;

    const juce::File target (path);
    auto& opener = SystemOpener::getInstance();

    // Running what the recipe names is this native's job (behind the system
    // permission question); it is started from an argument list, never a shell.
    if (isExecutableFile (target))
        return opener.start (target.getFullPathName(), parameterTexts (args, 2));

    return opener.openDocument (target.getFullPathName());
}

juce::var launchInDefaultBrowser (Helpers&, const juce::var::NativeFunctionArgs& args)
{
    // The text is parsed as a URL and rebuilt with its parameters; a text with an "@" but no
    // colon, such as a bare e-mail address, gets the mailto: scheme.
    auto address = juce::URL (NativeArgs::text (args, 1)).toString (true);

    if (address.containsChar ('@') && ! address.containsChar (':'))
        address = "mailto:" + address;

    return SystemOpener::getInstance().openDocument (address);
}

juce::var revealPath (Helpers&, const juce::var::NativeFunctionArgs& args)
{
    const auto path = NativeArgs::text (args, 1);

    // Relative paths and missing items are ignored, and the answer is true in every case.
    if (juce::File::isAbsolutePath (path))
    {
        const juce::File item (path);

        if (item.isDirectory())
            SystemOpener::getInstance().openDocument (item.getFullPathName());
        else if (item.exists())
            SystemOpener::getInstance().revealFile (item);
    }

    return true;
}

juce::var getFileSHA256 (Helpers&, const juce::var::NativeFunctionArgs& args)
{
    const auto path = normalisePath (NativeArgs::text (args, 1));

    // Only regular files: a device such as /dev/zero would never end.
    if (! juce::File::isAbsolutePath (path) || ! isRegularFile (juce::File (path)))
        return juce::String::repeatedString ("0", 64);

    return juce::SHA256 (juce::File (path)).toHexString();
}

juce::var checkDependencies (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    juce::StringArray names;
    // Splits on commas with no quote characters.
    names.addTokens (NativeArgs::text (args, 1), ",", "");

    for (auto& name : names)
    {
        juce::String path;
        // Each name is looked up on its own, and the first one left with an empty path is returned
        // at once.
        ListenerArray::call (helpers.appListeners, [&] (AppListener& l) { l.getStoreValue ("allowed_apps", name, path); });

        if (path.isEmpty())
            return name;
    }

    return false;
}
}
