/*
 * Runs the application binary as a child process through posix_spawnp, with HOME pointed at a
 * folder of its own, and tracks the child's pid and exit status so the waits and stop can report
 * how it ended. The constructor settles the home folder and the binary, linking or copying the
 * binary into a chosen folder. start builds the environment and arguments. The destructor kills a
 * child still running and removes a home folder it created. The data folder follows from the
 * binary's path and HOME, so log, waitForLog and writeSettings all depend on the binary chosen in
 * the constructor.
 */
#include "tests/support/AppProcess.h"
#include "tests/support/TestTime.h"

#include <juce_data_structures/juce_data_structures.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifndef CUVANTREL_APP_PATH
 // Unless the build defines the path, builtBinary is an empty File.
 #define CUVANTREL_APP_PATH ""
#endif

juce::File AppProcess::builtBinary()
{
    return juce::File (CUVANTREL_APP_PATH);
}

AppProcess::AppProcess (Options o) : options (std::move (o))
{
    // An empty home gets a fresh temporary folder, which this object owns and deletes on
    // destruction.
    homeFolder = options.home;
    if (homeFolder == juce::File())
    {
        homeFolder = juce::File::createTempFile ("home");
        homeFolder.createDirectory();
        ownsHome = true;
    }

    // An explicit binary wins over the built one, and either may then be placed in copyBinaryTo.
    binaryFile = options.binary != juce::File() ? options.binary : builtBinary();
    if (options.copyBinaryTo != juce::File())
    {
        options.copyBinaryTo.createDirectory();
        // The copy keeps the binary's file name, so a target folder whose path has "portable"
        // moves the data folder beside it.
        const auto copy = options.copyBinaryTo.getChildFile (binaryFile.getFileName());
        // A hard link costs nothing; across file systems it takes a copy.
        if (::link (binaryFile.getFullPathName().toRawUTF8(), copy.getFullPathName().toRawUTF8()) != 0)
            binaryFile.copyFileTo (copy);
        ::chmod (copy.getFullPathName().toRawUTF8(), 0755);
        // Every later start, dataFolder and binary() use the placed copy.
        binaryFile = copy;
    }
}

AppProcess::~AppProcess()
{
    // A status below 0 means no waitForExit has seen the child end, so it is killed and then
    // reaped, leaving no zombie.
    if (pid > 0 && status < 0)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }
    if (ownsHome)
        homeFolder.deleteRecursively();
}

bool AppProcess::start()
{
    juce::StringArray env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        const auto name = entry.upToFirstOccurrenceOf ("=", false, false);
        // HOME and XDG_CONFIG_HOME of the test run are dropped, so the application's configuration
        // lands under homeFolder. Names that options override are dropped here and added below
        // with their new values.
        if (name != "HOME" && name != "XDG_CONFIG_HOME" && ! options.environment.containsKey (name)
            && ! options.unsetEnvironment.contains (name))
            env.add (entry);
    }
    env.add ("HOME=" + homeFolder.getFullPathName());
    for (auto& key : options.environment.getAllKeys())
        env.add (key + "=" + options.environment[key]);

    // The order is launcher words, then the binary, then its arguments, e.g. "strace -f /path/app
    // a.txt". posix_spawnp searches PATH for argv[0].
    juce::StringArray argv (options.launcher);
    argv.add (binaryFile.getFullPathName());
    argv.addArray (options.arguments);

    // These are pointers into the UTF-8 of the StringArrays above, which outlive the spawn call.
    std::vector<char*> cArgs, cEnv;
    for (auto& a : argv) cArgs.push_back (const_cast<char*> (a.toRawUTF8()));
    cArgs.push_back (nullptr);
    for (auto& e : env) cEnv.push_back (const_cast<char*> (e.toRawUTF8()));
    cEnv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    if (options.workingFolder != juce::File())
        posix_spawn_file_actions_addchdir_np (&actions, options.workingFolder.getFullPathName().toRawUTF8());
    // The child opens the standard error file itself, truncated, with mode 0600.
    if (options.standardError != juce::File())
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, options.standardError.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0600);

    // pid is filled in only on success, and posix_spawnp returns 0 on success.
    const bool started = ::posix_spawnp (&pid, cArgs[0], &actions, nullptr, cArgs.data(), cEnv.data()) == 0;
    posix_spawn_file_actions_destroy (&actions);
    return started;
}

