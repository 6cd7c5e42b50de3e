#pragma once

#include <juce_core/juce_core.h>

/** A throw-away folder of empty files for file-list tests; deleted with the object. */
struct FileListTestFolder
{
    FileListTestFolder()
    {
        dir.createDirectory();
    }

    ~FileListTestFolder()
    {
        dir.deleteRecursively();
    }

    /** Creates an empty file (and its folders) and returns its full path. */
    juce::String make (const juce::String& relativePath) const
    {
        auto f = dir.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        f.create();
        return f.getFullPathName();
    }

    /** Replaces every "$D" by the folder's path. */
    juce::String expand (const juce::String& text) const
    {
        return text.replace ("$D", dir.getFullPathName());
    }

    const juce::File dir { juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("cuvantrel-filelist-" + juce::Uuid().toString()) };
};
