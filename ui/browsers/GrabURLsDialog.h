#pragma once

#include "ui/base/Dialog.h"

#include <memory>

class CGrabURLs;
class QMenu;
class QPushButton;
class QTreeWidget;

// "Tessel - Add Bookmarks": the collected URLs with check boxes; the user ticks the ones to
// add. It works on a collection it is given and does not own; OK writes the ticks into the
// items' chosen flags, Cancel changes nothing. A newer collection handed to it while it is open
// (TakeOver) is kept by the dialog and shown instead.
class CGrabURLsDialog final : public CPersistDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 173;
    // The commands of its "Choose" menu.
    static constexpr int kCheckSelected = 33533;
    static constexpr int kCheckAll = 33534;
    static constexpr int kCheckNone = 33535;

    CGrabURLsDialog(CGrabURLs& urls, ISettingsStore* store, QWidget* parent = nullptr);
    ~CGrabURLsDialog() override;

    QTreeWidget* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* ChooseButton() const { return m_choose; }
    QMenu* ChooseMenu() const { return m_menu; }
    // Runs a command of the "Choose" menu.
    void RunChooseCommand(int id);
    // Toggles the tick of every selected row (what activating rows does).
    void ToggleSelected();

    // The collection shown now.
    CGrabURLs& Collection() const { return *m_urls; }
    // Shows a newer collection from now on (the dialog keeps it) and comes forward.
    void TakeOver(std::unique_ptr<CGrabURLs> urls);
    // The collection handed over while the dialog was open, if any.
    std::unique_ptr<CGrabURLs> TakeNewer();

protected:
    bool Validate() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();
    void UpdateOk();

    CGrabURLs* m_urls;
    std::unique_ptr<CGrabURLs> m_newer;
    QTreeWidget* m_list;
    QPushButton* m_ok;
    QPushButton* m_choose;
    QMenu* m_menu;
};
