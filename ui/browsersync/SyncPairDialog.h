#pragma once

#include "sync/SyncPairChoice.h"

#include <QDialog>

class CFolder;
class QButtonGroup;
class QComboBox;
class QDialogButtonBox;
class QLabel;

// "Sync with browser": a thin dialog over CSyncPairChoice. The browser profile and one of its
// folders, the first synchronization's mode ("merge both", "browser to Tessel", "Tessel to
// browser") and the preview of what it would add, change and remove on each side; OK starts
// the pair.
class CSyncPairDialog final : public QDialog {
    Q_OBJECT
public:
    CSyncPairDialog(BrowserSync::CBrowserSyncer& syncer, CFolder& folder, QWidget* parent);

    const CSyncPairChoice& Choice() const { return m_choice; }

private:
    void ReadProfile();
    void ReadPreview();
    void Show();

    BrowserSync::CBrowserSyncer& m_syncer;
    CSyncPairChoice m_choice;
    QComboBox* m_profiles = nullptr;
    QComboBox* m_folders = nullptr;
    QButtonGroup* m_modes = nullptr;
    QLabel* m_preview = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    int m_generation = 0; // answers to older questions are dropped
};
