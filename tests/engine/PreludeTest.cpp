/*
 * Checks the script prelude: the JavaScript wrappers a recipe can call, the permission questions
 * some of them ask, and how a run is assembled from a recipe and its stores. The wrappers table
 * lists each wrapper with the native name and arguments it must pass to the dispatcher and the
 * result it must return. For gated wrappers it also gives the exact question. Helpers turn a row
 * into a script call whose arguments are numbered markers, and into the argument list that a
 * Recorder, hooked into the job's native dispatch, should capture. The assembly tests cover
 * function-name scanning, the globals a run sees, rejection of store texts that are not objects,
 * and the tool fingerprint table.
 */
#include <gtest/gtest.h>
#include "natives/NativeApiTable.h"
#include "tests/support/ScriptJobRunner.h"

namespace
{
    using Answer = RecordingAppListener::Answer;

    // How a wrapper's value relates to the dispatcher's answer, as expectedResult maps it: native
    // returns that answer, oneOrZero returns 1 after an okay, and dropped and none both leave the
    // result undefined.
    enum class Result { native, dropped, oneOrZero, none };
    // Which permission question a wrapper asks first; debug and system differ in the form's header
    // and in the line echoed to the log.
    enum class Gate { none, debug, system };
    // What a gated wrapper returns when its question is cancelled: undefined or the number 0.
    enum class Refusal { undef, zero };

    // One prelude wrapper as the tests call and check it; params is both the number of marker
    // arguments passed in and the number of markers expected back.
    struct Wrapper
    {
        // The script-visible name, used to build the call in callText.
        const char* name;
        int params;
        const char* native;         // the name the wrapper hands to api.call
        const char* propertyKey;    // the key the file-property wrappers add after path and index
        Result result;
        Gate gate;
        const char* cmdname;        // the question's second header line; null: the recipe's title
        const char* question;       // {k}: marker k, {kd}: marker k with its backslashes doubled
        Refusal refusal;
    };

