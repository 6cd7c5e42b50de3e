#include "natives/DownloadNatives.h"

#include <optional>

#include "natives/ControlFiles.h"

#include "core/ListenerArray.h"
#include "core/platform/NetworkStatus.h"
#include "core/platform/StreamWatch.h"
#include "core/PathUtils.h"

namespace
{
    bool isSuccess (int status)     { return status >= 200 && status <= 299; }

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

    // Any answer's body, an error page too: a web API explains its refusals there.
    return NetworkStatus::readUrlAsText (url, body.isNotEmpty(), nullptr, [&helpers] { return helpers.exitRequested(); });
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

    // Written beside the target in the folder checked now, whatever is swapped
    // in along the path during the download, and given its name only when
    // complete and when nothing carries the name yet.
    GuardedFolder place (target, *this);

    juce::URL url (NativeArgs::text (args, 2));
    const auto body = bodyText (args, 3);
    if (body.isNotEmpty())
        url = url.withPOSTData (body);

    // Always a POST. The watch cancels the stream as soon as the job stops
    // (Cancel, quitting), also inside a connect or a read that waits for a
    // slow server.
    juce::WebInputStream stream (url, true);
    stream.withConnectionTimeout (10000).withNumRedirectsToFollow (10);
    std::optional<StreamWatch> watch (std::in_place, stream, StreamWatch::noDeadline, [this] { return exitRequested(); });

    if (! stream.connect (nullptr) || stream.isError() || ! isSuccess (stream.getStatusCode()))
        return false;

    if (target.isDirectory())
        return 0;

    const auto expected = stream.getTotalLength();
    juce::int64 received = 0;
    juce::var failure;
    bool complete = false;

    const bool placed = place.place ([&] (juce::OutputStream& out)
    {
        juce::HeapBlock<char> chunk (65536);

        for (;;)
        {
            const int n = stream.read (chunk.get(), 65536);
            if (n <= 0 || watch->stopped())
                break;

            if (! out.write (chunk.get(), (size_t) n))
                return (failure = 0), false;

            received += n;
        }

        // The stream's state is read once nothing can cancel it any more.
        const bool stopped = watch->stopped();
        watch.reset();

        // An answer that ends before its announced length, or a chunked one
        // without its last chunk (an error of the stream), was cut off.
        if (stopped || stream.isError() || (expected >= 0 && received != expected))
            return (failure = false), false;

        return complete = true;
    });

    // Without a reason from the writer: the file could not be made (0), or a
    // finished download found its name taken meanwhile (false).
    if (! placed)
        return ! failure.isVoid() ? failure : (complete ? juce::var (false) : juce::var (0));

    return received;
}
