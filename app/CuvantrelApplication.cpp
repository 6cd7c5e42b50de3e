#include "app/CuvantrelApplication.h"

#include <csignal>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "app/DisplayCheck.h"
#include "app/QuitWatchdog.h"
#include "app/ReadyMark.h"
#include "core/ListenerArray.h"
#include "core/platform/NetworkStatus.h"
#include "app/RecipePackage.h"
#include "core/platform/SystemFacts.h"
#include "ui/main/InterfaceUser.h"
#include "ui/look/SVLookAndFeel.h"

namespace
{
    std::atomic<bool> quitRequestedBySignal { false };

    // Set by main, taken once by initialise (message thread).
    juce::StringArray launchArguments;

    juce::StringArray takeLaunchArguments()
    {
        auto taken = std::move (launchArguments);
        launchArguments.clear();
        return taken;
    }

    extern "C" void onQuitSignal (int);

    extern "C" void onQuitSignal (int)
    {
        CuvantrelApplication::requestQuitFromSignal();
        QuitWatchdog::arm();
    }
}

//==============================================================================
CuvantrelApplication::CuvantrelApplication()
    : stores (DataFolder::applicationFile()),
      session (*this, views, SystemFacts::cpuMegahertz()),
      commands (*this, session, views)
{
    // The log lies in the data folder, which the stores made.
    logger = std::make_unique<AppLogger> (stores.getDataFolder().getChildFile ("log.txt"), AppLogger::welcomeMessage());
    juce::Logger::setCurrentLogger (logger.get());

    // Should the message thread not finish quitting in time, the watchdog keeps
    // what the settings hold and closes the log before it ends the process.
    if (auto* watchdog = QuitWatchdog::getInstance())
    {
        watchdog->setLogFile (stores.getDataFolder().getChildFile ("log.txt"));
        watchdog->setFinalSave ([this] { stores.saveSettingsSnapshot (500); });
    }

    writeToAppLog (stores.isOffline() ? "working offline" : "working online");

    if (stores.isPortable())
        writeToAppLog ("running portable version");

    writeToAppLog ("setting up app environment values");

    stores.onStoreWritten = [this] { views.toUi ([] (InterfaceUserListener& l) { l.refreshSettings(); }); };
    stores.setUpAllowedFolders();

    commands.loadLastOpenFolder();
    commands.menuBar = [this] { return getMenuBar(); };
    session.isDebugMode = [this] { return commands.isDebugMode(); };
    session.onRecipeSelected = [this] (const juce::String& path)
    {
        // The menu bar enables the command that deletes the current recipe from this path.
        if (auto* bar = getMenuBar())
        {
            bar->recipePath = path;
            bar->menuItemsChanged();
        }
    };

    // The maker's addresses come from one setting, so tests can point them elsewhere.
    juce::String makerAddress;
    getSetting ("makerWebAddress", makerAddress);
    NetworkStatus::setMakerAddress (makerAddress);

    setRecipe ({});

    startTimer (tickIntervalMs);
}

CuvantrelApplication::~CuvantrelApplication()
{
    stopTimer();

    // A launch that handed its arguments over leaves the running instance's settings alone.
    if (! handedOver)
        commands.saveLastOpenFolder();

    writeToAppLog ("close session");
    juce::Logger::setCurrentLogger (nullptr);

    auto* watchdog = QuitWatchdog::getInstance();
    if (watchdog != nullptr)
        watchdog->sessionClosed();

    mainWindow.reset();
    session.shutdown();

    if (watchdog != nullptr)
        watchdog->setFinalSave ({});   // the stores go with the members

    logger.reset();
}

