#pragma once

#include "app/SetupWizardValues.h"
#include "ui/browsers/BrowserLocationEditor.h"

#include <QWizard>

#include <functional>

class CDocumentCommands;
class CImportExportCommands;
class CWindowContext;
class IFileChooser;
class IPrompter;
class QComboBox;

// The first-run setup wizard ("Setup Wizard"): Welcome, the bookmark file's place, the hot
// keys, the preferred browser with the program locations, the first-run imports, the start-up
// behaviour, the browser toolbar option (not in portable mode) and Complete. The pages draw and
// read a CSetupWizardValues; Finish leaves the answers there for SetupWizard::Finish.
class CSetupWizard final : public QWizard {
    Q_OBJECT
public:
    enum PageId {
        Welcome = 1,
        File = 2,
        HotKey = 3,
        Browser = 4,
        Import = 5,
        Startup = 6,
        Browser2 = 7,
        Complete = 8,
    };

    CSetupWizard(CSetupWizardValues& values, IPrompter& prompter, IFileChooser* files,
                 QWidget* parent = nullptr);

    CSetupWizardValues& Values() { return m_values; }
    IPrompter& Prompter() { return m_prompter; }
    IFileChooser* Files() { return m_files; }
    // Replaces the Browser Profile dialog of the browser page (tests).
    void SetLocationEditor(BrowserProfile::LocationEditor edit) {
        m_editLocation = std::move(edit);
    }
    const BrowserProfile::LocationEditor& LocationEditor() const { return m_editLocation; }

    // Cancel, enabled on every page: on every page but the browser toolbar page asks message
    // 211 first.
    void reject() override;

private:
    CSetupWizardValues& m_values;
    IPrompter& m_prompter;
    IFileChooser* m_files;
    BrowserProfile::LocationEditor m_editLocation;
};

namespace SetupWizard {

// The browser picker of the wizard: the catalogue in list order without obsolete browsers,
// each item's data the browser id.
void FillBrowserPicker(QComboBox* picker);

// The location the wizard's browser page proposes for a browser id (the settings' stored
// locations are not used). Empty while no discovery is plugged in.
using LocationFinder = std::function<QString(int browserId)>;
void SetLocationFinder(LocationFinder finder);
QString DiscoverLocation(int browserId);

// The finish sequence for the main window: a new document; the chosen imports into its root
// folder; the answers copied into the settings, which are saved and applied; then the
// bookmark file created, opened or left unsaved as chosen. The new document and the file go
// through the document commands and the imports through the import commands when given.
void Finish(CWindowContext& frame, CDocumentCommands* documents, CImportExportCommands* imports,
            const CSetupWizardValues& values, const QString& programFolder);

// Shows the wizard modally over the main window and, when it is finished, runs Finish. True
// when finished; false when cancelled.
bool Run(CWindowContext& frame, CDocumentCommands* documents, CImportExportCommands* imports,
         const QString& programFolder, bool portable);

} // namespace SetupWizard
