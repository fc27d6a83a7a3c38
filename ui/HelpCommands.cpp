/*
 * Registers the User Guide and About handlers on the window's actions. Both look for files
 * relative to the program folder, which comes from the window's services or, when that is empty,
 * from the executable's folder. URLs open through the services' OpenUrl when it is set and through
 * QDesktopServices otherwise, and the About dialog is given the same opener. A failure is reported
 * through the prompter when there is one, and the command returns false.
 */
#include "ui/HelpCommands.h"

#include "app/IniSettingsStore.h"
#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"
#include "common/Prompter.h"
#include "store/BookmarkDocument.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/dialogs/AboutDialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

// With the window widget as its QObject parent, this object is deleted together with the window.
CHelpCommands::CHelpCommands(CWindowContext& frame) : QObject(frame.Widget()), m_window(frame) {
    setObjectName(QStringLiteral("helpCommands"));
    CActionCollection& actions = frame.Actions();
    actions.SetHandler(kUserGuide, [this] { OpenUserGuide(); });
    actions.SetHandler(kAbout, [this] { ShowAbout(); });
}

QString CHelpCommands::ProgramFolder() const {
    const QString& folder = m_window.Services().ProgramFolder;
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

QString CHelpCommands::UserGuidePath() const {
    return UserGuide::Find(ProgramFolder());
}

bool CHelpCommands::Open(const QUrl& url) const {
    const auto& open = m_window.Services().OpenUrl;
    // An empty std::function counts as unset, and then the desktop opener is used.
    return open ? open(url) : QDesktopServices::openUrl(url);
}

bool CHelpCommands::OpenUserGuide() {
    IPrompter* prompter = m_window.Services().Prompter;
    const QString path = UserGuidePath();
    // An empty path means no guide was found. The message names the relative path and the
    // share/tessel folder next to the program folder's parent; for example, /opt/tessel/bin gives
    // /opt/tessel/share/tessel.
    if (path.isEmpty()) {
        if (prompter)
            prompter->AskText(
                tr("The user guide is not installed: %1 was not found beside the program or in %2.")
                    .arg(UserGuide::RelativePath(),
                         QDir::cleanPath(ProgramFolder() + QStringLiteral("/../share/tessel"))),
                PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    if (Open(QUrl::fromLocalFile(path)))
        return true;
    if (prompter)
        prompter->AskText(tr("Cannot show the user guide %1: no program to show web pages was "
                             "found.")
                              .arg(path),
                          PromptButtons::Ok, PromptIcon::Warning);
    return false;
}

CAboutInfo CHelpCommands::AboutInfo() const {
    const CMainWindowServices& services = m_window.Services();
    CAboutSources sources;
    sources.ProgramFolder = ProgramFolder();
    // Only an INI store has a file path to report; other stores leave SettingsFile empty.
    if (const auto* ini = dynamic_cast<const CIniSettingsStore*>(services.Store))
        sources.SettingsFile = ini->FilePath();
    if (const COptionsSheet* options = services.Options) {
        sources.Portable = options->IsPortable();
        sources.BackupToMethod = options->BackupToMethod;
        // The backup folder goes through the portable path resolver when there is one; otherwise
        // the stored path is shown as written.
        sources.BackupFolder = services.PortablePaths
                                   ? services.PortablePaths->Resolve(options->BackupStaticPath)
                                   : options->BackupStaticPath;
    }
    sources.BookmarkFile = m_window.Document().PathName();
    sources.UserGuide = UserGuidePath();
    return CAboutInfo::Make(sources);
}

void CHelpCommands::ShowAbout() {
    CAboutDialog dlg(
        AboutInfo(), [this](const QUrl& url) { return Open(url); }, m_window.Widget());
    dlg.exec();
}