//==============================================================================
void CuvantrelApplication::initialise (const juce::String& commandLineText)
{
    std::signal (SIGINT, onQuitSignal);
    std::signal (SIGTERM, onQuitSignal);

    juce::ignoreUnused (commandLineText);
    const auto arguments = takeLaunchArguments();

    if (! startSingleInstance (arguments))
        return;

    // Kept in the settings from the start, as every change is: a quit by the
    // watchdog then saves what a normal quit writes.
    commands.saveLastOpenFolder();

    createWindow();
    xEventWake = std::make_unique<XEventWake>();
    uiMap = UiMap::fromEnvironment();
    session.startPool();
    writeSystemLines();
    commands.armStartupWork (RecipePackage::builtIn(), RecipePackage::builtInHash());

    // argv, not the joined text: paths with spaces or quotes stay whole.
    handleCommandLine (arguments);

    // The first tick's one-off work is part of getting ready: it runs as soon as
    // the message loop turns, not a whole interval later.
    startTimer (1);
}

namespace
{
    std::unique_ptr<SingleInstance> claimedAtLaunch;

    juce::String whyNotPrimary (SingleInstance::Role role, const SingleInstance& instance)
    {
        return role == SingleInstance::Role::unreachable
                   ? juce::String ("another instance holds the data folder and does not answer")
                   : instance.lockError();
    }
}

int CuvantrelApplication::claimInstance (const juce::StringArray& arguments)
{
    const auto dataFolder = DataFolder::locationFor (DataFolder::applicationFile());
    dataFolder.createDirectory();
    auto instance = std::make_unique<SingleInstance> (dataFolder);
    const auto role = instance->claim (CommandLine::makePathsAbsolute (arguments, juce::File::getCurrentWorkingDirectory()));

    if (role == SingleInstance::Role::handedOver)
        return 0;

    // Only the instance that opens the window needs a display. Without one it
    // ends here, before the stores, the log and the window are made; the lock
    // and the socket go with the instance object.
    const auto why = role == SingleInstance::Role::primary ? DisplayCheck::whyNoDisplay()
                                                           : whyNotPrimary (role, *instance);
    if (why.isEmpty())
    {
        claimedAtLaunch = std::move (instance);
        return -1;
    }

    instance.reset();
    std::fprintf (stderr, "%s\n", why.toRawUTF8());
    AppLogger::appendLine (dataFolder.getChildFile ("log.txt"), why);
    return 1;
}

void CuvantrelApplication::setLaunchArguments (juce::StringArray arguments)
{
    launchArguments = std::move (arguments);
}

