/*
 * Holds the first-run wizard's answers and rules without widgets. Init sets every page's defaults
 * from the portable flag and HasTray, and picks the File page's choice by whether the proposed
 * file already exists. LeaveFilePage checks that choice through a prompter and fixes Path. CopyTo
 * then moves the answers into the settings, forcing off in portable mode what the wizard does not
 * offer there.
 */
#include "app/SetupWizardValues.h"

#include "app/OptionsSheet.h"
#include "common/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString CSetupWizardValues::DefaultFileName() {
    return QStringLiteral("TesselBookmarks.tsb");
}

QString CSetupWizardValues::DefaultDocumentsTarget() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // With no documents location known, the home folder is used, so the target is never just
    // "/Tessel".
    if (documents.isEmpty())
        documents = QDir::homePath();
    return documents + QStringLiteral("/Tessel");
}

void CSetupWizardValues::Init(bool portable, const QString& programFolder,
                              const QString& documentsTarget) {
    Portable = portable;
    ProgramFolder = programFolder;
    // Trailing slashes are dropped so PathFor adds exactly one; a lone "/" stays, and "/opt/t//"
    // gives "/opt/t/TesselBookmarks.tsb".
    while (ProgramFolder.size() > 1 && ProgramFolder.endsWith(QLatin1Char('/')))
        ProgramFolder.chop(1);
    DocumentsTarget = documentsTarget;
    Choice = portable ? InProgramFolder : InDocuments;
    Path.clear();
    const QString proposed = PathFor(Choice);
    // A file already at the proposed place is offered for opening instead of being replaced.
    if (QFileInfo(proposed).isFile()) {
        Choice = OpenExisting;
        Path = proposed;
    }
    StartWithWindows = !portable;
    StartMin = !portable && HasTray;
    StartWithBrowser = !portable;
    ExitWithBrowser = false;
    AddToIE = !portable;
}

QString CSetupWizardValues::PathFor(int choice) const {
    // Only choice 1 uses the program folder; every other number, 2 and 3 included, gives the
    // documents target.
    const QString& folder = choice == InProgramFolder ? ProgramFolder : DocumentsTarget;
    return folder + QLatin1Char('/') + DefaultFileName();
}

bool CSetupWizardValues::LeaveFilePage(IPrompter& prompter) {
    switch (Choice) {
    case InDocuments:
    case InProgramFolder: {
        const QString path = PathFor(Choice);
        // With no existing file nothing is asked; any answer but Yes keeps the page and leaves
        // Path unchanged.
        if (QFileInfo::exists(path) && prompter.Ask(ReplaceQuestion, {path}, PromptButtons::YesNo,
                                                    PromptIcon::Question) != PromptAnswer::Yes)
            return false;
        Path = path;
        return true;
    }
    case OpenExisting:
        if (Path.isEmpty() || !QFileInfo(Path).isFile()) {
            prompter.Ask(InvalidPathMessage, PromptButtons::Ok, PromptIcon::Warning);
            return false;
        }
        // A relative entry is resolved against the current folder here.
        Path = QFileInfo(Path).absoluteFilePath();
        return true;
    default:
        Path.clear();
        return true;
    }
}

void CSetupWizardValues::SetStartWithBrowser(bool on) {
    StartWithBrowser = on;
    if (!on)
        ExitWithBrowser = false;
}

void CSetupWizardValues::CopyTo(COptionsValues& options) const {
    options.StartWithWindows = StartWithWindows && !Portable;
    options.StartMin = StartMin;
    options.StartWithBrowser = StartWithBrowser && !Portable;
    // Exit with the browser is stored only together with start with the browser, so both end up
    // off in portable mode.
    options.ExitWithBrowser = StartWithBrowser && !Portable && ExitWithBrowser;
    options.HKMainWnd = HKMainWnd;
    options.HKAddBookmark = HKAddBookmark;
    options.PrefBrowser = PrefBrowser;
    options.BrowserPaths = BrowserPaths;
    options.AddToIE = AddToIE && !Portable;
}

QString CSetupWizardValues::BrowserImportText(const QStringList& browsers) {
    if (browsers.isEmpty())
        return QStringLiteral("Import bookmarks from &browser files");
    // The ampersand marks the first browser's first letter as the shortcut; three names give
    // "&Firefox, Chromium and Opera", with "and" only before the last.
    QString names = QLatin1Char('&') + browsers.first();
    for (qsizetype i = 1; i < browsers.size(); ++i)
        names += (i + 1 == browsers.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) +
                 browsers[i];
    return QStringLiteral("Import bookmarks from ") + names;
}
