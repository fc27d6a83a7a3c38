/*
 * Builds the pages of a bookmark's properties sheet: general fields, password details, notes and
 * advanced browser options. Each page derives from CItemPage, loads a CItemValues in ToControls
 * and writes it back in FromControls. While a page loads, m_loading is set so the control signals
 * routed through MarkChanged do not mark it modified, and SetModified emits ModifiedChanged only
 * on a real change. The general page fetches a name and description from the web through a
 * retrieval object that takes the page as its view. The password page shows its secret controls
 * only while signed in, and clears the secret boxes on sign-out unless the secrets were loaded.
 */
#include "ui/properties/ItemPages.h"

#include "app/OptionsSheet.h"
#include "common/Notifier.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "security/Blowfish.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/HighlightManager.h"
#include "store/TagItem.h"
#include "store/TagManager.h"
#include "store/TagManagerChoice.h"
#include "ui/base/UiIcons.h"
#include "ui/browsers/BrowserPicker.h"
#include "ui/dialogs/HotKeyEdit.h"
#include "ui/marks/HighlightLook.h"
#include "ui/marks/TagDialog.h"
#include "ui/passwords/PasswordGeneratorDialog.h"
#include "ui/properties/BrowserChoice.h"
#include "ui/properties/HighlightChoice.h"
#include "ui/seams/SecretClipboard.h"
#include "ui/seams/SignInControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// String table ids: the picker text for the unvisited mark, the sign-in and sign-out captions, the
// sign-out question, and the newline-separated security level names.
constexpr int kUnvisitedText = 133;
constexpr int kSignInText = 149;
constexpr int kSignOutText = 150;
constexpr int kSignOutQuestion = 157;
constexpr int kSecurityChoices = 351;
// Upper bounds of the visit count and tab count spin boxes.
constexpr int kMaxVisits = 9999999;
constexpr int kMaxTabCount = 75;

// The earliest time the last-visit picker takes; it stands for "never visited".
QDateTime UnvisitedMark() {
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

QDateTime ToPicker(const COleDateTime& dt) {
    QDateTime q = dt.ToQDateTime();
    // An invalid stored date shows as the current time rather than leaving the picker with an
    // invalid value.
    return q.isValid() ? q : QDateTime::currentDateTime();
}

COleDateTime FromPicker(const QDateTimeEdit* edit) {
    // The pickers show whole seconds.
    QDateTime q = edit->dateTime();
    // Milliseconds are dropped, for example 10:15:30.750 becomes 10:15:30, so the stored value
    // equals what the picker showed.
    q.setTime(QTime(q.time().hour(), q.time().minute(), q.time().second()));
    return COleDateTime::FromQDateTime(q);
}

QLineEdit* LineEdit(QWidget* parent, const QString& accessible) {
    auto* e = new QLineEdit(parent);
    e->setAccessibleName(accessible);
    return e;
}

} // namespace

// --- CItemPage ---

