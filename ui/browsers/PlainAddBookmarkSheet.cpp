/*
 * Gives the add-bookmark dialog a minimal IAddBookmarkSheet of two line edits, one for the name
 * and one for the URL. The dialog sets values with ResetToNewBookmark or SetNameAndUrl and hears
 * URL edits through the callback given to SetUrlChanged. Store refuses an empty trimmed URL and
 * otherwise writes the trimmed name and URL into the bookmark.
 */
#include "ui/browsers/PlainAddBookmarkSheet.h"

#include "common/Prompter.h"
#include "store/Bookmark.h"

#include <QFormLayout>
#include <QLineEdit>

CPlainAddBookmarkSheet::CPlainAddBookmarkSheet(IPrompter* prompter, QWidget* parent)
    : QWidget(parent), m_prompter(prompter) {
    setObjectName(QStringLiteral("plainAddBookmarkSheet"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("bookmarkName"));
    m_name->setAccessibleName(tr("Name"));
    m_url = new QLineEdit(this);
    m_url->setObjectName(QStringLiteral("bookmarkUrl"));
    m_url->setAccessibleName(tr("URL"));
    auto* form = new QFormLayout(this);
    form->addRow(tr("&Name:"), m_name);
    form->addRow(tr("&URL:"), m_url);
    // The callback may be unset, or set after construction, so it is looked up at each change.
    connect(m_url, &QLineEdit::textChanged, this, [this] {
        if (m_urlChanged)
            m_urlChanged();
    });
}

void CPlainAddBookmarkSheet::ResetToNewBookmark() {
    m_name->clear();
    m_url->clear();
}

void CPlainAddBookmarkSheet::SetNameAndUrl(const QString& name, const QString& url) {
    m_name->setText(name);
    m_url->setText(url);
}

QString CPlainAddBookmarkSheet::Url() const {
    return m_url->text().trimmed();
}

bool CPlainAddBookmarkSheet::Store(CBookmark& bookmark) {
    // A URL of only spaces trims to empty and is refused like a blank one.
    if (Url().isEmpty()) {
        if (m_prompter)
            m_prompter->AskText(tr("Please enter the bookmark's URL."), PromptButtons::Ok,
                                PromptIcon::Warning);
        m_url->setFocus();
        return false;
    }
    bookmark.Name = m_name->text().trimmed();
    bookmark.SetUrl(Url());
    return true;
}

// The returned factory copies prompter, and each call makes a new sheet with that prompter under
// the given parent.
AddBookmarkSheetFactory CPlainAddBookmarkSheet::Factory(IPrompter* prompter) {
    return [prompter](QWidget* parent) -> std::unique_ptr<IAddBookmarkSheet> {
        return std::make_unique<CPlainAddBookmarkSheet>(prompter, parent);
    };
}
