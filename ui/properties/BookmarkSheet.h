#pragma once

#include "ui/base/Dialog.h"
#include "ui/properties/AddBookmarkSheet.h"
#include "ui/properties/ItemValues.h"
#include "ui/properties/SheetContext.h"

#include <QPointer>
#include <QWidget>

class CItemAdvancedPage;
class CItemGeneralPage;
class CItemNotesPage;
class CItemPage;
class CItemPasswordPage;
class CBookmark;
class QDialogButtonBox;
class QTabWidget;

// The bookmark property sheet: every user-editable field of one bookmark on the pages General,
// Password, Notes and Advanced. It edits a copy of the values; nothing reaches the bookmark
// until StoreBookmark (OK, Apply). Used modally (CBookmarkSheetDialog) and embedded (the bookmark
// bar, the add-bookmark dialog).
class CBookmarkSheet final : public QWidget {
    Q_OBJECT
public:
    CBookmarkSheet(CBookmark* bookmark, CSheetContext context, QWidget* parent = nullptr);
    ~CBookmarkSheet() override;

    // Reset values on every page, no bookmark.
    void ResetPages();
    // ResetPages, then the bookmark's values (none: the reset values), shown in the controls.
    void LoadBookmark(CBookmark* bookmark);
    CBookmark* Bookmark() const { return m_bookmark; }
    // Shows the working values in every page's controls.
    void RefreshControls();
    // Takes the controls into the values, the active page first; false when a page refuses.
    bool Validate();
    // Marks every page unchanged.
    void ClearModified();
    bool IsModified() const;
    // Writes the values into the bookmark and raises BookmarkChanged on its folder.
    void StoreBookmark(CBookmark& bookmark);
    // With a bookmark shown and valid values: ClearModified, then StoreBookmark. True when
    // stored.
    bool Apply();

    CItemValues& Values() { return m_values; }
    const CSheetContext& Context() const { return m_context; }
    QTabWidget* Tabs() const { return m_tabs; }
    CItemGeneralPage* General() const { return m_general; }
    CItemPasswordPage* Password() const { return m_password; }
    CItemNotesPage* Notes() const { return m_notes; }
    CItemAdvancedPage* Advanced() const { return m_advanced; }

Q_SIGNALS:
    // Some page changed, or all are unchanged again.
    void ModifiedChanged(bool modified);

private:
    QList<CItemPage*> Pages() const;
    void UpdateNotesMark();

    CSheetContext m_context;
    CBookmark* m_bookmark = nullptr;
    CItemValues m_values;
    QTabWidget* m_tabs;
    CItemGeneralPage* m_general;
    CItemPasswordPage* m_password;
    CItemNotesPage* m_notes;
    CItemAdvancedPage* m_advanced;
};

// "Bookmark Properties": the sheet in a modal window with OK, Cancel and Apply. Apply stores
// at once; OK validates and closes, and the caller stores (EditBookmark does both).
class CBookmarkSheetDialog final : public CDialog {
    Q_OBJECT
public:
    static constexpr int kCaption = 130;

    CBookmarkSheetDialog(CBookmark* bookmark, const CSheetContext& context,
                         QWidget* parent = nullptr);
    CBookmarkSheet* Sheet() const { return m_sheet; }
    QDialogButtonBox* Buttons() const { return m_buttons; }

    // Runs the window for the bookmark; on OK its values are stored. True after OK.
    static bool EditBookmark(CBookmark* bookmark, const CSheetContext& context, QWidget* parent);

protected:
    bool Validate() override;

private:
    CBookmarkSheet* m_sheet;
    QDialogButtonBox* m_buttons;
};

// The sheet as the add-bookmark dialog embeds it.
class CAddBookmarkSheet final : public IAddBookmarkSheet {
public:
    CAddBookmarkSheet(const CSheetContext& context, QWidget* parent);
    ~CAddBookmarkSheet() override;

    QWidget* Widget() override;
    void ResetToNewBookmark() override;
    void SetNameAndUrl(const QString& name, const QString& url) override;
    QString Url() const override;
    void RetrieveName() override;
    bool Store(CBookmark& bookmark) override;
    void SetUrlChanged(std::function<void()> changed) override;

    CBookmarkSheet* Sheet() const { return m_sheet; }

private:
    QPointer<CBookmarkSheet> m_sheet; // a child of the dialog
    std::function<void()> m_urlChanged;
};

// The factory the main window gives the add-bookmark dialog.
AddBookmarkSheetFactory MakeAddBookmarkSheetFactory(CSheetContext context);