CItemPage::CItemPage(const CSheetContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {}

void CItemPage::SetModified(bool modified) {
    // Emitting only on a real change means a run of edits sends ModifiedChanged once, until the
    // flag is reset.
    if (m_modified == modified)
        return;
    m_modified = modified;
    Q_EMIT ModifiedChanged(modified);
}

void CItemPage::MarkChanged() {
    // Signals raised while ToControls or a helper fills the controls are ignored, so loading never
    // marks a page modified.
    if (!m_loading)
        SetModified(true);
}

// --- CItemGeneralPage ---

CItemGeneralPage::CItemGeneralPage(const CSheetContext& context, QWidget* parent)
    : CItemPage(context, parent), m_name(LineEdit(this, tr("Name"))),
      m_url(LineEdit(this, tr("URL"))), m_description(LineEdit(this, tr("Description"))),
      m_comment(new QPlainTextEdit(this)), m_tags(LineEdit(this, tr("Tags"))),
      m_tagsButton(new QPushButton(tr("Ta&gs..."), this)), m_keyword(LineEdit(this, tr("Keyword"))),
      m_rating(new QSlider(Qt::Horizontal, this)), m_ratingNumber(new QLabel(this)),
      m_added(new QDateTimeEdit(this)), m_lastVisit(new QDateTimeEdit(this)),
      m_visits(new QSpinBox(this)), m_highlightButton(new QPushButton(tr("&Highlight"), this)),
      m_icon(new QLabel(this)), m_retrieve(new QToolButton(this)) {
    setObjectName(QStringLiteral("generalPage"));
    m_comment->setAccessibleName(tr("Comment"));
    m_comment->setTabChangesFocus(true);
    // The rating runs from 0 to 10 in steps of one, with a tick for each step.
    m_rating->setRange(0, 10);
    m_rating->setPageStep(1);
    m_rating->setTickInterval(1);
    m_rating->setTickPosition(QSlider::TicksBelow);
    m_rating->setAccessibleName(tr("Rating"));
    m_ratingNumber->setMinimumWidth(20);
    m_ratingNumber->setAccessibleName(tr("Rating number"));
    m_added->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_added->setCalendarPopup(true);
    m_added->setAccessibleName(tr("Added"));
    m_lastVisit->setCalendarPopup(true);
    // The minimum is the unvisited mark, so the picker shows the special text instead of a date
    // whenever it sits at that minimum.
    m_lastVisit->setMinimumDateTime(UnvisitedMark());
    m_lastVisit->setSpecialValueText(StringTable::Text(kUnvisitedText));
    m_lastVisit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_lastVisit->setAccessibleName(tr("Last visit"));
    m_visits->setRange(0, kMaxVisits);
    m_visits->setAccessibleName(tr("Visits"));
    m_highlightButton->setAccessibleName(tr("Highlight"));
    m_tagsButton->setAccessibleName(tr("Choose tags"));
    m_icon->setAccessibleName(tr("Bookmark kind"));

    m_retrieve->setText(tr("Retrieve from &website"));
    m_retrieve->setAccessibleName(tr("Retrieve from website"));
    m_retrieve->setPopupMode(QToolButton::InstantPopup);
    auto* retrieveMenu = new QMenu(m_retrieve);
    retrieveMenu->setObjectName(QStringLiteral("BookmarkRetrieve"));
    // Each menu entry maps to a WebPageRetrieve part; the lambda captures its own copy, so each
    // action retrieves only that part.
    const struct {
        QString text;
        int what;
    } entries[] = {{tr("&All"), WebPageRetrieve::All},
                   {tr("&Name"), WebPageRetrieve::Name},
                   {tr("&Description"), WebPageRetrieve::Description}};
    for (const auto& e : entries) {
        const int what = e.what;
        retrieveMenu->addAction(e.text, this, [this, what] { Retrieve(what); });
    }
    m_retrieve->setMenu(retrieveMenu);

    auto* form = new QFormLayout;
    form->addRow(tr("&Name:"), m_name);
    form->addRow(tr("&URL:"), m_url);
    form->addRow(tr("&Description:"), m_description);
    form->addRow(tr("&Comment:"), m_comment);
    auto* tagsRow = new QHBoxLayout;
    tagsRow->addWidget(m_tags, 1);
    tagsRow->addWidget(m_tagsButton);
    // A label beside a row of several controls names the first (its mnemonic moves there).
    auto* tagsLabel = new QLabel(tr("&Tags:"), this);
    tagsLabel->setBuddy(m_tags);
    form->addRow(tagsLabel, tagsRow);
    form->addRow(tr("&Keyword:"), m_keyword);
    auto* ratingRow = new QHBoxLayout;
    ratingRow->addWidget(m_rating, 1);
    ratingRow->addWidget(m_ratingNumber);
    auto* ratingLabel = new QLabel(tr("&Rating:"), this);
    ratingLabel->setBuddy(m_rating);
    form->addRow(ratingLabel, ratingRow);
    form->addRow(tr("Add&ed:"), m_added);
    form->addRow(tr("&Last visit:"), m_lastVisit);
    form->addRow(tr("&Visits:"), m_visits);
    // The retrieve button starts in the button row; resizeEvent moves it to the empty row below
    // when the page is too narrow for one row.
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->addWidget(m_icon);
    m_buttonRow->addWidget(m_highlightButton);
    m_buttonRow->addStretch(1);
    m_buttonRow->addWidget(m_retrieve);
    m_retrieveRow = new QHBoxLayout;
    m_retrieveRow->addStretch(1);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(m_buttonRow);
    top->addLayout(m_retrieveRow);

    // Every edit goes through MarkChanged, which ignores changes made while loading.
    for (QLineEdit* e : {m_name, m_url, m_description, m_tags, m_keyword})
        connect(e, &QLineEdit::textChanged, this, &CItemGeneralPage::MarkChanged);
    connect(m_comment, &QPlainTextEdit::textChanged, this, &CItemGeneralPage::MarkChanged);
    connect(m_added, &QDateTimeEdit::dateTimeChanged, this, &CItemGeneralPage::MarkChanged);
    connect(m_lastVisit, &QDateTimeEdit::dateTimeChanged, this, &CItemGeneralPage::MarkChanged);
    connect(m_rating, &QSlider::valueChanged, this, [this](int value) {
        const QString number = QString::number(value);
        // The label is set, and the page marked, only when the number differs, which avoids a
        // needless relayout.
        if (m_ratingNumber->text() != number) {
            m_ratingNumber->setText(number);
            MarkChanged();
        }
    });
    // A change in the visit count moves the last-visit picker between the unvisited mark and a
    // real time.
    connect(m_visits, &QSpinBox::valueChanged, this, [this] {
        UpdateLastVisitPickers();
        MarkChanged();
    });
    // An edit of the URL refreshes the kind icon, enables retrieval only for a non-empty address
    // and tells the sheet through UrlEdited.
    connect(m_url, &QLineEdit::textChanged, this, [this] {
        UpdateIcon();
        m_retrieve->setEnabled(!m_url->text().isEmpty());
        Q_EMIT UrlEdited();
    });
    connect(m_highlightButton, &QPushButton::clicked, this, &CItemGeneralPage::ChooseHighlight);
    connect(m_tagsButton, &QPushButton::clicked, this, &CItemGeneralPage::ChooseTags);
}

CItemGeneralPage::~CItemGeneralPage() = default; // the retrieval stops its worker first

void CItemGeneralPage::ToControls(const CItemValues& v) {
    // Stays set for the whole load, so the setter signals below leave the page unmodified.
    m_loading = true;
    m_name->setText(v.Name);
    m_url->setText(v.Url);
    m_description->setText(v.Description);
    m_comment->setPlainText(v.Comment);
    QStringList names;
    // Tag ids are shown as their names joined by spaces; ids with no known name are left out, as
    // are all ids when there is no document.
    if (m_context.Doc)
        for (qint32 id : v.TagIds) {
            QString name;
            if (m_context.Doc->Tags().FindTagName(id, name))
                names.append(name);
        }
    m_tags->setText(names.join(u' '));
    m_keyword->setText(v.Keyword);
    m_rating->setValue(v.Rating);
    if (const QString number = QString::number(v.Rating); m_ratingNumber->text() != number)
        m_ratingNumber->setText(number); // a new text lays the window out again
    m_added->setDateTime(ToPicker(v.DateAdded));
    // The fallback must be stored before setValue, because the visits signal runs
    // UpdateLastVisitPickers, which reads it.
    m_lastVisitFallback = v.LastVisitFallback;
    m_visits->setValue(v.Visits);
    m_lastVisit->setDateTime(v.LastVisit.IsSet() ? ToPicker(v.LastVisit) : UnvisitedMark());
    m_highlight = v.Highlight;
    // Runs again after the last visit is set, so a loaded unvisited mark with a nonzero count gets
    // a date, and a zero count gets the unvisited mark.
    UpdateLastVisitPickers();
    UpdateIcon();
    ApplyNameLook();
    m_retrieve->setEnabled(!m_url->text().isEmpty());
    m_loading = false;
}

// Returns false only when the user cancels the question about new tags; v is then left unchanged
// and focus goes back to the tags box.
bool CItemGeneralPage::FromControls(CItemValues& v) {
    QList<qint32> tagIds;
    if (m_context.Doc) {
        CTags tags(&m_context.Doc->Tags());
        tags.Ids = v.TagIds;
        // Unknown words ask whether to make them tags; Cancel keeps the sheet open.
        if (m_context.Prompter &&
            !m_context.Doc->Tags().ApplyTypedTags(tags, m_tags->text(), *m_context.Prompter)) {
            m_tags->setFocus();
            return false;
        }
        // Without a prompter, the typed words are matched only against existing tags, and words
        // that name no tag are dropped without asking.
        if (!m_context.Prompter) {
            tags.RemoveAll();
            for (const QString& word : CTagManager::SplitWords(m_tags->text()))
                if (const CTagItem* tag = m_context.Doc->Tags().FindByName(word))
                    tags.Add(tag->Id);
        }
        tagIds = tags.Ids;
    }
    v.Name = m_name->text();
    v.Url = m_url->text();
    v.Description = m_description->text();
    v.Comment = m_comment->toPlainText();
    // With no document tagIds stays empty, so the item's tags are cleared.
    v.TagIds = tagIds;
    v.Keyword = m_keyword->text();
    v.Rating = m_rating->value();
    v.Visits = m_visits->value();
    v.DateAdded = FromPicker(m_added);
    // A never-visited bookmark keeps a zero last visit.
    v.LastVisit = v.Visits == 0 ? COleDateTime() : FromPicker(m_lastVisit);
    v.Highlight = m_highlight;
    return true;
}

void CItemGeneralPage::SetHighlightId(int id) {
    // MarkChanged fires only for a different id, but the name box is restyled either way, for
    // example after the styles were customised.
    if (m_highlight != id) {
        m_highlight = id;
        MarkChanged();
    }
    ApplyNameLook();
}

void CItemGeneralPage::UpdateLastVisitPickers() {
    const bool visited = m_visits->value() != 0;
    // Forces m_loading on so its own picker changes are not taken as user edits, then restores the
    // caller's state, which may itself be loading.
    const bool wasLoading = m_loading;
    m_loading = true;
    if (visited) {
        // A visited item still at the unvisited mark gets the stored fallback time, or the current
        // time if there is none, so raising the visits from 0 to 1 shows a usable date.
        if (m_lastVisit->dateTime() == UnvisitedMark())
            m_lastVisit->setDateTime(ToPicker(m_lastVisitFallback.IsSet()
                                                  ? m_lastVisitFallback
                                                  : COleDateTime::GetCurrentTime()));
    } else {
        m_lastVisit->setDateTime(UnvisitedMark());
    }
    m_lastVisit->setEnabled(visited);
    m_loading = wasLoading;
}

void CItemGeneralPage::UpdateIcon() {
    const bool file = m_url->text().startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
    // A label given a picture has its window laid out again: only another kind sets one.
    if (const QVariant shown = m_icon->property("fileBookmark"); shown.isValid() && shown == file)
        return;
    m_icon->setPixmap(
        UiIcons::Icon(file ? QStringLiteral("bookmark-file") : QStringLiteral("bookmark-web"))
            .pixmap(16, 16));
    // The kind shown is remembered in a dynamic property, which is invalid until the first call,
    // so the first call always sets a picture.
    m_icon->setProperty("fileBookmark", file);
}

void CItemGeneralPage::ApplyNameLook() {
    HighlightChoice::ShowInNameBox(m_name, m_context.Doc, m_highlight, *this);
}

void CItemGeneralPage::ChooseHighlight() {
    if (const std::optional<int> id = HighlightChoice::Choose(m_highlightButton, m_context.Doc,
                                                              m_highlight, m_context.SendCommand))
        SetHighlightId(*id);
    ApplyNameLook(); // the styles may have been customized
}

void CItemGeneralPage::ChooseTags() {
    // Without a document there are no tags to choose from, so focus just returns to the tags box.
    if (!m_context.Doc) {
        m_tags->setFocus();
        return;
    }
    CTagManager& mgr = m_context.Doc->Tags();
    CBookmark scratch; // holds the known words as a tag set for the dialog
    for (const QString& word : CTagManager::SplitWords(m_tags->text()))
        if (const CTagItem* tag = mgr.FindByName(word))
            scratch.Tags.Add(tag->Id);
    // The dialog works on a tag choice over the single scratch bookmark; on OK the typed text is
    // replaced by the names of the checked tags.
    CTagChoice choice(mgr, {&scratch});
    CTagDialog dlg(choice, {}, m_context.Store, this);
    if (dlg.exec() == QDialog::Accepted) {
        CTags chosen(&mgr);
        chosen.Ids = choice.CheckedIds();
        m_tags->setText(chosen.Text());
    }
    m_tags->setFocus();
}

void CItemGeneralPage::Retrieve(int what, bool automatic) {
    // Remembered so that ShowRetrieveError can tell a retrieval the user started from an automatic
    // one.
    m_automaticRetrieval = automatic;
    // The notifier and the retrieval are created on first use and then reused; the page itself is
    // the view the retrieval reports to.
    if (!m_retrieval) {
        m_notifier = std::make_unique<CQtNotifier>(this);
        IWebPageRetrievalView& view = *this;
        m_retrieval = std::make_unique<CWebPageRetrieval>(view, *m_notifier, m_fetchOptions);
    }
    m_retrieval->Retrieve(what);
}

QString CItemGeneralPage::UrlText() const {
    return m_url->text();
}

void CItemGeneralPage::SetUrlText(const QString& url) {
    m_url->setText(url);
}

void CItemGeneralPage::SetName(const QString& name) {
    m_name->setText(name);
}

void CItemGeneralPage::SetDescription(const QString& description) {
    m_description->setText(description);
}

void CItemGeneralPage::ShowRetrieveError(const QString& url, int what, const QString& reason) {
    const QString text = CWebPageRetrieval::RetrieveErrorText(url, reason);
    // An error in a retrieval the user started goes to a message box. An automatic one fills an
    // empty name from the address when the name was requested, and passes the text to ShowStatus.
    if (!m_automaticRetrieval) {
        if (m_context.Prompter)
            m_context.Prompter->AskText(text, PromptButtons::Ok, PromptIcon::Warning);
        return;
    }
    if ((what & WebPageRetrieve::Name) && m_name->text().trimmed().isEmpty())
        m_name->setText(CWebPageFetcher::NameFromAddress(url));
    if (m_context.ShowStatus)
        m_context.ShowStatus(text);
}

int CItemGeneralPage::NarrowestWidth() const {
    // The smallest width the page keeps usable: its side margins plus the retrieve button, the
    // widest control once that button sits on its own row.
    const QMargins margins = layout()->contentsMargins();
    return margins.left() + margins.right() + m_retrieve->sizeHint().width();
}

void CItemGeneralPage::resizeEvent(QResizeEvent* event) {
    CItemPage::resizeEvent(event);
    const QMargins margins = layout()->contentsMargins();
    // The width one row needs for the icon, the highlight button and the retrieve button. For
    // example, margins of 9 and 9, widths of 16, 80 and 150 and a spacing of 6 give 282.
    const int spacing = std::max(0, m_buttonRow->spacing());
    const int oneRow = margins.left() + margins.right() + m_icon->sizeHint().width() +
                       m_highlightButton->sizeHint().width() + m_retrieve->sizeHint().width() +
                       3 * spacing;
    const bool inButtonRow = m_buttonRow->indexOf(m_retrieve) >= 0;
    // Nothing moves while the button already sits where the width puts it; otherwise it switches
    // rows, for example going below once the page is narrower than 282.
    if (inButtonRow == (width() >= oneRow))
        return;
    if (inButtonRow) {
        m_buttonRow->removeWidget(m_retrieve);
        m_retrieveRow->addWidget(m_retrieve);
    } else {
        m_retrieveRow->removeWidget(m_retrieve);
        m_buttonRow->addWidget(m_retrieve);
    }
}

// --- CItemPasswordPage ---

CItemPasswordPage::CItemPasswordPage(const CSheetContext& context, QWidget* parent)
    : CItemPage(context, parent), m_userName(LineEdit(this, tr("User name"))),
      m_password(LineEdit(this, tr("Password"))),
      m_generate(new QPushButton(tr("&Generate..."), this)), m_customText(new QPlainTextEdit(this)),
      m_security(new QComboBox(this)),
      m_sendAfter(new QCheckBox(tr("Se&nd password after user name and tabs:"), this)),
      m_tabCount(new QSpinBox(this)), m_submit(new QCheckBox(tr("Su&bmit logon"), this)),
      m_prompt(new QLabel(tr("Please sign in to view this information"), this)),
      m_signInButton(new QPushButton(this)), m_copy(new QPushButton(tr("Cop&y"), this)) {
    setObjectName(QStringLiteral("passwordPage"));
    m_copy->setAccessibleName(tr("Copy the password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_customText->setAccessibleName(tr("Custom text"));
    m_customText->setTabChangesFocus(true);
    m_security->setAccessibleName(tr("Security"));
    // The security choices come from one newline-separated string, and the index chosen is the
    // stored security level.
    for (const QString& choice : StringTable::Text(kSecurityChoices).split(u'\n'))
        m_security->addItem(choice);
    m_tabCount->setRange(0, kMaxTabCount);
    m_tabCount->setAccessibleName(tr("Tab count"));
    QFont bold = m_prompt->font();
    bold.setBold(true);
    m_prompt->setFont(bold);
    m_signInButton->setAccessibleName(tr("Sign in or out"));

    auto* form = new QFormLayout;
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_password, 1);
    passwordRow->addWidget(m_generate);
    passwordRow->addWidget(m_copy);
    auto* userLabel = new QLabel(tr("&User name:"), this);
    auto* passwordLabel = new QLabel(tr("&Password:"), this);
    auto* customLabel = new QLabel(tr("&Custom text:"), this);
    auto* securityLabel = new QLabel(tr("S&ecurity:"), this);
    userLabel->setBuddy(m_userName);
    passwordLabel->setBuddy(m_password);
    customLabel->setBuddy(m_customText);
    securityLabel->setBuddy(m_security);
    form->addRow(userLabel, m_userName);
    form->addRow(passwordLabel, passwordRow);
    form->addRow(customLabel, m_customText);
    form->addRow(securityLabel, m_security);
    auto* tabsRow = new QHBoxLayout;
    tabsRow->addWidget(m_sendAfter);
    tabsRow->addWidget(m_tabCount);
    tabsRow->addStretch(1);
    // The key combinations of the three typing hot keys.
    auto* keys = new QFormLayout;
    // Without options, each of the three hot key values passed for display is 0.
    const int values[] = {m_context.Options ? m_context.Options->HKUser : 0,
                          m_context.Options ? m_context.Options->HKPwd : 0,
                          m_context.Options ? m_context.Options->HKCustom : 0};
    const QString names[] = {tr("User name:"), tr("Password:"), tr("Custom text:")};
    for (int i = 0; i < 3; ++i) {
        auto* text = new QLabel(CHotKeyEdit::DisplayText(values[i]), this);
        text->setObjectName(QStringLiteral("hotKeyText%1").arg(i + 1));
        text->setAccessibleName(names[i]);
        keys->addRow(names[i], text);
        m_hotKeyTexts.append(text);
    }
    auto* top = new QVBoxLayout(this);
    top->addWidget(m_prompt);
    top->addLayout(form);
    top->addLayout(tabsRow);
    top->addWidget(m_submit);
    top->addWidget(
        new QLabel(tr("HotKeys for sending password details are changed in options:"), this));
    top->addLayout(keys);
    top->addStretch(1);
    top->addWidget(m_signInButton, 0, Qt::AlignLeft);
    // These widgets are shown only while signed in; UpdateVisibility shows them or hides them
    // together, and the sign-in prompt the other way round.
    m_secretWidgets = {m_userName, m_password,    m_generate,  m_customText,
                       m_security, m_sendAfter,   m_tabCount,  m_submit,
                       userLabel,  passwordLabel, customLabel, securityLabel};

    connect(m_userName, &QLineEdit::textChanged, this, &CItemPasswordPage::MarkChanged);
    connect(m_password, &QLineEdit::textChanged, this, &CItemPasswordPage::MarkChanged);
    connect(m_customText, &QPlainTextEdit::textChanged, this, &CItemPasswordPage::MarkChanged);
    connect(m_tabCount, &QSpinBox::valueChanged, this, &CItemPasswordPage::MarkChanged);
    connect(m_security, &QComboBox::activated, this, &CItemPasswordPage::MarkChanged);
    connect(m_submit, &QCheckBox::clicked, this, &CItemPasswordPage::MarkChanged);
    connect(m_sendAfter, &QCheckBox::clicked, this, [this](bool on) {
        m_tabCount->setEnabled(on);
        MarkChanged();
    });
    connect(m_generate, &QPushButton::clicked, this, &CItemPasswordPage::Generate);
    connect(m_copy, &QPushButton::clicked, this, &CItemPasswordPage::CopyPassword);
    // A sign-in or sign-out elsewhere (looked at once the code that caused it is done).
    m_wasSignedIn = SignedIn();
    if (m_context.SignIn)
        m_signInWatch = m_context.SignIn->WatchState([this] {
            // Queued, so the page reacts only after the code that changed the sign-in state has
            // returned.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (SignedIn() != m_wasSignedIn)
                        OnSignInStateChanged();
                },
                Qt::QueuedConnection);
        });
    connect(m_signInButton, &QPushButton::clicked, this, &CItemPasswordPage::OnSignInButton);
    UpdateVisibility();
}