bool CuvantrelApplication::startSingleInstance (const juce::StringArray& arguments)
{
    const bool claimed = claimedAtLaunch != nullptr;
    singleInstance = claimed ? std::move (claimedAtLaunch)
                             : std::make_unique<SingleInstance> (stores.getDataFolder());

    const auto handOver = CommandLine::makePathsAbsolute (arguments, juce::File::getCurrentWorkingDirectory());

    const auto role = claimed ? SingleInstance::Role::primary : singleInstance->claim (handOver);

    if (role == SingleInstance::Role::primary)
    {
        singleInstance->listen ([] (const juce::StringArray& received)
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
        return true;
    }

    handedOver = true;

    if (role != SingleInstance::Role::handedOver)
    {
        writeToAppLog (whyNotPrimary (role, *singleInstance));
        setApplicationReturnValue (1);
    }

    singleInstance.reset();
    quit();
    return false;
}

void CuvantrelApplication::createWindow()
{
    const auto background = juce::LookAndFeel::getDefaultLookAndFeel()
                                .findColour (juce::ResizableWindow::backgroundColourId);

    mainWindow = std::make_unique<UserWindow> (getApplicationName(), background);
    mainWindow->addToDesktop();

    // The default palette's theme is in place before any content is made.
    auto lookAndFeel = std::make_unique<SVLookAndFeel> (&CuvantrelApplication::getSharedTypeface);
    lookAndFeel->setupTheme();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    mainWindow->lookAndFeel = std::move (lookAndFeel);

    mainWindow->setUsingNativeTitleBar (true);

    interfaceUser = new InterfaceUser();
    mainWindow->setContentOwned (interfaceUser, true);

    auto* self = static_cast<AppListener*> (this);
    ListenerArray::add (interfaceUser->appListeners, self);
    ListenerArray::add (interfaceUser->settingsComponent->appListeners, self);
    ListenerArray::add (interfaceUser->nucleusFlavourTron->appListeners, self);
    ListenerArray::add (interfaceUser->filesTreeView->appListeners, self);
    ListenerArray::add (interfaceUser->recipeList->appListeners, self);
    interfaceUser->recipeList->iconTypefaceSource = &CuvantrelApplication::getSharedTypeface;
    ListenerArray::add (interfaceUser->sidePanelHeader->appListeners, self);
    ListenerArray::add (interfaceUser->dialogComponent->appListeners, self);
    mainWindow->addAppListener (this);

    interfaceUser->fileMenuSource = [this] { return createFileMenu(); };
    interfaceUser->paletteSource = [this]
    {
        juce::Array<juce::Colour> colours;
        for (auto argb : session.getPalette())
            colours.add (juce::Colour (argb));
        return colours.isEmpty() ? InterfaceUser::defaultPalette() : colours;
    };

    attachViews (interfaceUser, interfaceUser->dialogComponent.get());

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

    setMode (WindowMode::main, true);
    mainWindow->onFirstPaint = [this] { windowPainted = true; markReadyWhenDue(); };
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
    // However the quit came (signal, window, menu, script), the rest is bounded.
    QuitWatchdog::arm();

    commands.dropPendingCommandLine();

    // A script waiting in a form or chooser waits only while the form's timer runs.
    if (interfaceUser != nullptr)
    {
        interfaceUser->stopTimer();
        interfaceUser->dialogComponent->stopTimer();
    }

    session.stopPool();
    uiMap.reset();
    xEventWake.reset();

    if (mainWindow != nullptr)
    {
        mainWindow->removeAppListener (this);
        detachViews();
        interfaceUser = nullptr;
        mainWindow.reset();
    }

    session.shutdown();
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
    QuitWatchdog::arm();

    // An open form ends with its current result, which the waiting script receives.
    if (interfaceUser != nullptr)
        interfaceUser->dialogComponent->poll (true);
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
void CuvantrelApplication::attachViews (InterfaceUserListener* ui, DialogComponentListener* dialog)
{
    ListenerArray::add (views.uiListeners, ui);
    ListenerArray::add (views.dialogListeners, dialog);
}

void CuvantrelApplication::detachViews()
{
    views.uiListeners.clear();
    views.dialogListeners.clear();
}

juce::MainMenuBar* CuvantrelApplication::getMenuBar() const noexcept
{
    return mainWindow != nullptr ? mainWindow->menuBar : nullptr;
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
    views.toUi ([&] (InterfaceUserListener& l) { l.logMessage (uiLine); });
}

void CuvantrelApplication::toggleMainWindow()
{
    windowVisible = ! windowVisible;
    if (mainWindow != nullptr)
        mainWindow->setVisible (windowVisible);
}

void CuvantrelApplication::showTooltip (int x, int y, const juce::String& text)
{
    if (text.isNotEmpty())
        tooltipWindow.displayTip ({ x, y }, text);
}

//==============================================================================
// The application timer, every 50 ms on the message thread: one-off start-up
// work on the first call after initialise, then the clean-up of finished jobs.
void CuvantrelApplication::timerCallback()
{
    if (getTimerInterval() != tickIntervalMs)
        startTimer (tickIntervalMs);

    if (consumeQuitSignal())
    {
        systemRequestedQuit();
        return;
    }

    commands.runStartupWork();
    session.cleanUpJobs (false);

    if (! firstTickDone)
    {
        firstTickDone = true;
        markReadyWhenDue();
    }
}

// Start-up is over once the first tick's work is done and the window has been
// painted; the window then says so to whoever watches the display.
void CuvantrelApplication::markReadyWhenDue()
{
    if (firstTickDone && windowPainted && ! readyMarked && mainWindow != nullptr)
    {
        readyMarked = true;
        markWindowReady (*mainWindow);
    }
}
