/*
 * Builds the table of script natives once, on first use: each entry pairs a name with an argument
 * count, a Fewer choice and the function that runs it, and three name lists then set the gated,
 * waits and wholeFiles flags. A case-blind hash index over the names lets find look a name up by
 * probing a few slots instead of scanning the whole list. Names that hold a byte outside ASCII
 * skip the index and are compared one by one with equalsIgnoreCase. The entries and their index
 * live together in one function-local static, so both are built once and never change afterwards.
 * fewerValue turns an entry's Fewer choice into the value it stands for.
 */
#include "natives/NativeApiTable.h"
#include <cstring>
#include "natives/NativeDispatcher.h"
#include "natives/ToolRunner.h"
#include "natives/LevelNatives.h"
#include "natives/FileListNatives.h"
#include "natives/DialogNatives.h"
#include "natives/DownloadNatives.h"
#include "natives/StoreNatives.h"
#include "natives/SystemNatives.h"

#include "natives/FileNatives.h"
#include "natives/ObjectNatives.h"
#include "natives/RegexNatives.h"
#include "natives/StringNatives.h"
#include "natives/TimeNatives.h"

namespace NativeApi
{
namespace
{
// Entries are kept in the order written here, and table() returns them in that order. Names are
// looked up ignoring case, so if two names differed only in case, find would return the one
// written first, since it takes the earlier probe slot.
std::vector<Entry> makeEntries()
{
    // Most entries answer false through Fewer::falseValue. Entries with -1 use Fewer::none and are
    // given no fallback value. unzipfile is the one entry that answers with an error text.
    std::vector<Entry> entries {
    { "levelFileAnalyse", 2, Fewer::falseValue, &LevelNatives::levelFileAnalyse },
    { "levelFileProcess", 3, Fewer::falseValue, &LevelNatives::levelFileProcess },
    { "echo", -1, Fewer::none, DispatcherNatives::echo },
    { "setProgress", -1, Fewer::none, DispatcherNatives::setProgress },
    { "quit", -1, Fewer::none, DispatcherNatives::quit },
    { "abort", -1, Fewer::none, DispatcherNatives::abort },
    { "sleepMs", -1, Fewer::none, DispatcherNatives::sleepMs },
    { "getCurrentEpoch", -1, Fewer::none, DispatcherNatives::getCurrentEpoch },
    { "epochToISO8601", -1, Fewer::none, DispatcherNatives::epochToISO8601 },
    { "ISO8601ToEpoch", -1, Fewer::none, TimeNatives::iso8601ToEpoch },
    { "epochToFormatted", -1, Fewer::none, TimeNatives::epochToFormatted },
    { "findfile", 2, Fewer::falseValue, FileNatives::findFile },
    { "unzipfile", 3, Fewer::notEnoughArgs, FileNatives::unzipFile },
    { "getFileBytes", 1, Fewer::zero, FileNatives::getFileBytes },
    { "getPathInfo", 1, Fewer::zero, FileNatives::getPathInfo },
    { "readfile", 1, Fewer::emptyText, FileNatives::readFile },
    { "writefile", 2, Fewer::falseValue, FileNatives::writeFile },
    { "appendfile", 2, Fewer::falseValue, FileNatives::appendFile },
    { "deletefile", 1, Fewer::falseValue, FileNatives::deleteFile },
    { "readfilebase64", 1, Fewer::emptyText, FileNatives::readFileBase64 },
    { "writefilebase64", 2, Fewer::falseValue, FileNatives::writeFileBase64 },
    { "bytesToDescription", 1, Fewer::emptyText, FileNatives::bytesToDescription },
    { "toUpperCase", 1, Fewer::emptyText, StringNatives::toUpperCase },
    { "toLowerCase", 1, Fewer::emptyText, StringNatives::toLowerCase },
    { "addEscapeChars", 1, Fewer::emptyText, StringNatives::addEscapeChars },
    { "copyfile", 2, Fewer::falseValue, FileNatives::copyFile },
    { "renamefile", 2, Fewer::falseValue, FileNatives::renameFile },
    { "fileExists", 1, Fewer::falseValue, FileNatives::fileExists },
    { "fileWritable", 1, Fewer::falseValue, FileNatives::fileWritable },
    { "replaceRegEx", 3, Fewer::falseValue, RegexNatives::replaceRegEx },
    { "searchRegEx", 3, Fewer::falseValue, RegexNatives::searchRegEx },
    { "getFirstMatchRegEx", 2, Fewer::falseValue, RegexNatives::getFirstMatchRegEx },
    { "matchesWildcardRegEx", 2, Fewer::falseValue, RegexNatives::matchesWildcardRegEx },
    { "makeFolder", 1, Fewer::falseValue, FileNatives::makeFolder },
    { "deletefolder", 1, Fewer::falseValue, FileNatives::deleteFolder },
    { "stringToObject", 1, Fewer::falseValue, ObjectNatives::stringToObject },
    { "objectToString", 1, Fewer::falseValue, ObjectNatives::objectToString },
    { "openUrl", 1, Fewer::falseValue, DownloadNatives::openUrl },
    { "downloadFile", 2, Fewer::falseValue, DownloadNatives::downloadFile },
    { "getGlobalVar", 1, Fewer::falseValue, StoreNatives::getGlobalVar },
    { "setGlobalVar", 2, Fewer::falseValue, StoreNatives::setGlobalVar },
    { "removeGlobalVar", 1, Fewer::falseValue, StoreNatives::removeGlobalVar },
    { "getAllowedApps", 1, Fewer::falseValue, StoreNatives::getAllowedApps },
    { "setAllowedApps", 2, Fewer::falseValue, StoreNatives::setAllowedApps },
    { "removeAllowedApps", 1, Fewer::falseValue, StoreNatives::removeAllowedApps },
    { "getAllowedFolders", 1, Fewer::falseValue, StoreNatives::getAllowedFolders },
    { "setAllowedFolders", 2, Fewer::falseValue, StoreNatives::setAllowedFolders },
    { "removeAllowedFolders", 1, Fewer::falseValue, StoreNatives::removeAllowedFolders },
    { "dialog", 1, Fewer::falseValue, DialogNatives::dialog },
    { "openFileDialog", 3, Fewer::falseValue, DialogNatives::openFileDialog },
    { "saveFileDialog", 3, Fewer::falseValue, DialogNatives::saveFileDialog },
    { "openFolderDialog", 1, Fewer::falseValue, DialogNatives::openFolderDialog },
    { "openFilesFoldersDialog", 3, Fewer::falseValue, DialogNatives::openFilesFoldersDialog },
    { "getFiles", -1, Fewer::none, FileListNatives::getFiles },
    { "setFiles", 1, Fewer::falseValue, FileListNatives::setFiles },
    { "getItems", -1, Fewer::none, FileListNatives::getItems },
    { "setItems", 1, Fewer::falseValue, FileListNatives::setItems },
    { "removeProperty", 2, Fewer::falseValue, ObjectNatives::removeProperty },
    { "mergeObject", 2, Fewer::falseValue, ObjectNatives::mergeObject },
    { "GetObjectKeyIndex", 2, Fewer::falseValue, ObjectNatives::getObjectKeyIndex },
    { "getObjectKey", 2, Fewer::falseValue, ObjectNatives::getObjectKey },
    { "getObjectValue", 2, Fewer::falseValue, ObjectNatives::getObjectValue },
    { "setObjectKey", 3, Fewer::falseValue, ObjectNatives::setObjectKey },
    { "setObjectValue", 2, Fewer::falseValue, ObjectNatives::setObjectValue },
    { "getObjectSize", 1, Fewer::falseValue, ObjectNatives::getObjectSize },
    { "getFileSHA256", 1, Fewer::falseValue, SystemNatives::getFileSHA256 },
    { "toFixed", 2, Fewer::falseValue, ObjectNatives::toFixed },
    { "setMainMessage", 1, Fewer::falseValue, FileListNatives::setMainMessage },
    { "getFileProperty", 3, Fewer::falseValue, FileListNatives::getFileProperty },
    { "setFileProperty", 4, Fewer::falseValue, FileListNatives::setFileProperty },
    { "removeFileProperty", 3, Fewer::falseValue, FileListNatives::removeFileProperty },
    { "shellExecute", 1, Fewer::falseValue, SystemNatives::shellExecute },
    { "launchInDefaultBrowser", 1, Fewer::falseValue, SystemNatives::launchInDefaultBrowser },
    { "revealPath", 1, Fewer::falseValue, SystemNatives::revealPath },
    { "replaceInString", 3, Fewer::falseValue, StringNatives::replaceInString },
    { "concatArray", 2, Fewer::falseValue, ObjectNatives::concatArray },
    { "copywithinArray", 2, Fewer::falseValue, ObjectNatives::copywithinArray },
    { "fillArray", 2, Fewer::falseValue, ObjectNatives::fillArray },
    { "lastindexofArray", 2, Fewer::minusOne, ObjectNatives::lastindexofArray },
    { "reverseArray", 1, Fewer::falseValue, ObjectNatives::reverseArray },
    { "sortArray", 1, Fewer::falseValue, ObjectNatives::sortArray },
    { "findSubStringBTF", 2, Fewer::falseValue, StringNatives::findSubStringBTF },
    { "findSubString", 2, Fewer::falseValue, StringNatives::findSubString },
    { "containsString", 2, Fewer::falseValue, StringNatives::containsString },
    { "trimString", 1, Fewer::falseValue, StringNatives::trimString },
    { "trimStartString", 1, Fewer::falseValue, StringNatives::trimStartString },
    { "trimEndString", 1, Fewer::falseValue, StringNatives::trimEndString },
    { "unquotedString", 1, Fewer::falseValue, StringNatives::unquotedString },
    { "quotedString", 1, Fewer::falseValue, StringNatives::quotedString },
    { "isQuotedString", 1, Fewer::falseValue, StringNatives::isQuotedString },
    { "hashCodeOfString", 1, Fewer::falseValue, StringNatives::hashCodeOfString },
    { "equalsIgnoreCaseString", 2, Fewer::falseValue, StringNatives::equalsIgnoreCaseString },
    { "compareIgnoreCaseString", 2, Fewer::falseValue, StringNatives::compareIgnoreCaseString },
    { "endsWithString", 2, Fewer::falseValue, StringNatives::endsWithString },
    { "endsWithIgnoreCaseString", 2, Fewer::falseValue, StringNatives::endsWithIgnoreCaseString },
    { "startsWithString", 2, Fewer::falseValue, StringNatives::startsWithString },
    { "startsWithIgnoreCaseString", 2, Fewer::falseValue, StringNatives::startsWithIgnoreCaseString },
    { "stringContainsNonWhitespaceChars", 1, Fewer::falseValue, StringNatives::stringContainsNonWhitespaceChars },
    { "subString", 3, Fewer::falseValue, StringNatives::subString },
    { "dropLastCharsString", 2, Fewer::falseValue, StringNatives::dropLastCharsString },
    { "getLastCharFromString", 2, Fewer::falseValue, StringNatives::getLastCharFromString },
    { "paddedLeftString", 3, Fewer::falseValue, StringNatives::paddedLeftString },
    { "paddedRightString", 3, Fewer::falseValue, StringNatives::paddedRightString },
    { "toHexString", 1, Fewer::falseValue, StringNatives::toHexString },
    { "getTimeDescription", 1, Fewer::falseValue, TimeNatives::getTimeDescription },
    { "getApproximateTimeDescription", 1, Fewer::falseValue, TimeNatives::getApproximateTimeDescription },
    { "getTimeComponents", 1, Fewer::falseValue, TimeNatives::getTimeComponents },
    { "checkDependencies", 1, Fewer::falseValue, SystemNatives::checkDependencies },
    { "getStringTokens", 1, Fewer::falseValue, StringNatives::getStringTokens },
    { "getFormDialog", 1, Fewer::falseValue, DialogNatives::getFormDialog },
    { "cmdExitCode", -1, Fewer::none, ToolRunner::cmdExitCodeNative },
    { "isCanceled", -1, Fewer::none, DispatcherNatives::isCanceled },
    { "cmd", -1, Fewer::none, ToolRunner::cmdNative },
    };

    // The natives that ask before they run (their questions: ScriptPermissions).
    for (auto* gated : { "cmd", "shellExecute", "setAllowedApps", "removeAllowedApps", "downloadFile", "unzipfile",
                         "deletefile", "copyfile", "renamefile", "deletefolder", "makeFolder", "setGlobalVar",
                         "removeGlobalVar", "setAllowedFolders", "removeAllowedFolders", "launchInDefaultBrowser" })
        for (auto& e : entries)
            if (juce::String (e.name) == gated)
                e.gated = true;

    // The natives that can keep their caller waiting for seconds or for the user;
    // refused in script code that runs on the message thread.
    for (auto* waiting : { "cmd", "sleepMs", "openUrl", "downloadFile", "levelFileAnalyse", "levelFileProcess",
                           "openFileDialog", "saveFileDialog", "openFolderDialog", "openFilesFoldersDialog" })
        for (auto& e : entries)
            if (juce::String (e.name) == waiting)
                e.waits = true;

    // The natives whose work grows with the size of files and folders, without a
    // stop test inside; refused there too.
    for (auto* wholeFile : { "unzipfile", "copyfile", "renamefile", "deletefolder", "getFileSHA256",
                             "readfile", "readfilebase64" })
        for (auto& e : entries)
            if (juce::String (e.name) == wholeFile)
                e.wholeFiles = true;

    // The three flag lists compare names exactly, case included, unlike find. A listed name with
    // no entry of that exact spelling marks nothing. A native can sit in more than one list; cmd,
    // for example, is both gated and waits.
    return entries;
}

// Only 'A' to 'Z' are folded, so 'Q' (0x51) becomes 'q' (0x71). Every other byte, including any of
// 0x80 or above, passes through unchanged. Insertion, lookup and comparison all fold through this
// one function, so they always agree.
constexpr unsigned char lowerAscii (unsigned char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? (unsigned char) (c + ('a' - 'A')) : c;
}

// An open-addressed hash of the lower-cased names; a slot holds an entry's
// position in the table plus one (0: empty).
class NameIndex
{
public:
    // The index uses linear probing over 256 slots. Each slot stores an entry's position plus one,
    // so a slot of 0 means empty.
    explicit NameIndex (const std::vector<Entry>& entries)
    {
        // Keeping at most half the slots full means every probe chain ends at an empty slot, which
        // is how find stops on a name it does not hold. This is checked only in debug builds.
        jassert (entries.size() * 2 <= numSlots);

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto length = std::strlen (entries[i].name);
            // numSlots is a power of two, so the mask keeps the hash's low byte: a hash of
            // 0x1234ABCD starts at slot 0xCD (205).
            auto slot = hash (entries[i].name, length) & (numSlots - 1);

            // On a collision the next slot is tried, wrapping from 255 back to 0.
            while (slots[slot] != 0)
                slot = (slot + 1) & (numSlots - 1);

            slots[slot] = (unsigned short) (i + 1);
            // lengths is indexed by entry position, not by slot, so find can reject a candidate on
            // its length before comparing any characters.
            lengths[i] = length;
        }
    }

