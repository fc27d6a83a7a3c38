#pragma once

#include <QPointer>
#include <QString>

struct CAppServices;
class CMainWindow;
class QWidget;

// The desktop forms of the program's services: message boxes, file dialogs, the password
// dialog, the mail program, X11 hot keys and idle time, autostart files, the browser monitor,
// the Options dialog and the splash window.
namespace DesktopServicesFactory {

// Fills every member the caller left empty.
void Complete(CAppServices& services);
// Gives the services that show windows the main window as their owner.
void AttachToWindow(CAppServices& services, CMainWindow& frame);
// The splash window, shown; nullptr when none could be made.
QPointer<QWidget> MakeSplash(const QString& programFolder);

} // namespace DesktopServicesFactory