    // Every wrapper of the prelude, in its order, with what it must hand to the
    // dispatcher and the question it must have answered first.
    const Wrapper wrappers[] = {
        { "echo", 1, "echo", nullptr, Result::dropped, Gate::none, nullptr, nullptr, Refusal::undef },
        { "setProgress", 1, "setProgress", nullptr, Result::dropped, Gate::none, nullptr, nullptr, Refusal::undef },
        { "setMainMessage", 1, "setMainMessage", nullptr, Result::dropped, Gate::none, nullptr, nullptr, Refusal::undef },
        { "cmd", 2, "cmd", nullptr, Result::native, Gate::system, "cmd", "Do you want to run : {1} ?", Refusal::undef },
        { "cmdExitCode", 0, "cmdExitCode", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "shellExecute", 2, "shellExecute", nullptr, Result::native, Gate::system, "Shell execute", "Do you want to run : {1d} ?", Refusal::undef },
        { "isCanceled", 0, "isCanceled", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "abort", 1, "abort", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "quit", 1, "quit", nullptr, Result::dropped, Gate::none, nullptr, nullptr, Refusal::undef },
        { "sleepMs", 1, "sleepMs", nullptr, Result::dropped, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getCurrentEpoch", 0, "getCurrentEpoch", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "epochToISO8601", 1, "epochToISO8601", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "ISO8601ToEpoch", 1, "ISO8601ToEpoch", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "epochToFormatted", 2, "epochToFormatted", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "levelFileAnalyse", 2, "levelFileAnalyse", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "levelFileProcess", 3, "levelFileProcess", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "openUrl", 2, "openUrl", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "downloadFile", 3, "downloadFile", nullptr, Result::native, Gate::debug, nullptr, "Do you want to download\n{2}\nsaved to\n{1d} ?", Refusal::zero },
        { "unzipFile", 3, "unzipFile", nullptr, Result::native, Gate::debug, nullptr, "Do you want to unzip\n{1d}\nto {2d} ?", Refusal::zero },
        { "bytesToDescription", 1, "bytesToDescription", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "toUpperCase", 1, "toUpperCase", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "toLowerCase", 1, "toLowerCase", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "findFile", 2, "findfile", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getFileBytes", 1, "getFileBytes", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getPathInfo", 1, "getPathInfo", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "readFile", 1, "readfile", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "writeFile", 2, "writefile", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "readFileBase64", 1, "readfilebase64", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "writeFileBase64", 2, "writefilebase64", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "appendFile", 2, "appendfile", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "deleteFile", 1, "deletefile", nullptr, Result::native, Gate::debug, nullptr, "Delete file?\n{1d}", Refusal::undef },
        { "copyFile", 2, "copyfile", nullptr, Result::native, Gate::debug, nullptr, "Copy file\n{1d}\nto\n{2d}", Refusal::undef },
        { "renameFile", 2, "renamefile", nullptr, Result::native, Gate::debug, nullptr, "Rename file?\n{1d}\nto\n{2d}", Refusal::undef },
        { "fileExists", 1, "fileExists", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "fileWritable", 1, "fileWritable", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "replaceRegEx", 4, "replaceRegEx", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "searchRegEx", 4, "searchRegEx", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "matchesRegEx", 3, "matchesWildcardRegEx", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "deleteFolder", 1, "deletefolder", nullptr, Result::native, Gate::debug, nullptr, "Delete folder and all files in it?\n{1d}", Refusal::undef },
        { "makeFolder", 1, "makefolder", nullptr, Result::native, Gate::debug, nullptr, "Create folder?\n{1d}", Refusal::undef },
        { "stringToObject", 1, "stringToObject", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "objectToString", 3, "objectToString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "addUnicodeEscapeChars", 1, "addEscapeChars", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "dialog", 4, "dialog", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "openFileDialog", 3, "openFileDialog", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "saveFileDialog", 3, "saveFileDialog", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "openFolderDialog", 2, "openFolderDialog", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "openFilesFoldersDialog", 3, "openFilesFoldersDialog", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getGlobalVar", 1, "getGlobalVar", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "setGlobalVar", 2, "setGlobalVar", nullptr, Result::oneOrZero, Gate::debug, nullptr, "Update Global Variable?\nSet '{1}' to {2}", Refusal::zero },
        { "removeGlobalVar", 1, "removeGlobalVar", nullptr, Result::oneOrZero, Gate::debug, nullptr, "Remove Global Variable?\n'{1}'", Refusal::zero },
        { "getAllowedApps", 1, "getAllowedApps", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "setAllowedApps", 2, "setAllowedApps", nullptr, Result::oneOrZero, Gate::system, nullptr, "Allow app install {1}?", Refusal::zero },
        { "removeAllowedApps", 1, "removeAllowedApps", nullptr, Result::oneOrZero, Gate::system, nullptr, "Allow app removal {1}?", Refusal::zero },
        { "getAllowedFolders", 1, "getAllowedFolders", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "setAllowedFolders", 2, "setAllowedFolders", nullptr, Result::oneOrZero, Gate::debug, nullptr, "Update folder whitelist?\nAllow '{1}' to\n\n{2}", Refusal::zero },
        { "removeAllowedFolders", 1, "removeAllowedFolders", nullptr, Result::oneOrZero, Gate::debug, nullptr, "Remove folder whitelist?\n'{1}'", Refusal::zero },
        { "removeAllItems", 0, "removeAllItems", nullptr, Result::none, Gate::none, nullptr, nullptr, Refusal::undef },
        { "removeAllFiles", 0, "removeAllFiles", nullptr, Result::none, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getFiles", 0, "getFiles", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "setFiles", 1, "setFiles", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getFileProperty", 3, "getFileProperty", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "setFileProperty", 4, "setFileProperty", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "removeFileProperty", 3, "removeFileProperty", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getFileIcon", 2, "getFileProperty", "file_icon", Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getFileTooltip", 2, "getFileProperty", "file_tooltip", Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getFileIconColor", 2, "getFileProperty", "file_icon_color", Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getFileStatus", 2, "getFileProperty", "file_status", Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "setFileIcon", 3, "setFileProperty", "file_icon", Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "setFileTooltip", 3, "setFileProperty", "file_tooltip", Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "setFileIconColor", 3, "setFileProperty", "file_icon_color", Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "setFileStatus", 3, "setFileProperty", "file_status", Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "removeFileIcon", 2, "removeFileProperty", "file_icon", Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "removeFileTooltip", 2, "removeFileProperty", "file_tooltip", Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "removeFileIconColor", 2, "removeFileProperty", "file_icon_color", Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "removeFileStatus", 2, "removeFileProperty", "file_status", Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getItems", 0, "getItems", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "setItems", 1, "setItems", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "removeProperty", 2, "removeProperty", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "mergeObject", 2, "mergeObject", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getObjectKeyIndex", 2, "getObjectKeyIndex", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "setObjectKey", 3, "setObjectKey", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "setObjectValue", 3, "setObjectValue", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getObjectKey", 2, "getObjectKey", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getObjectValue", 2, "getObjectValue", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getObjectSize", 1, "getObjectSize", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getFileSHA256", 1, "getFileSHA256", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "toFixed", 2, "toFixed", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "launchInBrowser", 1, "launchInDefaultBrowser", nullptr, Result::native, Gate::debug, nullptr, "Do you want open browser to:\n{1} ?", Refusal::undef },
        { "revealPath", 1, "revealPath", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "replaceInString", 3, "replaceInString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "concatArray", 2, "concatArray", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "copywithinArray", 4, "copywithinArray", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "fillArray", 4, "fillArray", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "lastindexofArray", 3, "lastindexofArray", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "reverseArray", 1, "reverseArray", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "sortArray", 1, "sortArray", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "findSubString", 3, "findSubString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "findSubStringBTF", 3, "findSubStringBTF", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "containsString", 2, "containsString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "trimString", 1, "trimString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "trimStartString", 1, "trimStartString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "trimEndString", 1, "trimEndString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "unquotedString", 1, "unquotedString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "quotedString", 1, "quotedString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "isQuotedString", 1, "isQuotedString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "hashCodeOfString", 1, "hashCodeOfString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "equalsIgnoreCaseString", 2, "equalsIgnoreCaseString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "compareIgnoreCaseString", 2, "compareIgnoreCaseString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "startsWithString", 2, "startsWithString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "startsWithIgnoreCaseString", 2, "startsWithIgnoreCaseString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "endsWithString", 2, "endsWithString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "endsWithIgnoreCaseString", 2, "endsWithIgnoreCaseString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "stringContainsNonWhitespaceChars", 1, "stringContainsNonWhitespaceChars", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "toHexString", 2, "toHexString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "dropLastCharsString", 2, "dropLastCharsString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getLastCharFromString", 2, "getLastCharFromString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "paddedLeftString", 3, "paddedLeftString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "paddedRightString", 3, "paddedRightString", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getTimeComponents", 1, "getTimeComponents", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getTimeDescription", 1, "getTimeDescription", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getApproximateTimeDescription", 1, "getApproximateTimeDescription", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "checkDependencies", 1, "checkDependencies", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getStringTokens", 3, "getStringTokens", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
        { "getFormDialog", 4, "getFormDialog", nullptr, Result::native, Gate::none, nullptr, nullptr, Refusal::undef },
    };

    // Recipe title; a gated wrapper without its own cmdname shows it on the second header line.
    const char* const markerTitle = "Marker Recipe";

    // Markers carry a backslash so that the questions show which paths are doubled.
    juce::String marker (int k)             { return "m\\" + juce::String (k); }

    // Turns a question pattern into the text expected on screen, for markers 1 to 4, the most any
    // wrapper takes. Example: the copyFile pattern becomes Copy file, m\\1, to, m\\2 on four
    // lines, each path with its single backslash doubled.
    juce::String fill (const juce::String& pattern)
    {
        auto s = pattern;
        for (int k = 1; k <= 4; ++k)
            s = s.replace ("{" + juce::String (k) + "d}", marker (k).replace ("\\", "\\\\"))
                 .replace ("{" + juce::String (k) + "}", marker (k));
        return s;
    }

    // Builds the JavaScript call for a row. Each argument is the source text "m\\k", which
    // JavaScript reads as m\k, so the wrapper receives exactly marker (k); copyFile yields
    // copyFile("m\\1", "m\\2").
    juce::String callText (const Wrapper& w)
    {
        juce::StringArray args;
        for (int k = 1; k <= w.params; ++k)
            args.add ("\"m\\\\" + juce::String (k) + "\"");
        return juce::String (w.name) + "(" + args.joinIntoString (", ") + ")";
    }

    // Lists what the Recorder should see: the native name, then the markers. File-property
    // wrappers also pass their key, before marker 3 when they take three parameters and after
    // marker 2 when they take two. Example: setFileIcon gives setFileProperty, m\1, m\2,
    // file_icon, m\3, and getFileIcon gives getFileProperty, m\1, m\2, file_icon.
    juce::StringArray expectedArgs (const Wrapper& w)
    {
        juce::StringArray args { w.native };
        for (int k = 1; k <= w.params; ++k)
        {
            if (w.propertyKey != nullptr && k == 3)
                args.add (w.propertyKey);
            args.add (marker (k));
        }
        if (w.propertyKey != nullptr && w.params == 2)
            args.add (w.propertyKey);
        return args;
    }

    // A distinct value per native, so a wrapper that returns another native's answer, or none,
    // fails the comparison.
    juce::var answerFor (const juce::String& native)        { return "answer of " + native; }

    // Records what reaches the dispatcher past its checks and answers for every
    // native the table carries, so that no real handler runs.
    struct Recorder
    {
        // Replaces the job's native hook; it must be attached before the job runs so that every
        // call is seen.
        void attach (CoreJS& job)
        {
            job.nativeHook = [this] (const juce::var::NativeFunctionArgs& a, juce::var& result)
            {
                juce::StringArray call;
                // Arguments from index 2 on are kept, so each recorded call starts with the native
                // name, matching expectedArgs; every argument is stored as text.
                for (int i = 2; i < a.numArguments; ++i)
                    call.add (a.arguments[i].toString());

                // The hook runs on whichever thread executes the script, so appends are locked;
                // the tests read calls only after the run returns.
                const juce::ScopedLock sl (lock);
                calls.push_back (call);

                // The call is recorded before this check, so a name the table lacks still shows up
                // in calls; returning false then leaves result untouched.
                if (NativeApi::find (call[0]) == nullptr)
                    return false;

                result = answerFor (call[0]);
                return true;
            };
        }

        // One entry per dispatched call, in call order.
        std::vector<juce::StringArray> calls;
        juce::CriticalSection lock;
    };

    // A wrapper that returns nothing may yield either an undefined or a void var; both count as
    // undefined here.
    bool isUndefined (const juce::var& v)   { return v.isUndefined() || v.isVoid(); }

    // The value a wrapper must give back once its native has run; for gated rows it is checked
    // only after an okay answer.
    juce::var expectedResult (const Wrapper& w)
    {
        switch (w.result)
        {
            case Result::native:     return answerFor (w.native);
            case Result::oneOrZero:  return 1;
            case Result::dropped:
            case Result::none:       break;
        }
        return juce::var::undefined();
    }

    // Shared by both wrapper tests; with these options the gate test expects every gated wrapper,
    // debug or system, to ask exactly one question, while the ungated ones ask none.
    ScriptRunOptions unverifiedWithDebugDialogs()
    {
        ScriptRunOptions o;
        o.gvar = R"({"flavour":false})";
        o.debugDialogs = true;
        return o;
    }

    // Reads a form item's label; a missing item or label yields an empty string, which then fails
    // the comparison.
    juce::String label (const juce::var& form, const char* item)
    {
        return form.getProperty (item, {}).getProperty ("label", {}).toString();
    }
}

TEST (Prelude, EveryWrapperHandsItsNativeNameAndArgumentsToTheDispatcher)
{
    // All ungated calls go into one script and are pushed in table order, so recorder.calls[i]
    // pairs with ungated[i].
    juce::String script ("function main()\n{\n    results = [];\n");
    std::vector<const Wrapper*> ungated;

    for (auto& w : wrappers)
    {
        // Gated wrappers would open a dialog, which this test forbids at its end; they have their
        // own test below.
        if (w.gate != Gate::none)
            continue;

        script << "    results.push(" << callText (w) << ");\n";
        ungated.push_back (&w);
    }

    script << "}\n";

    ScriptJobRunner r;
    Recorder recorder;
    auto job = r.make (ScriptJobRunner::recipe (script, markerTitle), unverifiedWithDebugDialogs());
    recorder.attach (*job);
    r.run (*job);

    // On a count mismatch the log is printed, where a script error would show.
    ASSERT_EQ (recorder.calls.size(), ungated.size()) << r.listener.logLines().joinIntoString ("\n");
    const auto results = job->engine->evaluate ("results");
    ASSERT_EQ (results.size(), (int) ungated.size());

    for (size_t i = 0; i < ungated.size(); ++i)
    {
        const auto& w = *ungated[i];
        SCOPED_TRACE (w.name);
        EXPECT_EQ (recorder.calls[i], expectedArgs (w));

        const auto expected = expectedResult (w);
        // Dropped and none rows must be undefined, not just differ from an answer, so they get
        // their own check.
        if (expected.isUndefined())
            EXPECT_TRUE (isUndefined (results[(int) i])) << results[(int) i].toString();
        else
            EXPECT_EQ (results[(int) i], expected);
    }

    // No ungated wrapper may ask a question.
    EXPECT_TRUE (r.listener.dialogs().empty());
}

TEST (Prelude, EveryGatedWrapperAsksItsQuestionAndRefusesOnCancel)
{
    // Each gated wrapper runs twice in a fresh runner, once answered okay and once cancelled, so
    // one run's dialogs or calls cannot leak into the other.
    for (auto& w : wrappers)
    {
        if (w.gate == Gate::none)
            continue;

        for (auto answer : { Answer::okay, Answer::cancel })
        {
            SCOPED_TRACE (juce::String (w.name) + (answer == Answer::okay ? " okay" : " cancel"));
            ScriptJobRunner r;
            r.listener.setAnswers ({ answer }, Answer::none);
            Recorder recorder;
            // The result is stored in a global so it can be read back after the run.
            auto job = r.make (ScriptJobRunner::recipe ("function main() { result = " + callText (w) + "; }\n", markerTitle),
                               unverifiedWithDebugDialogs());
            recorder.attach (*job);
            r.run (*job);

            // one question, in the permission form
            const auto dialogs = r.listener.dialogs();
            ASSERT_EQ (dialogs.size(), 1u);
            const auto header = juce::String (w.gate == Gate::system ? "System Permission check" : "Debug Permission check");
            // Header line two is cmdname when the row sets one, else the recipe title;
            // shellExecute, for example, shows System Permission check, then Shell execute.
            EXPECT_EQ (label (dialogs[0].form, "header"), header + "\n" + (w.cmdname != nullptr ? w.cmdname : markerTitle));
            EXPECT_EQ (label (dialogs[0].form, "header2"), fill (w.question));
            // The question travels only as form labels; title, message and icon stay empty.
            EXPECT_TRUE (dialogs[0].title.isEmpty() && dialogs[0].message.isEmpty() && dialogs[0].icon.isEmpty());

            // Each question is also echoed to the log, and the exact text differs by gate, down to
            // the case of Check.
            const auto echoLine = w.gate == Gate::system ? "System Permission Check -1 1" : "Debug Permission check -1 1";
            EXPECT_TRUE (r.listener.logLines().contains (echoLine)) << r.listener.logLines().joinIntoString ("\n");

            const auto result = job->engine->evaluate ("result");

            if (answer == Answer::okay)
            {
                // An okay lets exactly one native call through, with the same arguments an ungated
                // call would pass.
                ASSERT_EQ (recorder.calls.size(), 1u);
                EXPECT_EQ (recorder.calls[0], expectedArgs (w));
                EXPECT_EQ (result, expectedResult (w));
            }
            else
            {
                // A cancel must stop the call before it reaches the dispatcher and return the
                // row's refusal value.
                EXPECT_TRUE (recorder.calls.empty());
                if (w.refusal == Refusal::zero)
                    EXPECT_TRUE ((result.isInt() || result.isInt64()) && (int) result == 0) << result.toString();
                else
                    EXPECT_TRUE (isUndefined (result)) << result.toString();
            }
        }
    }
}

TEST (Prelude, ThePermissionFormIsTheOneTheUserKnows)
{
    // The form is pinned as JSON text, so key order, bounds, focus and button return values all
    // count: okay returns 1 and cancel 0.
    const auto form = ScriptPermissions::permissionForm ("Debug Permission check", "cmd", "Do you want to run : x ?");
    EXPECT_EQ (juce::JSON::toString (form, true),
               R"({"header": {"type": "text", "label": "Debug Permission check\ncmd", "just": "l", "bounds": {"x": 5, "h": 50, "w": 450}}, )"
               R"("header2": {"type": "text", "label": "Do you want to run : x ?", "just": "l", "bounds": {"x": 5, "h": 85, "w": 450}}, )"
               R"("okay_button": {"is_okay": true, "type": "button", "label": "okay", "grabfocus": true, "bounds": {"x": 5, "w": 220}, "returns": 1}, )"
               R"("cancel_button": {"is_cancel": true, "type": "button", "label": "cancel", "bounds": {"y": -1, "x": 225, "w": 220}, "returns": 0}})");
}

TEST (PreludeAssembly, DeclaredFunctionsComeFromTheRecipeLinesOnly)
{
    // The scan takes the trimmed text after the word function, up to an opening parenthesis or the
    // line end, on every line, comment or not; \r\n, \r and \n all end a line. An anonymous
    // function gives an empty name, and the last line counts even without a line end.
    EXPECT_EQ (CoreJS::findDeclaredFunctions ("var f = function (a) {};\r\n"
                                              "// function commented(x) is also taken\r"
                                              "function  spaced (y) {}\n"
                                              "a(); // function without parenthesis\n"
                                              "function main() {}"),
               juce::StringArray ({ "", "commented", "spaced", "without parenthesis", "main" }));
}

TEST (PreludeAssembly, TheRunSeesItsVariablesAndTheLastLineOfARecipeWithoutLineEnd)
{
    ScriptJobRunner r;
    ScriptRunOptions o;
    o.folders = R"({"home":"/home/me","output":"/out/Recipe"})";
    o.apps = R"({"sox":"/usr/bin/sox"})";
    // The surrogate pair in smile is one character above U+FFFF, checked in the log at the end.
    o.gvar = R"({"flavour":true,"smile":"\ud83d\ude00","n":1.5})";
    // The recipe ends without a newline, so last being 2 shows the final line still ran.
    auto job = r.runRecipe (ScriptJobRunner::recipe ("function main() { echo(gvar.smile); }\nvar last = 2;"), o);

    EXPECT_EQ (ScriptJobRunner::global (*job, "last"), "2");
    // Store texts come back re-serialised, with a space after each colon and comma.
    EXPECT_EQ (ScriptJobRunner::global (*job, "folders"), R"({"home": "/home/me", "output": "/out/Recipe"})");
    EXPECT_EQ (ScriptJobRunner::global (*job, "apps"), R"({"sox": "/usr/bin/sox"})");
    EXPECT_EQ (ScriptJobRunner::global (*job, "gvar.n"), "1.5");
    // icon_names must hold 786 names, with these first and last entries.
    EXPECT_EQ (ScriptJobRunner::global (*job, "[icon_names.length, icon_names[0], icon_names[785]]"),
               R"([786, "Glass", "Meetup"])");
    // callptr and apiptr must equal the job's own tokens.
    EXPECT_EQ (ScriptJobRunner::global (*job, "[callptr, apiptr]"),
               "[\"" + job->getCallToken() + "\", \"" + job->getApiToken() + "\"]");

    // a character above U+FFFF reaches the script whole
    EXPECT_TRUE (r.listener.logLines().contains (juce::String::charToString ((juce::juce_wchar) 0x1f600)))
        << r.listener.logLines().joinIntoString ("\n");
}

TEST (PreludeAssembly, StoreTextsNeverRunAsCode)
{
    struct Case { const char* apps; const char* folders; };
    // Each case hides code inside a store text, or gives a text that is valid JSON but not an
    // object (an array, a number, a string); each must leave the global as {} and nothing may echo
    // injected.
    const Case cases[] = {
        { R"({}; api.call(callptr, apiptr, "echo", "injected"); var x = {})", "{}" },
        { R"({"a":"b"}); echo("injected"); ({)", "[1, 2]" },
        { "not json at all", R"({"home": "/h"} echo("injected"))" },
        { "\"a text\"", "42" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.apps);
        ScriptJobRunner r;
        ScriptRunOptions o;
        o.apps = c.apps;
        o.folders = c.folders;
        // main still runs, so a rejected store text does not stop the recipe.
        auto job = r.runRecipe (ScriptJobRunner::recipe ("function main() { echo(\"main ran\"); }\n"), o);

        EXPECT_EQ (ScriptJobRunner::global (*job, "apps"), "{}");
        EXPECT_EQ (ScriptJobRunner::global (*job, "folders"), "{}");
        EXPECT_TRUE (r.listener.logLines().contains ("main ran"));
        EXPECT_FALSE (r.listener.logLines().joinIntoString ("\n").contains ("injected"));
    }
}

TEST (PreludeAssembly, ToolFingerprintsAreReadFromTheDataFolder)
{
    // TemporaryFile only supplies a fresh path; the directory is created on it here.
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    // Lines end in \r\n, \n or \r. A line needs a comma with a signature before it and a path
    // after it; the path keeps any later commas, and a repeated path takes the last signature.
    folder.getFile().getChildFile ("cmd_hashes.table")
        .replaceWithText ("sig1,/usr/bin/a\r\nsig2,/usr/bin/b\nsig3,/usr/bin/a\rno comma here\n,/no/signature\n"
                          "no path,\nsig4,/path/with,comma");

    ScriptJobRunner r;
    r.listener.dataFolder = folder.getFile().getFullPathName();
    auto job = r.runRecipe (ScriptJobRunner::recipe ("function main() {}\n"));

    std::map<juce::String, juce::String> actual;
    // The HashMap is copied into a std::map so the comparison ignores iteration order.
    for (juce::HashMap<juce::String, juce::String>::Iterator i (job->toolFingerprints); i.next();)
        actual[i.getKey()] = i.getValue();

    // Four lines drop out: the one without a comma, the empty signature, the empty path, and the
    // first /usr/bin/a line, overridden by sig3.
    const std::map<juce::String, juce::String> expected {
        { "/usr/bin/a", "sig3" }, { "/usr/bin/b", "sig2" }, { "/path/with,comma", "sig4" } };
    EXPECT_EQ (actual, expected);
    // The table is found through the listener's data folder, which the run must have asked for.
    EXPECT_TRUE (r.listener.ops().contains ("getDataFolder"));
}
