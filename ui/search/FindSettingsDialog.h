#pragma once

#include "search/BookmarkFinder.h"
#include "ui/base/Dialog.h"

#include <QTime>

class CFolder;
class IPrompter;
class ISettingsStore;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// What the Find Settings dialog works with besides the criteria. All may be missing.
struct CFindSettingsServices {
    // The folder the folder picker shows (the document's root folder).
    CFolder* Root = nullptr;
    // The picker keeps its size here.
    ISettingsStore* Store = nullptr;
    // Message 344.
    IPrompter* Prompter = nullptr;
};

// "Find Settings": edits a set of search criteria. It shows a copy of them: the words, any or
// all words, the scope (all folders, or one folder with or without its subfolders), the fields
// to look in and the four ranges, each Any, And between or Or between with its two limits. On
// OK the ranges are checked (message 344) and the values go into the criteria it was given.
class CFindSettingsDialog : public CDialog {
    Q_OBJECT
public:
    CFindSettingsDialog(CBookmarkFinder& finder, const CFindSettingsServices& services,
                        QWidget* parent = nullptr);

    // The criteria the controls show now (what OK would take, before its checks).
    CBookmarkFinder Edited() const;
    // The scope folder the dialog holds (the finder's, or the one chosen with Browse).
    CFolder* ScopeFolder() const { return m_folder; }

    // "Re&set": the defaults, shown.
    void ResetToDefaults();
    // "&Browse...": the folder picker; on OK its folder becomes the scope and "T&his folder:"
    // is selected.
    void Browse();

    // The checks of OK: every range that is not Any has its upper limit not below the lower
    // one and its end date not before its start date.
    static bool RangesValid(const CBookmarkFinder& edited);

protected:
    bool Validate() override;

private:
    struct CRange {
        quint32 onBit;
        QComboBox* mode = nullptr;
        QSpinBox* minBox = nullptr;
        QSpinBox* maxBox = nullptr;
        QDateEdit* fromEdit = nullptr;
        QDateEdit* toEdit = nullptr;
        QTime fromTime;
        QTime toTime;
    };
    struct CField {
        quint32 bit;
        QCheckBox* box;
    };

    void Build();
    void Show(const CBookmarkFinder& finder);
    void UpdateRangeControls();
    void ShowFolderPath();
    CRange* RangeOf(quint32 onBit);

    CBookmarkFinder& m_finder;
    CFindSettingsServices m_services;
    CFolder* m_folder = nullptr;

    QLineEdit* m_text = nullptr;
    QRadioButton* m_anyWord = nullptr;
    QRadioButton* m_allWords = nullptr;
    QRadioButton* m_allFolders = nullptr;
    QRadioButton* m_thisFolder = nullptr;
    QLineEdit* m_folderText = nullptr;
    QPushButton* m_browse = nullptr;
    QCheckBox* m_subfolders = nullptr;
    QPushButton* m_reset = nullptr;
    QList<CField> m_fields;
    QList<CRange> m_ranges;
};

// The same dialog run as the Advanced Find command.
class CAdvancedFindDialog : public CFindSettingsDialog {
    Q_OBJECT
public:
    using CFindSettingsDialog::CFindSettingsDialog;
};