    // Returns false when the name holds a byte outside ASCII (the caller then
    // compares it the slow way); otherwise true, with found set or null.
    bool find (const std::vector<Entry>& entries, const char* name, const Entry*& found) const noexcept
    {
        // The hash is computed during the same pass that looks for non-ASCII bytes, using the same
        // xor-then-multiply steps as hash(). This keeps the starting slot identical to the one
        // used when the name was inserted.
        size_t length = 0;
        juce::uint32 h = offsetBasis;

        for (; name[length] != 0; ++length)
        {
            const auto c = (unsigned char) name[length];
            // This returns before found is written, so the caller's pointer keeps whatever value
            // it had.
            if (c >= 0x80)
                return false;
            h = (h ^ lowerAscii (c)) * prime;
        }

        found = nullptr;

        // The probe starts from the same slot as insertion did and walks until it reaches an empty
        // slot.
        for (auto slot = h & (numSlots - 1); slots[slot] != 0; slot = (slot + 1) & (numSlots - 1))
        {
            const auto i = (size_t) slots[slot] - 1;

            if (lengths[i] == length && equalAsciiIgnoringCase (entries[i].name, name, length))
            {
                found = &entries[i];
                break;
            }
        }

        // Returns true even when nothing matched. Every table name is plain ASCII and is indexed,
        // so an ASCII name missing from the index is missing from the table too, and the caller
        // need not scan.
        return true;
    }

private:
    static constexpr juce::uint32 numSlots = 256, offsetBasis = 2166136261u, prime = 16777619u;

