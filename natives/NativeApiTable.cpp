#include "natives/NativeApiTable.h"
#include "natives/NativeDispatcher.h"
#include "engine/ToolRunner.h"
#include "natives/LevelNatives.h"
#include "natives/FileListNatives.h"
#include "natives/DownloadNatives.h"
#include "natives/StoreNatives.h"
#include "natives/SystemNatives.h"

namespace NativeApi
{
const std::vector<Entry>& table()
{
    static const std::vector<Entry> entries {
    { "levelFileAnalyse", 2, Fewer::falseValue, &LevelNatives::levelFileAnalyse },
    { "levelFileProcess", 3, Fewer::falseValue, &LevelNatives::levelFileProcess },
    { "echo", -1, Fewer::none, DispatcherNatives::echo },
    { "setProgress", -1, Fewer::none, DispatcherNatives::setProgress },
    { "quit", -1, Fewer::none, DispatcherNatives::quit },
    { "abort", -1, Fewer::none, DispatcherNatives::abort },
    { "sleepMs", -1, Fewer::none, DispatcherNatives::sleepMs },
    { "getCurrentEpoch", -1, Fewer::none, DispatcherNatives::getCurrentEpoch },
    { "epochToISO8601", -1, Fewer::none, DispatcherNatives::epochToISO8601 },
    { "ISO8601ToEpoch", -1, Fewer::none, nullptr },
    { "epochToFormatted", -1, Fewer::none, nullptr },
    { "findfile", 2, Fewer::falseValue, nullptr },
    { "unzipfile", 3, Fewer::notEnoughArgs, nullptr },
    { "getFileBytes", 1, Fewer::zero, nullptr },
    { "getPathInfo", 1, Fewer::zero, nullptr },
    { "readfile", 1, Fewer::emptyText, nullptr },
    { "writefile", 2, Fewer::falseValue, nullptr },
    { "appendfile", 2, Fewer::falseValue, nullptr },
    { "deletefile", 1, Fewer::falseValue, nullptr },
    { "readfilebase64", 1, Fewer::emptyText, nullptr },
    { "writefilebase64", 2, Fewer::falseValue, nullptr },
    { "bytesToDescription", 1, Fewer::emptyText, nullptr },
    { "toUpperCase", 1, Fewer::emptyText, nullptr },
    { "toLowerCase", 1, Fewer::emptyText, nullptr },
    { "addEscapeChars", 1, Fewer::emptyText, nullptr },
    { "copyfile", 2, Fewer::falseValue, nullptr },
    { "renamefile", 2, Fewer::falseValue, nullptr },
    { "fileExists", 1, Fewer::falseValue, nullptr },
    { "fileWritable", 1, Fewer::falseValue, nullptr },
    { "replaceRegEx", 3, Fewer::falseValue, nullptr },
    { "searchRegEx", 3, Fewer::falseValue, nullptr },
    { "getFirstMatchRegEx", 2, Fewer::falseValue, nullptr },
    { "matchesWildcardRegEx", 2, Fewer::falseValue, nullptr },
    { "makeFolder", 1, Fewer::falseValue, nullptr },
    { "deletefolder", 1, Fewer::falseValue, nullptr },
    { "stringToObject", 1, Fewer::falseValue, nullptr },
    { "objectToString", 1, Fewer::falseValue, nullptr },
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
    { "dialog", 1, Fewer::falseValue, nullptr },
    { "openFileDialog", 3, Fewer::falseValue, nullptr },
    { "saveFileDialog", 3, Fewer::falseValue, nullptr },
    { "openFolderDialog", 1, Fewer::falseValue, nullptr },
    { "openFilesFoldersDialog", 3, Fewer::falseValue, nullptr },
    { "getFiles", -1, Fewer::none, FileListNatives::getFiles },
    { "setFiles", 1, Fewer::falseValue, FileListNatives::setFiles },
    { "getItems", -1, Fewer::none, FileListNatives::getItems },
    { "setItems", 1, Fewer::falseValue, FileListNatives::setItems },
    { "removeProperty", 2, Fewer::falseValue, nullptr },
    { "mergeObject", 2, Fewer::falseValue, nullptr },
    { "GetObjectKeyIndex", 2, Fewer::falseValue, nullptr },
    { "getObjectKey", 2, Fewer::falseValue, nullptr },
    { "getObjectValue", 2, Fewer::falseValue, nullptr },
    { "setObjectKey", 3, Fewer::falseValue, nullptr },
    { "setObjectValue", 2, Fewer::falseValue, nullptr },
    { "getObjectSize", 1, Fewer::falseValue, nullptr },
    { "getFileSHA256", 1, Fewer::falseValue, SystemNatives::getFileSHA256 },
    { "toFixed", 2, Fewer::falseValue, nullptr },
    { "setMainMessage", 1, Fewer::falseValue, FileListNatives::setMainMessage },
    { "getFileProperty", 3, Fewer::falseValue, FileListNatives::getFileProperty },
    { "setFileProperty", 4, Fewer::falseValue, FileListNatives::setFileProperty },
    { "removeFileProperty", 3, Fewer::falseValue, FileListNatives::removeFileProperty },
    { "shellExecute", 1, Fewer::falseValue, SystemNatives::shellExecute },
    { "launchInDefaultBrowser", 1, Fewer::falseValue, SystemNatives::launchInDefaultBrowser },
    { "revealPath", 1, Fewer::falseValue, SystemNatives::revealPath },
    { "replaceInString", 3, Fewer::falseValue, nullptr },
    { "concatArray", 2, Fewer::falseValue, nullptr },
    { "copywithinArray", 2, Fewer::falseValue, nullptr },
    { "fillArray", 2, Fewer::falseValue, nullptr },
    { "lastindexofArray", 2, Fewer::minusOne, nullptr },
    { "reverseArray", 1, Fewer::falseValue, nullptr },
    { "sortArray", 1, Fewer::falseValue, nullptr },
    { "findSubStringBTF", 2, Fewer::falseValue, nullptr },
    { "findSubString", 2, Fewer::falseValue, nullptr },
    { "containsString", 2, Fewer::falseValue, nullptr },
    { "trimString", 1, Fewer::falseValue, nullptr },
    { "trimStartString", 1, Fewer::falseValue, nullptr },
    { "trimEndString", 1, Fewer::falseValue, nullptr },
    { "unquotedString", 1, Fewer::falseValue, nullptr },
    { "quotedString", 1, Fewer::falseValue, nullptr },
    { "isQuotedString", 1, Fewer::falseValue, nullptr },
    { "hashCodeOfString", 1, Fewer::falseValue, nullptr },
    { "equalsIgnoreCaseString", 2, Fewer::falseValue, nullptr },
    { "compareIgnoreCaseString", 2, Fewer::falseValue, nullptr },
    { "endsWithString", 2, Fewer::falseValue, nullptr },
    { "endsWithIgnoreCaseString", 2, Fewer::falseValue, nullptr },
    { "startsWithString", 2, Fewer::falseValue, nullptr },
    { "startsWithIgnoreCaseString", 2, Fewer::falseValue, nullptr },
    { "stringContainsNonWhitespaceChars", 1, Fewer::falseValue, nullptr },
    { "subString", 3, Fewer::falseValue, nullptr },
    { "dropLastCharsString", 2, Fewer::falseValue, nullptr },
    { "getLastCharFromString", 2, Fewer::falseValue, nullptr },
    { "paddedLeftString", 3, Fewer::falseValue, nullptr },
    { "paddedRightString", 3, Fewer::falseValue, nullptr },
    { "toHexString", 1, Fewer::falseValue, nullptr },
    { "getTimeDescription", 1, Fewer::falseValue, nullptr },
    { "getApproximateTimeDescription", 1, Fewer::falseValue, nullptr },
    { "getTimeComponents", 1, Fewer::falseValue, nullptr },
    { "checkDependencies", 1, Fewer::falseValue, SystemNatives::checkDependencies },
    { "getStringTokens", 1, Fewer::falseValue, nullptr },
    { "getFormDialog", 1, Fewer::falseValue, nullptr },
    { "isCanceled", -1, Fewer::none, DispatcherNatives::isCanceled },
    { "cmd", -1, Fewer::none, ToolRunner::cmdNative },
    };
    return entries;
}

const Entry* find (const juce::String& name)
{
    for (auto& e : table())
        if (name.equalsIgnoreCase (e.name))
            return &e;

    return nullptr;
}

juce::var fewerValue (Fewer fewer)
{
    switch (fewer)
    {
        case Fewer::falseValue:     return false;
        case Fewer::emptyText:      return juce::String();
        case Fewer::zero:           return 0;
        case Fewer::minusOne:       return -1;
        case Fewer::notEnoughArgs:  return "not enough args";
        case Fewer::none:           break;
    }
    return {};
}
}