bool CItemPasswordPage::SignedIn() const {
    // Signed in means that a sign-in control exists and currently holds a key.
    return m_context.SignIn && m_context.SignIn->SignedInKey();
}

void CItemPasswordPage::ToControls(const CItemValues& v) {
    m_loading = true;
    m_userName->setText(v.UserName);
    m_password->setText(v.Password);
    m_customText->setPlainText(v.CustomText);
    // Out-of-range levels are clamped to 0..2, so 5 shows as 2 and -1 shows as 0.
    m_security->setCurrentIndex(std::clamp(v.Security, 0, 2));
    m_sendAfter->setChecked(v.SendPasswordAfterUserName);
    m_tabCount->setValue(v.TabCount);
    // The tab count can be edited only while the password is sent after the user name.
    m_tabCount->setEnabled(v.SendPasswordAfterUserName);
    m_submit->setChecked(v.SubmitLogon);
    m_loading = false;
    // Runs after loading, so the secret boxes are cleared when signed out and the secrets were not
    // loaded.
    UpdateVisibility();
}

bool CItemPasswordPage::FromControls(CItemValues& v) {
    v.UserName = m_userName->text();
    // The secrets are written back only when they were loaded or the user is signed in, so the
    // cleared boxes of a signed-out page never replace them.
    if (v.SecretsLoaded || SignedIn()) {
        WipeText(v.Password);
        WipeText(v.CustomText);
        v.Password = m_password->text();
        v.CustomText = m_customText->toPlainText();
    }
    v.Security = m_security->currentIndex();
    v.SendPasswordAfterUserName = m_sendAfter->isChecked();
    v.TabCount = m_tabCount->value();
    v.SubmitLogon = m_submit->isChecked();
    return true;
}

