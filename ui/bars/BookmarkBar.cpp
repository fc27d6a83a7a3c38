#include "ui/bars/BookmarkBar.h"

#include "store/RodoRuveItem.h"

#include <QFormLayout>
#include <QLabel>

namespace {
QLabel* Field(QWidget* parent, const QString& accessibleName) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAccessibleName(accessibleName);
    return label;
}
} // namespace

CBookmarkBar::CBookmarkBar(QWidget* parent)
    : QWidget(parent), m_name(Field(this, tr("Name"))), m_url(Field(this, tr("URL"))),
      m_description(Field(this, tr("Description"))) {
    setAccessibleName(tr("Bookmark bar"));
    auto* form = new QFormLayout(this);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("URL:"), m_url);
    form->addRow(tr("Description:"), m_description);
    setMinimumWidth(160);
}

void CBookmarkBar::ShowBookmark(const CRodoRuveItem* bookmark) {
    m_name->setText(bookmark ? bookmark->Name : QString());
    m_url->setText(bookmark ? bookmark->Url() : QString());
    m_description->setText(bookmark ? bookmark->Description : QString());
}
