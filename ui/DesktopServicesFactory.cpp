#include "ui/DesktopServicesFactory.h"

#include "platform/DesktopServices.h"
#include "store/RodoRuveDoc.h"
#include "ui/MainFrame.h"
#include "ui/RodoRuveApp.h"
#include "ui/dialogs/SplashDlg.h"
#include "ui/seams/PasswordDialog.h"
#include "ui/seams/QtFileChooser.h"
#include "ui/seams/QtPrompter.h"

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
}

void AttachToWindow(CAppServices& services, CMainFrame& frame) {
    if (auto* prompter = dynamic_cast<CQtPrompter*>(services.Prompter.get()))
        prompter->SetParent(&frame);
    if (auto* files = dynamic_cast<CQtFileChooser*>(services.Files.get()))
        files->SetParent(&frame);
    if (auto* passwords = dynamic_cast<CQtPasswordProvider*>(services.Passwords.get()))
        passwords->SetParent(&frame);
}

QPointer<QWidget> MakeSplash(const QString& programFolder) {
    return QPointer<QWidget>(CSplashDlg::ShowSplash(programFolder));
}

} // namespace DesktopServicesFactory
