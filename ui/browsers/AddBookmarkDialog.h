#pragma once

#include "ui/base/Dialog.h"
#include "ui/properties/AddBookmarkSheet.h"

#include <boost/signals2/connection.hpp>

#include <functional>
#include <memory>

class CFolderSelectorComboBox;
class CFolderPickerTree;
class CGrabURLs;
class CBookmarkDocument;
class CFolder;
class CBookmark;
class CSiteIcons;
class QCheckBox;
class QLabel;
class QPushButton;

// "Add Bookmark %1 of %2 (%3 Added) to Tessel": walks through the chosen items of a collection
// one at a time. For each the embedded bookmark sheet shows the URL and title beside the
// document's folder tree; Add puts the bookmark into the folder selected there, Skip passes it
// by. The collection is not owned.
class CAddBookmarkDialog final : public CPersistDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 165;

    // What the dialog asks of the main window; every member may be empty.
    struct CActions {
        // The duplicates window for a URL, modal over parent.
        std::function<void(QWidget* parent, const QString& url)> ShowDuplicates;
        // A bookmark was added: the main window shows it (its folder and the bookmark selected).
        std::function<void(CBookmark*)> ShowBookmark;
        // The tree orders folders as the main window's folder tree does.
        bool SortByName = true;
        // The page's site icon beside its host (the window's one provider); none without it.
        CSiteIcons* SiteIcons = nullptr;
    };

    // The sheet comes from the factory (it must give one).
    CAddBookmarkDialog(CBookmarkDocument& doc, CGrabURLs& urls,
                       const AddBookmarkSheetFactory& sheets, CActions actions,
                       ISettingsStore* store, QWidget* parent = nullptr);
    ~CAddBookmarkDialog() override;

    IAddBookmarkSheet& Sheet() const { return *m_sheet; }
    CFolderPickerTree* Tree() const { return m_tree; }
    CFolderSelectorComboBox* FolderFinder() const { return m_finder; }
    QCheckBox* PreselectBox() const { return m_preselect; }
    QLabel* PathLabel() const { return m_path; }
    QLabel* DuplicateText() const { return m_duplicateText; }
    QLabel* SiteIcon() const { return m_siteIcon; }
    QLabel* SiteHost() const { return m_siteHost; }
    QPushButton* DuplicatesButton() const { return m_duplicates; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* SkipButton() const { return m_skip; }
    QPushButton* NewFolderButton() const { return m_newFolder; }

    CFolder* TargetFolder() const { return m_target; }
    int Added() const { return m_added; }
    int Skipped() const { return m_skipped; }
    int ChosenCount() const { return m_chosen; }
    // The item shown now (-1 once the walk has ended).
    int Cursor() const { return m_cursor; }

    void Add();
    void Skip();
    // "New folder...": the name comes from askName (the folder dialog when empty).
    void NewFolder();
    void SelectViewed();
    void SetAskFolderName(std::function<std::optional<QString>(QWidget*)> ask) {
        m_askName = std::move(ask);
    }

    // The caption for the counters.
    static QString Caption(int number, int chosen, int added);

protected:
    void OnFirstShow() override;

private:
    void LoadNext();
    void SelectFolder(CFolder* folder);
    void OnFolderSelected();
    void OnPreselectToggled(bool on);
    void UpdateDuplicate();
    // The site icon and host of the URL shown, at the screen's scale.
    void UpdateSiteIcon();
    bool IsLiveFolder(const CFolder* folder) const;
    void Abandon();

    CBookmarkDocument& m_doc;
    CGrabURLs& m_urls;
    CActions m_actions;
    std::unique_ptr<IAddBookmarkSheet> m_sheet;
    std::function<std::optional<QString>(QWidget*)> m_askName;
    CFolderPickerTree* m_tree;
    CFolderSelectorComboBox* m_finder;
    QLabel* m_path;
    QCheckBox* m_preselect;
    QPushButton* m_newFolder;
    QPushButton* m_selectViewed;
    QLabel* m_duplicateText;
    QLabel* m_siteIcon;
    QLabel* m_siteHost;
    QPushButton* m_duplicates;
    QPushButton* m_add;
    QPushButton* m_skip;
    CFolder* m_target = nullptr;
    int m_cursor = -1;
    int m_chosen = 0;
    int m_added = 0;
    int m_skipped = 0;
    bool m_ready = false;
    boost::signals2::scoped_connection m_emptied;
    boost::signals2::scoped_connection m_reloaded;
};
