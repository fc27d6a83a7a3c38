/*
 * Complete fills each empty service slot with its desktop form and leaves alone any slot the
 * caller has already set. AttachToWindow later gives the dialog services the main window as their
 * parent, once that window exists. The ShowOptions entry edits a copy of the options in
 * COptionsDialog and hands it back only when the dialog is accepted. MakeSplash returns the splash
 * window in a guarded pointer.
 */
#include "ui/DesktopServicesFactory.h"

#include "app/OptionsSheet.h"
#include "browsers/BrowserCatalogue.h"
#include "platform/BridgePageSource.h"
#include "platform/BrowserMonitorControl.h"
#include "platform/DBusScreenSaver.h"
#include "platform/DesktopServices.h"
#include "platform/InstanceChannel.h"
#include "platform/SessionHotKeys.h"
#include "platform/SessionKeySink.h"
#include "platform/WaylandIdleTime.h"
#include "platform/XdgAutostart.h"
#include "platform/XdgEmailSender.h"
#include "store/BookmarkDocument.h"
#include "ui/MainWindow.h"
#include "ui/TesselApp.h"
#include "ui/WindowAssembly.h"
#include "ui/auth/LogindSleepNotifier.h"
#include "ui/browsersync/BrowserSyncCommands.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/dialogs/SplashDialog.h"
#include "ui/seams/PasswordDialog.h"
#include "ui/seams/QtFileChooser.h"
#include "ui/seams/QtPrompter.h"
#include "ui/search/FindBar.h"

#include <QCoreApplication>

namespace DesktopServicesFactory {

void Complete(CAppServices& services) {
    if (!services.Prompter)
        services.Prompter = std::make_unique<CQtPrompter>();
    if (!services.Files)
        services.Files = std::make_unique<CQtFileChooser>(nullptr);
    if (!services.Passwords)
        services.Passwords = std::make_unique<CQtPasswordProvider>(nullptr);
    if (!services.Mail)
        services.Mail = std::make_unique<CXdgEmailSender>();
    // The X11 forms need the application object (their socket watchers live on this thread);
    // without a display they register nothing and know no idle time.
    if (!services.HotKeys)
        services.HotKeys = MakeSessionHotKeys();
    if (!services.Idle)
        services.Idle = MakeSessionIdleTime();
    if (!services.Autostart)
        services.Autostart = std::make_unique<CXdgAutostart>();
    if (!services.Monitor)
        services.Monitor = std::make_unique<CBrowserMonitorControl>();
    if (!services.Keys)
        services.Keys = MakeSessionKeySink(services.Store.get());
    if (!services.ScreenSaver)
        services.ScreenSaver = MakeSessionScreenSaver();
    if (!services.Sleep)
        services.Sleep = std::make_unique<CLogindSleepNotifier>();
    if (!services.BrowserPages)
        services.BrowserPages = std::make_unique<CBridgePageSource>(InstanceChannel::Folder());
    // The display the key sink types on.
    if (!services.KeyboardFocus)
        services.KeyboardFocus = MakeSessionKeyboardFocus();
    if (!services.ShowOptions)
        services.ShowOptions = [](CMainWindow& frame) {
            // The options, store, prompter and other services come from the window's services at
            // call time, not from the services being completed here.
            const CMainWindowServices& s = frame.Services();
            COptionsDialogContext context;
            context.portable = s.Options->IsPortable();
            context.resolver = s.PortablePaths;
            context.store = s.Store;
            context.prompter = s.Prompter;
            context.fileChooser = s.Files;
            context.browserEnvironment = &CSystemBrowserEnvironment::Instance();
            // frame is captured by reference, so this callback is only usable while the window
            // exists.
            context.clearSearchHistory = [&frame] { frame.FindBar()->ClearAllSearchHistory(); };
            // A missing hot key or key sink service gives an empty way text instead of being
            // dereferenced.
            context.hotKeyWay = s.HotKeys ? s.HotKeys->Way() : QString();
            context.programPath = QCoreApplication::applicationFilePath();
            context.keyTypingWay = s.Keys ? s.Keys->Way() : QString();
            // The browser sync page is offered only when the window has that feature, and the
            // lambda keeps its raw pointer.
            if (CBrowserSyncCommands* sync = frame.Features().BrowserSync)
                context.browserSyncPage = [sync](QWidget* parent) {
                    return sync->MakeOptionsPage(parent);
                };
            // The dialog works on a copy, so cancelling leaves the live options untouched and
            // returns false; TakeOver applies the copy only after acceptance.
            COptionsValues copy = *s.Options;
            if (!COptionsDialog::Run(&frame, copy, context))
                return false;
            s.Options->TakeOver(copy);
            return true;
        };
}

void AttachToWindow(CAppServices& services, CMainWindow& frame) {
    // dynamic_cast skips services that are not the Qt forms, such as ones the caller supplied,
    // because only the Qt forms have SetParent.
    if (auto* prompter = dynamic_cast<CQtPrompter*>(services.Prompter.get()))
        prompter->SetParent(&frame);
    if (auto* files = dynamic_cast<CQtFileChooser*>(services.Files.get()))
        files->SetParent(&frame);
    if (auto* passwords = dynamic_cast<CQtPasswordProvider*>(services.Passwords.get()))
        passwords->SetParent(&frame);
}

QPointer<QWidget> MakeSplash(const QString& programFolder) {
    // The QPointer becomes null once the splash widget is deleted, so holders can tell when it is
    // gone.
    return QPointer<QWidget>(CSplashDialog::ShowSplash(programFolder));
}

} // namespace DesktopServicesFactory