void CItemPasswordPage::ClearSecretBoxes() {
    // Forces m_loading on so that clearing the secrets does not mark the page modified, then
    // restores the caller's state.
    const bool wasLoading = m_loading;
    m_loading = true;
    m_password->clear();
    m_customText->clear();
    m_loading = wasLoading;
}

void CItemPasswordPage::UpdateVisibility() {
    const bool in = SignedIn();
    for (QWidget* w : m_secretWidgets)
        w->setVisible(in);
    m_prompt->setVisible(!in);
    m_signInButton->setText(StringTable::Text(in ? kSignOutText : kSignInText));
    m_signInButton->setEnabled(m_context.SignIn != nullptr);
    // Secrets never stay in hidden boxes.
    if (!in && m_values && !m_values->SecretsLoaded)
        ClearSecretBoxes();
}

void CItemPasswordPage::OnSignInButton() {
    if (!m_context.SignIn)
        return;
    // Signing in: on success FillSecrets fills the values using the new key, the boxes are loaded,
    // and the page stays unmodified because nothing was edited.
    if (!SignedIn()) {
        if (m_context.SignIn->SignIn(window()) && m_values && m_bookmark) {
            FillSecrets(*m_values, *m_bookmark, m_context.SignIn->SignedInKey());
            m_loading = true;
            m_password->setText(m_values->Password);
            m_customText->setPlainText(m_values->CustomText);
            m_loading = false;
            SetModified(false);
        }
        m_wasSignedIn = SignedIn();
        UpdateVisibility();
        return;
    }
    // Signing out: the current edits are read back, and the stored secrets are decoded and
    // compared with them. If the password, custom text or security differ, Yes saves, No discards
    // and Cancel stays signed in.
    if (m_values && m_bookmark) {
        FromControls(*m_values);
        QString password, customText;
        const CBlowfish* key = m_context.SignIn->SignedInKey();
        m_bookmark->DecodeField(m_bookmark->PasswordData, key, password);
        m_bookmark->DecodeField(m_bookmark->CustomTextData, key, customText);
        const bool differs = password != m_values->Password || customText != m_values->CustomText ||
                             m_values->Security != m_bookmark->Security;
        if (differs && m_context.Prompter) {
            const PromptAnswer answer = m_context.Prompter->Ask(
                kSignOutQuestion, PromptButtons::YesNoCancel, PromptIcon::Question);
            if (answer == PromptAnswer::Cancel) {
                WipeText(password);
                WipeText(customText);
                return;
            }
            if (answer == PromptAnswer::Yes) {
                // A missing store callback or a failed save keeps the user signed in.
                if (!m_store || !m_store()) {
                    WipeText(password);
                    WipeText(customText);
                    return;
                }
            } else {
                // No: the edited secrets are replaced by the stored ones, the controls are
                // reloaded and the page is marked unmodified.
                WipeText(m_values->Password);
                WipeText(m_values->CustomText);
                m_values->Password = password;
                m_values->CustomText = customText;
                m_values->Security = m_bookmark->Security;
                ToControls(*m_values);
                SetModified(false);
            }
        }
        WipeText(password);
        WipeText(customText);
    }
    m_context.SignIn->SignOut();
    // Set here so that the queued state watch finds no change after this sign-out.
    m_wasSignedIn = false;
    // The secrets of levels 1 and 2 are not kept once signed out.
    if (m_values && m_bookmark && m_bookmark->Security != 0) {
        m_values->WipeSecrets();
        ClearSecretBoxes();
    }
    UpdateVisibility();
}