    // Each byte is lower-cased before it is mixed in, so "readfile" and "ReadFile" give the same
    // hash and the same starting slot.
    static juce::uint32 hash (const char* text, size_t length) noexcept
    {
        juce::uint32 h = offsetBasis;
        for (size_t i = 0; i < length; ++i)
            h = (h ^ lowerAscii ((unsigned char) text[i])) * prime;
        return h;
    }

    // The caller has already matched the lengths, so only length bytes are compared and no
    // terminator is read.
    static bool equalAsciiIgnoringCase (const char* a, const char* b, size_t length) noexcept
    {
        for (size_t i = 0; i < length; ++i)
            if (lowerAscii ((unsigned char) a[i]) != lowerAscii ((unsigned char) b[i]))
                return false;
        return true;
    }

    unsigned short slots[numSlots] {};
    // Sized to numSlots although only one element per entry is used; the assertion keeps the entry
    // count within that bound.
    size_t lengths[numSlots] {};
};

// entries is declared before index, so it is built first; the index constructor reads it. Pointers
// that find returns point into this vector, which is never changed after construction.
struct Table
{
    std::vector<Entry> entries = makeEntries();
    NameIndex index { entries };
};

// A function-local static is initialised once, on the first call, and C++11 makes that safe when
// threads race on it. It lasts until program exit, so table references and found pointers never
// dangle.
const Table& theTable()
{
    static const Table t;
    return t;
}
}

