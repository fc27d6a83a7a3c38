#pragma once

#include "ui/properties/ItemValues.h"
#include "ui/properties/SheetContext.h"
#include "webcheck/WebPageFetcherThread.h"

#include <QWidget>
#include <boost/signals2/connection.hpp>

#include <functional>
#include <memory>

class CQtNotifier;
class CBookmark;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QResizeEvent;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;

// One page of the bookmark property sheet: shows the working values in its controls and takes
// them back. Any edit marks the page changed.
class CItemPage : public QWidget {
    Q_OBJECT
public:
    CItemPage(const CSheetContext& context, QWidget* parent);

    virtual void ToControls(const CItemValues& values) = 0;
    // Takes the controls' values; false (after telling the user, with the focus in the box at
    // fault) when one is not acceptable.
    virtual bool FromControls(CItemValues& values) = 0;

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified);

Q_SIGNALS:
    void ModifiedChanged(bool modified);

protected:
    // Connected to every control's change signal; ignored while the page fills its controls.
    void MarkChanged();
    bool m_loading = false;
    const CSheetContext& m_context;

private:
    bool m_modified = false;
};

// General: name, URL, description, comment, tags, keyword, rating, dates, visits, highlight,
// and "Retrieve from website".
class CItemGeneralPage final : public CItemPage, private IWebPageRetrievalView {
    Q_OBJECT
public:
    CItemGeneralPage(const CSheetContext& context, QWidget* parent);
    ~CItemGeneralPage() override;

    void ToControls(const CItemValues& values) override;
    bool FromControls(CItemValues& values) override;

    // The retrieval of the page's name and description on a worker (WebPageRetrieve bits).
    // An automatic retrieval (of a pasted or added address) that fails is reported quietly
    // in the status bar and leaves a name made from the address; one the user asked for
    // says why in a message.
    void Retrieve(int what, bool automatic = false);
    // The options of the fetches (tests shorten the waits or point them elsewhere).
    void SetFetchOptions(CWebFetchOptions options) { m_fetchOptions = std::move(options); }

    QLineEdit* NameBox() const { return m_name; }
    QLineEdit* UrlBox() const { return m_url; }
    QLineEdit* DescriptionBox() const { return m_description; }
    QPlainTextEdit* CommentBox() const { return m_comment; }
    QLineEdit* TagsBox() const { return m_tags; }
    QLineEdit* KeywordBox() const { return m_keyword; }
    QSlider* RatingSlider() const { return m_rating; }
    QDateTimeEdit* AddedPicker() const { return m_added; }
    QDateTimeEdit* LastVisitPicker() const { return m_lastVisit; }
    QSpinBox* VisitsBox() const { return m_visits; }
    QPushButton* HighlightButton() const { return m_highlightButton; }
    QToolButton* RetrieveButton() const { return m_retrieve; }
    int HighlightId() const { return m_highlight; }
    void SetHighlightId(int id);
    // The least width at which none of the page's buttons is cut: its widest, Retrieve, on a row
    // of its own within the page's margins.
    int NarrowestWidth() const;

Q_SIGNALS:
    void UrlEdited();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // IWebPageRetrievalView
    QString UrlText() const override;
    void SetUrlText(const QString& url) override;
    void SetName(const QString& name) override;
    void SetDescription(const QString& description) override;
    void ShowRetrieveError(const QString& url, int what, const QString& reason) override;

    void UpdateLastVisitPickers();
    void UpdateIcon();
    void ApplyNameLook();
    void ChooseHighlight();
    void ChooseTags();

    QLineEdit* m_name;
    QLineEdit* m_url;
    QLineEdit* m_description;
    QPlainTextEdit* m_comment;
    QLineEdit* m_tags;
    QPushButton* m_tagsButton;
    QLineEdit* m_keyword;
    QSlider* m_rating;
    QLabel* m_ratingNumber;
    QDateTimeEdit* m_added;
    QDateTimeEdit* m_lastVisit;
    QSpinBox* m_visits;
    QPushButton* m_highlightButton;
    QLabel* m_icon;
    QToolButton* m_retrieve;
    // The row under the form holds the icon, Highlight and Retrieve; a page too narrow for the
    // three moves Retrieve to a row of its own below, so that no button is cut.
    QHBoxLayout* m_buttonRow = nullptr;
    QHBoxLayout* m_retrieveRow = nullptr;
    int m_highlight = 0;
    bool m_automaticRetrieval = false;
    COleDateTime m_lastVisitFallback;
    CWebFetchOptions m_fetchOptions;
    std::unique_ptr<CQtNotifier> m_notifier;
    std::unique_ptr<CWebPageRetrieval> m_retrieval;
};

