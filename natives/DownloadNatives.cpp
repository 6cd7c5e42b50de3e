#include "natives/DownloadNatives.h"
#include "natives/ControlFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "core/ListenerArray.h"
#include "core/platform/NetworkStatus.h"
#include "core/PathUtils.h"

namespace
{
    bool isSuccess (int status)     { return status >= 200 && status <= 299; }

    // Moves the finished download into place, never over anything that is there.
    bool moveIntoPlace (const juce::File& temp, const juce::File& target)
    {
        const auto from = temp.getFullPathName().toStdString();
        const auto to = target.getFullPathName().toStdString();

        if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;

        if (errno != EINVAL && errno != ENOSYS)
            return false;

        // A file system without that rename: a hard link also refuses an existing name.
        if (::link (from.c_str(), to.c_str()) == 0)
            return true;

        if (errno == EEXIST)
            return false;

        return ! target.exists() && ::rename (from.c_str(), to.c_str()) == 0;
    }

    juce::String bodyText (const juce::var::NativeFunctionArgs& args, int k)
    {
        const auto body = NativeArgs::text (args, k);
        return body == "undefined" ? juce::String() : body;
    }
}

namespace DownloadNatives
{
juce::var openUrl (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    if (! helpers.online)
        return false;

    juce::URL url (NativeArgs::text (args, 1));
    const auto body = bodyText (args, 2);

    if (body.isNotEmpty())
        url = url.withPOSTData (body);

    int status = 0;
    const auto text = NetworkStatus::readUrlAsText (url, body.isNotEmpty(), &status);
    return isSuccess (status) ? text : juce::String();
}

juce::var downloadFile (Helpers& helpers, const juce::var::NativeFunctionArgs& args)
{
    return helpers.DownloadFile (args);
}
}

juce::var Helpers::DownloadFile (const juce::var::NativeFunctionArgs& args)
{
    if (! online)
        return false;

    // A relative path would land wherever the program happens to run.
    const auto path = normalisePath (NativeArgs::text (args, 1));
    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File target (path);
    const auto folder = target.getParentDirectory();
    folder.createDirectory();

    if ((target.exists() && ! target.isDirectory()) || ! folder.isDirectory() || isProtectedControlFile (target, *this))
        return false;

    juce::URL url (NativeArgs::text (args, 2));
    const auto body = bodyText (args, 3);
    if (body.isNotEmpty())
        url = url.withPOSTData (body);

    int status = 0;
    auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                       .withProgressCallback ([] (int, int) { return true; })
                       .withConnectionTimeoutMs (10000)
                       .withNumRedirectsToFollow (10)
                       .withStatusCode (&status);

    auto stream = url.createInputStream (options);
    if (stream == nullptr || ! isSuccess (status))
        return false;

    if (target.isDirectory())
        return 0;

    juce::TemporaryFile temp (target);
    const auto expected = stream->getTotalLength();
    juce::int64 received = 0;

    {
        juce::FileOutputStream out (temp.getFile(), 8192);
        if (! out.openedOk())
            return 0;

        juce::HeapBlock<char> chunk (65536);

        for (;;)
        {
            if (exitRequested())
                return false;

            const int n = stream->read (chunk.get(), 65536);
            if (n <= 0)
                break;

            if (! out.write (chunk.get(), (size_t) n))
                return 0;

            received += n;
        }

        out.flush();
        if (out.getStatus().failed())
            return 0;
    }

    // An answer that ends before its announced length was cut off.
    if (expected >= 0 && received != expected)
        return false;

    if (! moveIntoPlace (temp.getFile(), target))
        return false;

    return received;
}