juce::File AppProcess::dataFolder() const
{
    // The application's own rule: a path with "portable" keeps the data beside the program.
    if (binaryFile.getFullPathName().containsIgnoreCase ("portable"))
        return binaryFile.getParentDirectory().getChildFile ("cuvantrel.app_data");

    return homeFolder.getChildFile (".config/cuvantrel.app_data");
}

void AppProcess::writeSettings (const juce::StringPairArray& values) const
{
    // XML storage, to match the settings.xml file name.
    juce::PropertiesFile::Options o;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings (dataFolder().getChildFile ("settings.xml"), o);

    for (auto& key : values.getAllKeys())
        settings.setValue (key, values[key]);

    // The folder is created before saving, as a fresh home has no data folder yet.
    dataFolder().createDirectory();
    settings.saveIfNeeded();
}

juce::String AppProcess::log() const
{
    // The result is an empty text until the application has written a log.
    return dataFolder().getChildFile ("log.txt").loadFileAsString();
}

bool AppProcess::waitForLog (const juce::String& text, int timeoutMs) const
{
    // The deadline uses the stretched time from TestTime::ms, and the log is reread every 50 ms.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (timeoutMs);
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (log().contains (text))
            return true;
        juce::Thread::sleep (50);
    }
    return false;
}

bool AppProcess::waitForExit (int timeoutMs)
{
    if (status >= 0)
        return true;

    // Checked at least once, so a time-out of 0 asks whether it has ended.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (timeoutMs);
    for (;;)
    {
        int s = 0;
        if (::waitpid (pid, &s, WNOHANG) == pid)
        {
            // The status reads as a shell would report it: the exit code, or 128 plus the signal,
            // e.g. 128 + 9 = 137 after SIGKILL.
            status = WIFEXITED (s) ? WEXITSTATUS (s) : 128 + WTERMSIG (s);
            return true;
        }
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (20);
    }
}

juce::String AppProcess::output (const juce::StringArray& command, int timeoutMs)
{
    // Reading blocks until the command ends, so timeout(1) keeps the bound.
    juce::StringArray bounded { "timeout", "-k", "2", juce::String (juce::jmax (1, TestTime::ms (timeoutMs) / 1000)) };
    // The timeout is in whole seconds and at least 1, e.g. 20000 ms gives "timeout -k 2 20". -k 2
    // sends KILL two seconds after the TERM.
    bounded.addArray (command);
    juce::ChildProcess p;
    // A command that cannot start gives an empty text.
    if (! p.start (bounded, juce::ChildProcess::wantStdOut))
        return {};
    const auto text = p.readAllProcessOutput();
    p.waitForProcessToFinish (5000);
    return text;
}

juce::String AppProcess::mainWindowOf (pid_t process)
{
    // Only a number is an id: an error text taken for one would make the next tool wait for a click.
    const auto window = output ({ "xdotool", "search", "--all", "--pid", juce::String (process), "--name", "^cuvantrel\\.app$" })
                            .upToFirstOccurrenceOf ("\n", false, false).trim();
    return window.isNotEmpty() && window.containsOnly ("0123456789") ? window : juce::String();
}

bool AppProcess::isMarkedReady (pid_t process)
{
    const auto window = mainWindowOf (process);
    // xprop prints "= 1" only when the property holds 1, and a missing window or property prints
    // no such text.
    return window.isNotEmpty() && output ({ "xprop", "-id", window, "_CUVANTREL_READY" }).contains ("= 1");
}

bool AppProcess::stop (int signal, int timeoutMs)
{
    // Without a started process there is nothing to signal.
    if (pid <= 0)
        return false;
    ::kill (pid, signal);
    return waitForExit (timeoutMs);
}

void AppProcess::trustAsMaker (const juce::String& spice) const
{
    juce::StringPairArray settings;
    // Only builtInSpices is set, through writeSettings into the data folder's settings.xml.
    settings.set ("builtInSpices", spice);
    writeSettings (settings);
}