void CItemPasswordPage::OnSignInStateChanged() {
    m_wasSignedIn = SignedIn();
    // After a sign-out made elsewhere, the edits are captured first, then the secrets are wiped
    // unless the bookmark is known and at security level 0.
    if (!m_wasSignedIn && m_values) {
        FromControls(*m_values);
        if (!m_bookmark || m_bookmark->Security != 0) {
            m_values->WipeSecrets();
            ClearSecretBoxes();
        }
    }
    UpdateVisibility();
}

void CItemPasswordPage::CopyPassword() {
    CSecretClipboard::Instance().Copy(m_password->text());
}

void CItemPasswordPage::Generate() {
    CPasswordGeneratorDialog dlg(m_context.Store, this);
    if (dlg.exec() == QDialog::Accepted)
        m_password->setText(dlg.FirstPassword());
}

// --- CItemNotesPage ---

CItemNotesPage::CItemNotesPage(const CSheetContext& context, QWidget* parent)
    : CItemPage(context, parent), m_notes(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("notesPage"));
    m_notes->setAccessibleName(tr("Notes"));
    // Tab is typed into the notes rather than moving focus, unlike the other multi-line boxes.
    m_notes->setTabChangesFocus(false);
    auto* label = new QLabel(tr("&Notes:"), this);
    label->setBuddy(m_notes);
    auto* top = new QVBoxLayout(this);
    top->addWidget(label);
    top->addWidget(m_notes, 1);
    connect(m_notes, &QPlainTextEdit::textChanged, this, &CItemNotesPage::MarkChanged);
}

