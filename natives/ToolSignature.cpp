/*
 * Builds a tool's fingerprint from one raw read of the file's start plus a stat call, and converts
 * the path-to-fingerprint map to and from table text. writeTable gets its text from tableText, and
 * parseTable reads that text back. The map is keyed by path, so each path gets one line, in the
 * hash map's order.
 */
#include "natives/ToolSignature.h"
#include <juce_cryptography/juce_cryptography.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ToolSignature
{
const char* const tableFileName = "cmd_hashes.table";

juce::String of (const juce::File& tool)
{
    const auto path = tool.getFullPathName().toStdString();
    juce::String digest;

    // O_CLOEXEC keeps this descriptor out of any process started by exec while it is open.
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        char head[2048];
        const auto n = ::read (fd, head, sizeof (head));
        // If read fails it returns -1, which is mapped to 0 here, so no bytes are hashed.
        digest = juce::MD5 (head, n > 0 ? (size_t) n : 0).toHexString();
        ::close (fd);
    }

    // JUCE reads modification times to the second on Linux; the fingerprint
    // needs the milliseconds.
    juce::int64 millis = 0, size = 0;
    struct stat info {};
    if (::stat (path.c_str(), &info) == 0)
    {
        // For example, tv_sec 1700000000 and tv_nsec 123456789 give 1700000000123; the nanoseconds
        // are truncated.
        millis = (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
        size = (juce::int64) info.st_size;
    }

    return digest + ":" + juce::String (millis) + ":" + juce::String (size);
}

void parseTable (const juce::String& text, juce::HashMap<juce::String, juce::String>& fingerprints)
{
    juce::StringArray lines;
    lines.addTokens (text.replace ("\r\n", "\n"), "\r\n", {});

    for (auto& line : lines)
    {
        // Splitting at the first comma keeps commas in the path, so "h:5:9,/opt/a,b/tool" gives
        // the path "/opt/a,b/tool".
        const int comma = line.indexOfChar (',');
        if (comma < 0)
            continue;

        const auto signature = line.substring (0, comma);
        const auto path = line.substring (comma + 1);

        if (signature.isNotEmpty() && path.isNotEmpty())
            fingerprints.set (path, signature);
    }
}

juce::String tableText (const juce::HashMap<juce::String, juce::String>& fingerprints)
{
    juce::String text;

    for (auto it = fingerprints.begin(); it != fingerprints.end(); ++it)
    {
        const auto path = it.getKey();
        const auto signature = it.getValue();

        if (path.isNotEmpty() && signature.isNotEmpty() && ! path.containsAnyOf ("\r\n"))
            text << signature << "," << path << "\r\n";
    }

    return text;
}

bool writeTable (const juce::File& tableFile, const juce::HashMap<juce::String, juce::String>& fingerprints)
{
    const auto text = tableText (fingerprints);
    juce::TemporaryFile temp (tableFile);

    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (! out.openedOk())
            return false;

        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // The table is only replaced here, so an early false leaves the old file as it was.
    return temp.overwriteTargetFileWithTemporary();
}
}