// Password: user name, password, custom text, security level, typing options; shown only while
// the user is signed in.
class CItemPasswordPage final : public CItemPage {
    Q_OBJECT
public:
    CItemPasswordPage(const CSheetContext& context, QWidget* parent);

    void ToControls(const CItemValues& values) override;
    bool FromControls(CItemValues& values) override;

    // The bookmark whose secrets the page holds (none for a new one).
    void SetBookmark(CBookmark* bookmark) { m_bookmark = bookmark; }
    // Shows the secret controls while signed in, the sign-in prompt otherwise.
    void UpdateVisibility();
    bool SignedIn() const;

    QLineEdit* UserNameBox() const { return m_userName; }
    QLineEdit* PasswordBox() const { return m_password; }
    QPlainTextEdit* CustomTextBox() const { return m_customText; }
    QComboBox* SecurityList() const { return m_security; }
    QCheckBox* SendAfterCheck() const { return m_sendAfter; }
    QSpinBox* TabCountBox() const { return m_tabCount; }
    QCheckBox* SubmitCheck() const { return m_submit; }
    QPushButton* SignInButton() const { return m_signInButton; }
    QPushButton* GenerateButton() const { return m_generate; }
    QLabel* SignInPrompt() const { return m_prompt; }

    // Follows a sign-in or sign-out made elsewhere: shows or hides the secrets, and on sign-out
    // drops the decoded secrets of levels 1 and 2 (edits of the other fields are kept).
    void OnSignInStateChanged();
    // "Cop&y": the password to the clipboard, cleared again after the delay.
    void CopyPassword();
    QPushButton* CopyButton() const { return m_copy; }

    // The sheet's working values, which the sign-in and sign-out paths update.
    void SetValues(CItemValues* values) { m_values = values; }
    // Yes to message 157: validates and stores the sheet; false when validation failed.
    void SetStoreHandler(std::function<bool()> store) { m_store = std::move(store); }

private:
    void OnSignInButton();
    void Generate();
    void ClearSecretBoxes();

    CBookmark* m_bookmark = nullptr;
    CItemValues* m_values = nullptr;
    std::function<bool()> m_store;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QPushButton* m_generate;
    QPlainTextEdit* m_customText;
    QComboBox* m_security;
    QCheckBox* m_sendAfter;
    QSpinBox* m_tabCount;
    QCheckBox* m_submit;
    QLabel* m_prompt;
    QPushButton* m_signInButton;
    QList<QWidget*> m_secretWidgets;
    QList<QLabel*> m_hotKeyTexts;
    QPushButton* m_copy;
    boost::signals2::scoped_connection m_signInWatch;
    bool m_wasSignedIn = false;

public:
    const QList<QLabel*>& HotKeyTexts() const { return m_hotKeyTexts; }
};

// Notes: the long notes; Tab types a tab character.
class CItemNotesPage final : public CItemPage {
    Q_OBJECT
public:
    CItemNotesPage(const CSheetContext& context, QWidget* parent);
    void ToControls(const CItemValues& values) override;
    bool FromControls(CItemValues& values) override;
    QPlainTextEdit* NotesBox() const { return m_notes; }

private:
    QPlainTextEdit* m_notes;
};

// Advanced: the browser that opens the bookmark, exclusion from the dead link check.
class CItemAdvancedPage final : public CItemPage {
    Q_OBJECT
public:
    CItemAdvancedPage(const CSheetContext& context, QWidget* parent);
    void ToControls(const CItemValues& values) override;
    bool FromControls(CItemValues& values) override;
    QCheckBox* OpenWithCheck() const { return m_openWith; }
    QComboBox* BrowserList() const { return m_browser; }
    QCheckBox* ExcludeCheck() const { return m_exclude; }

private:
    int PreferredBrowser() const;
    QCheckBox* m_openWith;
    QComboBox* m_browser;
    QCheckBox* m_exclude;
};