void CItemNotesPage::ToControls(const CItemValues& v) {
    m_loading = true;
    m_notes->setPlainText(v.Notes);
    m_loading = false;
}

bool CItemNotesPage::FromControls(CItemValues& v) {
    v.Notes = m_notes->toPlainText();
    return true;
}

// --- CItemAdvancedPage ---

CItemAdvancedPage::CItemAdvancedPage(const CSheetContext& context, QWidget* parent)
    : CItemPage(context, parent),
      m_openWith(new QCheckBox(tr("&Open with browser (overrides options):"), this)),
      m_browser(new CBrowserPicker(this)),
      m_exclude(new QCheckBox(tr("E&xclude from dead link check"), this)) {
    setObjectName(QStringLiteral("advancedPage"));
    m_browser->setAccessibleName(tr("Browser"));
    // Obsolete and Windows-only browsers are listed when asked for or when they have a location.
    if (auto* picker = static_cast<CBrowserPicker*>(m_browser); m_context.Options)
        picker->Attach(*m_context.Options);
    else
        picker->Refill();
    auto* top = new QVBoxLayout(this);
    top->addWidget(m_openWith);
    top->addWidget(m_browser);
    top->addWidget(m_exclude);
    top->addStretch(1);
    // Unchecking disables the picker and resets it to the preferred browser from the options, so
    // it shows the browser that will be used.
    connect(m_openWith, &QCheckBox::clicked, this, [this](bool on) {
        m_browser->setEnabled(on);
        if (!on)
            SelectBrowserChoice(m_browser, PreferredBrowser());
        MarkChanged();
    });
    connect(m_exclude, &QCheckBox::clicked, this, &CItemAdvancedPage::MarkChanged);
    connect(m_browser, &QComboBox::activated, this, &CItemAdvancedPage::MarkChanged);
}

int CItemAdvancedPage::PreferredBrowser() const {
    // Gives 0 when no options are available.
    return m_context.Options ? m_context.Options->PrefBrowser : 0;
}

void CItemAdvancedPage::ToControls(const CItemValues& v) {
    m_loading = true;
    // A browser of -1 means the item sets none of its own; the picker then shows the preferred
    // browser, disabled.
    const bool own = v.Browser != -1;
    m_openWith->setChecked(own);
    m_browser->setEnabled(own);
    if (own && m_browser->findData(v.Browser) < 0) // an obsolete one chosen earlier
        AddBrowserChoice(m_browser, v.Browser);
    SelectBrowserChoice(m_browser, own ? v.Browser : PreferredBrowser());
    m_exclude->setChecked(v.ExcludeFromDeadLinkCheck);
    m_loading = false;
}

bool CItemAdvancedPage::FromControls(CItemValues& v) {
    if (m_openWith->isChecked()) {
        const QVariant data = m_browser->currentData();
        // With no current entry the item gets -1, the same as leaving the box unchecked.
        v.Browser = data.isValid() ? data.toInt() : -1;
    } else {
        v.Browser = -1;
    }
    v.ExcludeFromDeadLinkCheck = m_exclude->isChecked();
    return true;
}
