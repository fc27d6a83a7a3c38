#include "ui/DesktopServicesFactory.h"

#include "common/FileChooser.h"
#include "common/PasswordProvider.h"
#include "common/Prompter.h"
#include "platform/DesktopServices.h"
#include "store/RodoRuveDoc.h"
#include "ui/MainFrame.h"
#include "ui/RodoRuveApp.h"

namespace DesktopServicesFactory {

void Complete(CAppServices& services) {
    if (!services.Mail)
        services.Mail = std::make_unique<CXdgEmailSender>();
}

void AttachToWindow(CAppServices&, CMainFrame&) {}

QPointer<QWidget> MakeSplash(const QString&) {
    return nullptr;
}

} // namespace DesktopServicesFactory