const std::vector<Entry>& table()
{
    return theTable().entries;
}

// For example, "ReadFile" hashes the same as "readfile" and so finds that entry through the index.
// Returns null for a name no entry has.
const Entry* find (const juce::String& name)
{
    const auto& t = theTable();
    const Entry* found = nullptr;

    // toRawUTF8 turns any non-ASCII character into bytes of 0x80 or above. The index then refuses
    // the name and the loop below compares it instead.
    if (t.index.find (t.entries, name.toRawUTF8(), found))
        return found;

    // equalsIgnoreCase compares whole characters rather than ASCII bytes, so this slower path also
    // covers non-ASCII names.
    for (auto& e : t.entries)
        if (name.equalsIgnoreCase (e.name))
            return &e;

    return nullptr;
}

// Gives the value that an entry's Fewer choice stands for.
juce::var fewerValue (Fewer fewer)
{
    switch (fewer)
    {
        case Fewer::falseValue:     return false;
        case Fewer::emptyText:      return juce::String();
        case Fewer::zero:           return 0;
        case Fewer::minusOne:       return -1;
        // The only choice that answers with text describing the failure rather than a neutral
        // value.
        case Fewer::notEnoughArgs:  return "not enough args";
        case Fewer::none:           break;
    }
    // Fewer::none, and any value outside the enum, gives a void var.
    return {};
}
}
