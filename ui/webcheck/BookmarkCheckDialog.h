#pragma once

#include "ui/base/Dialog.h"

#include <QIcon>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

class CBookmarkCheckJob;
class CLinkCheck;
class CFolder;
class CBookmark;
class INotifier;
class IPrompter;
class ISettingsStore;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Dead Link Check": the progress of a running check, the bookmarks that failed with their
// proposed actions, and the commands that review and apply them. The check itself (queue,
// jobs, scores, rows, actions) is the core's CLinkCheck, which the dialog owns; the jobs'
// notifications reach it on the user-interface thread through a notifier that outlives the
// dialog, so a late one from a job that was under way when the dialog closed goes nowhere.
class CSiteIcons;

class CBookmarkCheckDialog final : public CDialog {
    Q_OBJECT
public:
    static constexpr const char* kSection = "BookmarkChk";

    // What the dialog needs of the window around it; every member may stay empty (the
    // commands that need it are then disabled).
    struct Services {
        ISettingsStore* Store = nullptr;
        IPrompter* Prompter = nullptr;
        // Opens one bookmark with the launcher ("Open &old URL", "Open &new URL", "&Open").
        std::function<void(CBookmark*)> Open;
        // The bookmark's properties sheet, modal; true when it was stored.
        std::function<bool(QWidget* parent, CBookmark*)> Properties;
        // Selects the bookmark in the main window.
        std::function<void(CBookmark*)> Locate;
        // The main window's pin state.
        std::function<bool()> IsPinned;
        std::function<void(bool)> SetPinned;
        // The folder tree and list are told that a folder's contents changed.
        std::function<void(CFolder*)> FolderChanged;
        // The number of executors (tests use fewer); 0: the check's own.
        int Executors = 0;
        // The rows' site icons (the window's one provider); without it every row has the
        // bookmark icon.
        CSiteIcons* SiteIcons = nullptr;
    };

    CBookmarkCheckDialog(CFolder* trash, Services services, QWidget* parent = nullptr);
    ~CBookmarkCheckDialog() override;

    // Queues the bookmarks; before or after Open.
    void AddBookmarks(const QList<CBookmark*>& bookmarks);
    // Starts the check and, unless modeless, runs the modal loop.
    int Open();

    CLinkCheck& Check() const { return *m_check; }
    // The result list and its rows' jobs in the order shown.
    QTreeWidget* ResultList() const { return m_list; }
    CBookmarkCheckJob* JobOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(const CBookmarkCheckJob* job) const;

    // The commands of the buttons and the row menu, for the window and for tests.
    void SetPaused(bool paused);
    void ApplyChanges();
    void SelectRecommended();
    void SelectAll(bool ticked);
    // The three choices: LinkCheckAction Delete, Exclude or ChangeUrl for the selected rows.
    void ChooseAction(int action);
    // Typing in the new URL box.
    void EditNewUrl(const QString& text);
    void OpenOldUrl();
    void OpenNewUrl();
    void EditProperties();
    void DeleteRowNow();
    void LocateRow();
    // The row menu as it would open now for the current row (not shown).
    std::unique_ptr<class QMenu> MakeRowMenu();

    // Stored column widths "ResColCX" and their defaults.
    static std::vector<int> ReadColumnWidths(const ISettingsStore* store);
    static constexpr int kDefaultWidths[7] = {160, 175, 140, 220, 120, 40, 110};

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ConnectHooks();
    void RefreshProgress();
    void RebuildRows();
    void FillItem(QTreeWidgetItem* item, int row);
    // The row's site icon, else the bookmark icon (the file icon for a file).
    QIcon RowIcon(int row) const;
    void RefreshIcons();
    void UpdateRow(int row);
    int RowIndex(const CBookmarkCheckJob* job) const;
    std::vector<int> SelectedRows() const;
    CBookmarkCheckJob* CurrentJob() const;
    void OnCurrentChanged();
    void UpdateButtons();
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void OnCompleted();
    void SortBy(int column);
    void ShowRowMenu(const QPoint& pos);
    void StopCheck();

    Services m_services;
    std::unique_ptr<CLinkCheck> m_check;
    bool m_pinnedAtOpen = false;
    bool m_filling = false;
    bool m_stopped = false;
    bool m_ascending[7] = {true, true, true, true, true, true, true};
    int m_sortColumn = -1;

    QLabel* m_progressLine = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_percent = nullptr;
    QCheckBox* m_pause = nullptr;
    QLabel* m_failedLine = nullptr;
    QTreeWidget* m_list = nullptr;
    QCheckBox* m_change = nullptr;
    QRadioButton* m_delete = nullptr;
    QRadioButton* m_exclude = nullptr;
    QRadioButton* m_newUrl = nullptr;
    QLineEdit* m_urlEdit = nullptr;
    QPushButton* m_openOld = nullptr;
    QPushButton* m_openNew = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_properties = nullptr;
    QPlainTextEdit* m_advice = nullptr;
    QCheckBox* m_pin = nullptr;
};

// The notifier of the link check windows: delivers on the application's thread and lives as
// long as the application.
INotifier& LinkCheckNotifier();
