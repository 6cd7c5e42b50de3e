#include "app/CuvantrelApplication.h"

#include <csignal>

#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "core/JsonStore.h"
#include "core/ListenerArray.h"
#include "core/platform/NetworkStatus.h"
#include "app/RecipePackage.h"
#include "core/platform/SystemFacts.h"
#include "ui/main/InterfaceUser.h"

namespace
{
    std::atomic<bool> quitRequestedBySignal { false };

    extern "C" void onQuitSignal (int)
    {
        CuvantrelApplication::requestQuitFromSignal();
    }

    template <typename Listener, typename Callback>
    void forward (const juce::Array<Listener*>& listeners, Callback&& callback)
    {
        ListenerArray::call (listeners, std::forward<Callback> (callback));
    }
}

//==============================================================================
CuvantrelApplication::CuvantrelApplication()
{
    // The log: data folder first, then the logger with its welcome block.
    logger = std::make_unique<AppLogger> (juce::File (getDataFolderPath()).getChildFile ("log.txt"),
                                          AppLogger::welcomeMessage());
    juce::Logger::setCurrentLogger (logger.get());

    const auto appPath = DataFolder::applicationFile().getFullPathName();
    offline = DataFolder::pathContains (appPath, "offline");
    writeToAppLog (offline ? "working offline" : "working online");

    portable = DataFolder::pathContains (appPath, "portable");
    if (portable)
        writeToAppLog ("running portable version");

    writeToAppLog ("setting up app environment values");

    const juce::File dataFolder (getDataFolderPath());
    settings = std::make_unique<AppSettings> (dataFolder.getChildFile ("settings.xml"));

    initAllowedFolders ("allowed_folders", "home",
                        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
    for (auto* name : { "recipes", "content", "bin", "output", "temp" })
        initAllowedFolders ("allowed_folders", name, dataFolder.getChildFile (name).getFullPathName());

    for (auto* name : { "recipes", "content", "bin", "output", "temp" })
    {
        juce::String path;
        getStoreValue ("allowed_folders", name, path);
        if (juce::File::isAbsolutePath (path))
            juce::File (path).createDirectory();
    }

    ListenerArray::add (recipeParserListeners, static_cast<AppListener*> (this));

    juce::String lastFolder;
    getSetting ("lastOpenFolder", lastFolder);
    lastOpenFolder = lastFolder.isNotEmpty() && juce::File::isAbsolutePath (lastFolder)
                         ? juce::File (lastFolder).getFullPathName() : juce::String();

    cpuMegahertz = SystemFacts::cpuMegahertz();

    // The maker's addresses come from one setting, so tests can point them elsewhere.
    juce::String makerAddress;
    getSetting ("makerWebAddress", makerAddress);
    NetworkStatus::setMakerAddress (makerAddress);

    setRecipe ({});

    recipePackage = RecipePackage::builtIn();

    startTimer (50);
}

CuvantrelApplication::~CuvantrelApplication()
{
    stopTimer();

    // A launch that handed its arguments over leaves the running instance's settings alone.
    if (settings != nullptr && ! handedOver)
        setSetting ("lastOpenFolder", lastOpenFolder);

    writeToAppLog ("close session");
    juce::Logger::setCurrentLogger (nullptr);

    mainWindow.reset();
    jobPool.reset();
    logger.reset();
}

//==============================================================================
void CuvantrelApplication::initialise (const juce::String& commandLineText)
{
    std::signal (SIGINT, onQuitSignal);
    std::signal (SIGTERM, onQuitSignal);

    juce::ignoreUnused (commandLineText);
    const auto arguments = getCommandLineParameterArray();

    if (! startSingleInstance())
        return;

    createWindow();

    // One worker thread named "Pool" runs every script job. Its stack is large:
    // the regular-expression natives recurse once per character. Priority 6 of
    // the old 0-10 scale is nearest to normal.
    jobPool = std::make_unique<juce::ThreadPool> (1, poolStackBytes, juce::Thread::Priority::normal);

    writeSystemLines();

    showCookbookPending = true;
    installPackagePending = true;

    // argv, not the joined text: paths with spaces or quotes stay whole.
    handleCommandLine (arguments);
}

bool CuvantrelApplication::startSingleInstance()
{
    singleInstance = std::make_unique<SingleInstance> (juce::File (getDataFolderPath()));

    const auto handOver = CommandLine::makePathsAbsolute (getCommandLineParameterArray(),
                                                          juce::File::getCurrentWorkingDirectory());

    const auto role = singleInstance->start (handOver, [] (const juce::StringArray& received)
    {
        juce::MessageManager::callAsync ([received]
        {
            if (auto* app = getApp())
            {
                app->writeToLog ("command line handed over: " + CommandLine::join (received));
                app->anotherInstanceStarted (CommandLine::join (received));
                app->handleCommandLine (received);
            }
        });
    });

    if (role == SingleInstance::Role::primary)
        return true;

    handedOver = true;
    singleInstance.reset();

    if (role == SingleInstance::Role::unreachable)
    {
        writeToAppLog ("another instance holds the data folder and does not answer");
        setApplicationReturnValue (1);
    }

    quit();
    return false;
}

void CuvantrelApplication::createWindow()
{
    const auto background = juce::LookAndFeel::getDefaultLookAndFeel()
                                .findColour (juce::ResizableWindow::backgroundColourId);

    mainWindow = std::make_unique<UserWindow> (getApplicationName(), background);
    mainWindow->addToDesktop();

    mainWindow->lookAndFeel = std::make_unique<juce::LookAndFeel_V4>();
    juce::LookAndFeel::setDefaultLookAndFeel (mainWindow->lookAndFeel.get());

    mainWindow->setUsingNativeTitleBar (true);

    interfaceUser = new InterfaceUser();
    mainWindow->setContentOwned (interfaceUser, true);

    ListenerArray::add (interfaceUser->appListeners, static_cast<AppListener*> (this));
    mainWindow->addAppListener (this);

    ListenerArray::add (uiListeners, static_cast<InterfaceUserListener*> (interfaceUser));

    mainWindow->setResizable (true, true);
    mainWindow->centreWithSize (mainWindow->getWidth(), mainWindow->getHeight());
    mainWindow->setResizeLimits (650, 550, 8192, 8192);
    mainWindow->app = this;

    juce::String windowState;
    getSetting ("userWindowPos", windowState);
    if (windowState.isNotEmpty())
        mainWindow->restoreWindowStateFromString (windowState);

    mainWindow->setWantsKeyboardFocus (true);

    mainWindow->createMenuBar (commandManager);

    forward (uiListeners, [] (InterfaceUserListener& l) { l.setMode (WindowMode::main, true); });
    mainWindow->setVisible (true);
    mainWindow->addAppListener (this);
}

void CuvantrelApplication::writeSystemLines()
{
    writeToLog (getApplicationName() + " " + getApplicationVersion() + " " + AppLogger::buildDateTime());
    writeToLog ("Linux " + SystemFacts::osName());
    writeToLog (juce::SystemStats::isOperatingSystem64Bit() ? "64bit" : "32bit");
    writeToLog ("UserLanguage " + SystemFacts::userLanguage());
    writeToLog ("DisplayLanguage " + SystemFacts::displayLanguage());
    writeToLog ("ready");
}

void CuvantrelApplication::shutdown()
{
    commandLineHandler.reset();     // the rest of a long command line is dropped

    if (interfaceUser != nullptr)
        interfaceUser->stopTimer();

    cleanUpJobs (true);

    if (jobPool != nullptr)
        jobPool->removeAllJobs (true, 30000);

    if (mainWindow != nullptr)
    {
        mainWindow->removeAppListener (this);
        uiListeners.clear();
        dialogListeners.clear();
        interfaceUser = nullptr;
        mainWindow.reset();
    }

    jobPool.reset();
    singleInstance.reset();
}

void CuvantrelApplication::anotherInstanceStarted (const juce::String&)
{
    // The hand-over arrives as arguments (startSingleInstance); bring the window forward.
    if (mainWindow != nullptr)
        mainWindow->toFront (true);
}

void CuvantrelApplication::systemRequestedQuit()
{
    forward (dialogListeners, [] (DialogComponentListener& l) { l.abortDialog(); });
    juce::MessageManager::getInstance()->stopDispatchLoop();
}

void CuvantrelApplication::requestQuitFromSignal() noexcept
{
    quitRequestedBySignal = true;
}

bool CuvantrelApplication::consumeQuitSignal() noexcept
{
    return quitRequestedBySignal.exchange (false);
}

CuvantrelApplication* CuvantrelApplication::getApp()
{
    return dynamic_cast<CuvantrelApplication*> (juce::JUCEApplication::getInstance());
}

juce::Typeface::Ptr CuvantrelApplication::getSharedTypeface()
{
    if (auto* app = getApp())
        return app->sharedTypeface->getTypeface();

    static juce::SharedResourcePointer<SharedIconTypeface> holder;
    return holder->getTypeface();
}

//==============================================================================
juce::String CuvantrelApplication::getDataFolderPath()
{
    portable = DataFolder::pathContains (DataFolder::applicationFile().getFullPathName(), "portable");
    return DataFolder::getPath();
}

void CuvantrelApplication::initAllowedFolders (const juce::String& section, const juce::String& key,
                                               const juce::String& defaultValue)
{
    juce::String stored;
    getStoreValue (section, key, stored);
    if (stored.isEmpty())
        setStoreValue (section, key, defaultValue);
}

//==============================================================================
void CuvantrelApplication::writeToLog (const juce::String& text)
{
    if (text.trim().isEmpty())
        return;

    const auto stamp = juce::Time::getCurrentTime().toString (true, true, true, true);

    if (auto* log = AppLogger::getInstance())
        log->logMessage (stamp + " " + text);

    const auto uiLine = stamp + " " + text.substring (0, 2000);
    forward (uiListeners, [&] (InterfaceUserListener& l) { l.logMessage (uiLine); });
}

void CuvantrelApplication::toggleMainWindow()
{
    windowVisible = ! windowVisible;
    if (mainWindow != nullptr)
        mainWindow->setVisible (windowVisible);
}

void CuvantrelApplication::setProgress (double percent)
{
    forward (uiListeners, [=] (InterfaceUserListener& l) { l.setProgress (percent); });
}

void CuvantrelApplication::showDialogView()
{
    forward (uiListeners, [] (InterfaceUserListener& l) { l.showDialog(); });
}

void CuvantrelApplication::hideDialogView()
{
    forward (uiListeners, [] (InterfaceUserListener& l) { l.hideDialog(); });
}

//==============================================================================
void CuvantrelApplication::getSetting (const juce::String& key, juce::String& result)
{
    if (settings != nullptr)
        result = settings->get (key);
}

void CuvantrelApplication::setSetting (const juce::String& key, const juce::String& value)
{
    if (settings != nullptr)
        settings->set (key, value);
}

void CuvantrelApplication::removeSetting (const juce::String& key)
{
    if (settings != nullptr)
        settings->remove (key);
}

void CuvantrelApplication::setStoreValue (const juce::String& store, const juce::String& key, const juce::String& value)
{
    if (! JsonStore::setValue (juce::File (getDataFolderPath()), store, key, value) && ! JsonStore::isSection (store))
        return;

    forward (uiListeners, [] (InterfaceUserListener& l) { l.refreshSettings(); });
}

void CuvantrelApplication::getStoreValue (const juce::String& store, const juce::String& key, juce::String& result)
{
    JsonStore::getValue (juce::File (getDataFolderPath()), store, key, result);
}

void CuvantrelApplication::getStore (const juce::String& store, juce::NamedValueSet& result)
{
    JsonStore::getStore (juce::File (getDataFolderPath()), store, result);
}

void CuvantrelApplication::removeStoreValue (const juce::String& store, const juce::String& key)
{
    if (! JsonStore::removeValue (juce::File (getDataFolderPath()), store, key) && ! JsonStore::isSection (store))
        return;

    forward (uiListeners, [] (InterfaceUserListener& l) { l.refreshSettings(); });
}

void CuvantrelApplication::getAllowedApps (juce::var& result)
{
    result = JsonStore::readRaw (juce::File (getDataFolderPath()), "allowed_apps");
}

void CuvantrelApplication::getDataFolder (juce::String& result)
{
    result = getDataFolderPath();
}

void CuvantrelApplication::getCommandLine (juce::String& result)
{
    result = commandLine;
}

//==============================================================================
void CuvantrelApplication::addFiles (const juce::StringArray& paths)
{
    forward (uiListeners, [&] (InterfaceUserListener& l) { l.addFiles (paths, -1, -1); });
}

void CuvantrelApplication::addSingleFile (const juce::String& path)
{
    forward (uiListeners, [&] (InterfaceUserListener& l) { l.addFile (path, -1, -1); });
}

void CuvantrelApplication::addFile (const juce::String& path)
{
    forward (uiListeners, [&] (InterfaceUserListener& l) { l.addFile (path, -1, -1); });
}

void CuvantrelApplication::removeFile (const juce::String& path, int index)
{
    forward (uiListeners, [&] (InterfaceUserListener& l) { l.removeFile (path, index); });
}

void CuvantrelApplication::removeAllFiles()
{
    forward (uiListeners, [] (InterfaceUserListener& l) { l.removeAllFiles(); });
}

void CuvantrelApplication::removeSelectedFiles()
{
    forward (uiListeners, [] (InterfaceUserListener& l) { l.removeSelectedFiles(); });
}

void CuvantrelApplication::setMode (int mode, bool force)
{
    forward (uiListeners, [=] (InterfaceUserListener& l) { l.setMode (mode, force); });
}

void CuvantrelApplication::selectAllFiles()
{
    forward (uiListeners, [] (InterfaceUserListener& l) { l.selectAllFiles(); });
}

void CuvantrelApplication::clearItemCache()
{
    forward (uiListeners, [] (InterfaceUserListener& l) { l.clearItemCache(); });
}

void CuvantrelApplication::getItems (juce::var& result)
{
    forward (uiListeners, [&] (InterfaceUserListener& l) { l.getItems (result); });
}

void CuvantrelApplication::setItems (const juce::var& items)
{
    forward (uiListeners, [&] (InterfaceUserListener& l) { l.setItems (items); });
}

void CuvantrelApplication::getFiles (juce::var& result)
{
    forward (uiListeners, [&] (InterfaceUserListener& l) { l.getFiles (result); });
}

void CuvantrelApplication::setFiles (const juce::var& files)
{
    forward (uiListeners, [&] (InterfaceUserListener& l) { l.setFiles (files); });
}

void CuvantrelApplication::setMainMessage (const juce::String& text)
{
    forward (uiListeners, [&] (InterfaceUserListener& l) { l.setMainMessage (text); });
}

void CuvantrelApplication::getFileProperty (const juce::String& path, int index, const juce::String& key, juce::String& result)
{
    forward (uiListeners, [&] (InterfaceUserListener& l) { l.getFileProperty (path, index, key, result); });
}

void CuvantrelApplication::setFileProperty (const juce::String& path, int index, const juce::String& key, const juce::String& value)
{
    forward (uiListeners, [&] (InterfaceUserListener& l) { l.setFileProperty (path, index, key, value); });
}

void CuvantrelApplication::removeFileProperty (const juce::String& path, int index, const juce::String& key)
{
    forward (uiListeners, [&] (InterfaceUserListener& l) { l.removeFileProperty (path, index, key); });
}

void CuvantrelApplication::showAbout()
{
    forward (uiListeners, [] (InterfaceUserListener& l) { l.showAbout(); });
}

void CuvantrelApplication::getToolInstallers (juce::StringArray& paths, juce::StringArray& tools, juce::StringArray& titles)
{
    forward (uiListeners, [&] (InterfaceUserListener& l) { l.getInstallerRecipes (paths, tools, titles); });
}

//==============================================================================
void CuvantrelApplication::showDialog (const juce::String& title, const juce::String& message, const juce::String& icon,
                                       const juce::var& form, const juce::String& callbackName, juce::var& result)
{
    forward (dialogListeners, [&] (DialogComponentListener& l) { l.dialog (title, message, icon, form, callbackName, result); });
}

void CuvantrelApplication::openFileDialog (const juce::String& title, const juce::String& startFolder,
                                           const juce::String& extensions, juce::String& result)
{
    forward (dialogListeners, [&] (DialogComponentListener& l) { l.openFileDialog (title, startFolder, extensions, result); });
}

void CuvantrelApplication::saveFileDialog (const juce::String& title, const juce::String& startFolder,
                                           const juce::String& extensions, juce::String& result)
{
    forward (dialogListeners, [&] (DialogComponentListener& l) { l.saveFileDialog (title, startFolder, extensions, result); });
}

void CuvantrelApplication::openFolderDialog (const juce::String& title, const juce::String& startFolder, juce::String& result)
{
    forward (dialogListeners, [&] (DialogComponentListener& l) { l.openFolderDialog (title, startFolder, result); });
}

void CuvantrelApplication::openFilesFoldersDialog (const juce::String& title, const juce::String& startFolder,
                                                   const juce::String& extensions, juce::var& result)
{
    forward (dialogListeners, [&] (DialogComponentListener& l) { l.openFilesFoldersDialog (title, startFolder, extensions, result); });
}

//==============================================================================
void CuvantrelApplication::isJobRunning (bool& result)
{
    result = false;
    if (jobPool != nullptr)
        if (auto* job = jobPool->getJob (0))
            result = jobPool->isJobRunning (job);
}

void CuvantrelApplication::isBusy (bool& result)
{
    result = jobPool != nullptr && jobPool->getNumJobs() > 0;
}

void CuvantrelApplication::stopRecipe()
{
    if (jobPool != nullptr)
        for (int i = 0; i < jobPool->getNumJobs(); ++i)
            if (auto* job = jobPool->getJob (i))
                job->signalJobShouldExit();

    forward (dialogListeners, [] (DialogComponentListener& l) { l.abortDialog(); });
}

void CuvantrelApplication::showTooltip (int x, int y, const juce::String& text)
{
    if (text.isNotEmpty())
        tooltipWindow.displayTip ({ x, y }, text);
}

void CuvantrelApplication::isOffline (bool& result)
{
    offline = DataFolder::pathContains (DataFolder::applicationFile().getFullPathName(), "offline");
    result = offline;
}
