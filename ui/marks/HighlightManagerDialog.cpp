/*
 * Edits the highlight styles kept by a CHighlightManager: a list shows each style in its own
 * colours and font, and the controls below edit the current one. m_current is the row index of the
 * style being edited. Reload rebuilds every row from the manager, ShowRow redraws one row and
 * ShowCurrent copies the current style into the controls. Every edit goes to the manager first,
 * then the row and the controls are redrawn from it. m_showing is set while the code itself moves
 * the list or checks the boxes, so their change signals do not write back into the style.
 */
#include "ui/marks/HighlightManagerDialog.h"

#include "store/HighlightManager.h"
#include "ui/marks/HighlightLook.h"
#include "ui/marks/LabelEditDelegate.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Also the list's icon size, so the marker pixmap is shown unscaled.
constexpr int kMarkerSize = 12;

// The marker of the current row: a small triangle pointing at the name.
QIcon Marker(const QColor& color) {
    QPixmap picture(kMarkerSize, kMarkerSize);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // A right-pointing triangle kept inside the 12 by 12 square.
    const QPointF points[] = {{3, 2}, {10, 6}, {3, 10}};
    p.drawPolygon(points, 3);
    return QIcon(picture);
}

// A transparent pixmap of the same size keeps the text of every row at the same offset whether or
// not it carries the marker.
QIcon NoMarker() {
    QPixmap picture(kMarkerSize, kMarkerSize);
    picture.fill(Qt::transparent);
    return QIcon(picture);
}

} // namespace

CHighlightManagerDialog::CHighlightManagerDialog(CHighlightManager& mgr,
                                                 const QStringList& families,
                                                 ChooseColor chooseColor, QWidget* parent)
    : CDialog(ResourceId, parent), m_mgr(mgr), m_chooseColor(std::move(chooseColor)),
      m_faces(CHighlightManager::FaceChoices(families)) {
    setObjectName(QStringLiteral("highlightMgrDlg"));
    setWindowTitle(tr("Customize Highlights"));
    // Without a supplied chooser the Qt colour dialog is used; cancelling it returns an invalid
    // colour, turned into nullopt so the style stays unchanged.
    if (!m_chooseColor)
        m_chooseColor = [](QWidget* owner, const QString& title) -> std::optional<QColor> {
            const QColor color = QColorDialog::getColor(QColor(), owner, title);
            return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
        };

    auto* listLabel = new QLabel(tr("&Highlights:"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("highlightList"));
    m_list->setAccessibleName(tr("Highlights"));
    // No row is ever shown selected, so that each shows its own colours; the current one has
    // a marker.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setIconSize(QSize(kMarkerSize, kMarkerSize));
    m_list->setSpacing(1);
    listLabel->setBuddy(m_list);
    // Renames go through the delegate: its first callback hands the row and the edited text to
    // EndRename, its second reloads the list; either way Reload recreates the items without the
    // editable flag that RenameCurrent set.
    m_list->setItemDelegate(
        new CLabelEditDelegate([this](int row, const QString& text) { EndRename(row, text); },
                               [this](int) { Reload(); }, m_list));

    auto* add = new QPushButton(tr("&Add"), this);
    add->setObjectName(QStringLiteral("addButton"));
    m_delete = new QPushButton(tr("&Delete"), this);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_rename = new QPushButton(tr("&Rename"), this);
    m_rename->setObjectName(QStringLiteral("renameButton"));

    auto* faceLabel = new QLabel(tr("&Font name:"), this);
    m_face = new QComboBox(this);
    m_face->setObjectName(QStringLiteral("faceBox"));
    m_face->setAccessibleName(tr("Font name"));
    m_face->addItems(m_faces);
    m_face->setMaxVisibleItems(16);
    faceLabel->setBuddy(m_face);

    auto* textLabel = new QLabel(tr("Font:"), this);
    m_textSwatch = new QPushButton(this);
    m_textSwatch->setObjectName(QStringLiteral("textColorSwatch"));
    m_textSwatch->setAccessibleName(tr("Text colour"));
    m_textSwatch->setToolTip(tr("Choose the text colour"));
    auto* backLabel = new QLabel(tr("Background:"), this);
    m_backSwatch = new QPushButton(this);
    m_backSwatch->setObjectName(QStringLiteral("backColorSwatch"));
    m_backSwatch->setAccessibleName(tr("Background colour"));
    m_backSwatch->setToolTip(tr("Choose the background colour"));
    textLabel->setBuddy(m_textSwatch);
    backLabel->setBuddy(m_backSwatch);
    for (QPushButton* swatch : {m_textSwatch, m_backSwatch})
        swatch->setFixedSize(48, 22);

    m_bold = new QCheckBox(tr("&Bold"), this);
    m_bold->setObjectName(QStringLiteral("boldBox"));
    m_italic = new QCheckBox(tr("&Italic"), this);
    m_italic->setObjectName(QStringLiteral("italicBox"));
    m_underline = new QCheckBox(tr("&Underline"), this);
    m_underline->setObjectName(QStringLiteral("underlineBox"));
    m_strikeout = new QCheckBox(tr("&Strikeout"), this);
    m_strikeout->setObjectName(QStringLiteral("strikeoutBox"));

    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setDefault(true);
    // Only Close keeps the default role, so Enter closes the window rather than pressing a focused
    // swatch or list button.
    for (QPushButton* b : {add, m_delete, m_rename, m_textSwatch, m_backSwatch})
        b->setAutoDefault(false);

    auto* side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(m_delete);
    side->addWidget(m_rename);
    side->addStretch(1);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_list, 1);
    listRow->addLayout(side);

    auto* look = new QGridLayout;
    look->addWidget(faceLabel, 0, 0);
    look->addWidget(m_face, 0, 1, 1, 4);
    look->addWidget(textLabel, 1, 0);
    look->addWidget(m_textSwatch, 1, 1);
    look->addWidget(backLabel, 1, 2, Qt::AlignRight);
    look->addWidget(m_backSwatch, 1, 3);
    look->setColumnStretch(4, 1);
    auto* bits = new QHBoxLayout;
    for (QCheckBox* box : {m_bold, m_italic, m_underline, m_strikeout})
        bits->addWidget(box);
    bits->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listLabel);
    layout->addLayout(listRow, 1);
    layout->addLayout(look);
    layout->addLayout(bits);
    layout->addLayout(bottom);

    connect(add, &QPushButton::clicked, this, &CHighlightManagerDialog::AddStyle);
    connect(m_delete, &QPushButton::clicked, this, &CHighlightManagerDialog::DeleteCurrent);
    connect(m_rename, &QPushButton::clicked, this, &CHighlightManagerDialog::RenameCurrent);
    connect(m_textSwatch, &QPushButton::clicked, this, &CHighlightManagerDialog::ChooseTextColor);
    connect(m_backSwatch, &QPushButton::clicked, this, &CHighlightManagerDialog::ChooseBackColor);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // activated is emitted only on a user's choice, not by setCurrentIndex in ShowCurrent, so this
    // connection needs no m_showing guard.
    connect(m_face, &QComboBox::activated, this, &CHighlightManagerDialog::ChooseFace);
    // toggled is also emitted by setChecked in ShowCurrent; the m_showing test keeps that from
    // changing the style.
    const auto bitBox = [this](QCheckBox* box, quint32 bit) {
        connect(box, &QCheckBox::toggled, this, [this, bit](bool on) {
            if (!m_showing)
                SetStyleBit(bit, on);
        });
    };
    bitBox(m_bold, CHighlightItem::Bold);
    bitBox(m_italic, CHighlightItem::Italic);
    bitBox(m_underline, CHighlightItem::Underline);
    bitBox(m_strikeout, CHighlightItem::Strikeout);
    // Reload's clear and setCurrentRow emit currentRowChanged too; those are ignored while
    // m_showing is set.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_showing)
            SetCurrentRow(row);
    });
    // Clicks set the current row directly and without the guard, since only the user clicks.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { SetCurrentRow(m_list->row(item)); });

    // Starts on the first style, or on -1 (nothing current) when there are none.
    m_current = m_mgr.Count() > 0 ? 0 : -1;
    Reload();
    resize(420, 440);
}

// ShowCurrent and the editors treat a null result as no current style.
CHighlightItem* CHighlightManagerDialog::Current() const {
    return m_mgr.At(m_current);
}

// Rows are all recreated, then m_current is clamped to the last row: with no rows it becomes -1
// and nothing is made current. m_showing is cleared before ShowCurrent, which sets it again
// itself.
void CHighlightManagerDialog::Reload() {
    m_showing = true;
    m_list->clear();
    for (int i = 0; i < m_mgr.Count(); ++i) {
        auto* item = new QListWidgetItem(m_list);
        item->setTextAlignment(Qt::AlignCenter);
        // Rows are not editable until RenameCurrent makes one so for a single edit.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        ShowRow(i);
    }
    if (m_current >= m_list->count())
        m_current = m_list->count() - 1;
    if (m_current >= 0)
        m_list->setCurrentRow(m_current);
    m_showing = false;
    ShowCurrent();
}

// Rows out of range, such as -1 when nothing was current before, are ignored.
void CHighlightManagerDialog::ShowRow(int row) {
    QListWidgetItem* item = m_list->item(row);
    const CHighlightItem* style = m_mgr.At(row);
    if (!item || !style)
        return;
    item->setText(style->Name);
    item->setForeground(HighlightLook::TextColor(*style));
    item->setBackground(HighlightLook::BackColor(*style));
    item->setFont(HighlightLook::Font(*style, m_list->font()));
    // Only the current row carries the marker, drawn in that style's text colour.
    item->setIcon(row == m_current ? Marker(HighlightLook::TextColor(*style)) : NoMarker());
}

// The old row is redrawn to lose its marker and the new one to gain it; moving from row 2 to row 5
// redraws just those two rows.
void CHighlightManagerDialog::SetCurrentRow(int row) {
    if (row < 0 || row >= m_mgr.Count())
        return;
    const int previous = m_current;
    m_current = row;
    ShowRow(previous);
    ShowRow(row);
    ShowCurrent();
}

// An invalid colour clears the icon, which is how ShowCurrent blanks both swatches when no style
// is current. The border uses the window text colour.
void CHighlightManagerDialog::PaintSwatch(QPushButton* swatch, const QColor& color) {
    if (!color.isValid()) {
        swatch->setIcon(QIcon());
        return;
    }
    QPixmap picture(36, 14);
    picture.fill(color);
    QPainter p(&picture);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(0, 0, picture.width() - 1, picture.height() - 1);
    swatch->setIcon(QIcon(picture));
    swatch->setIconSize(picture.size());
}

void CHighlightManagerDialog::ShowCurrent() {
    const CHighlightItem* style = Current();
    const bool has = style != nullptr;
    // With no current style every editing control is disabled, leaving Add and Close usable.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_delete, m_rename, m_face, m_textSwatch, m_backSwatch,
                                         m_bold, m_italic, m_underline, m_strikeout})
        w->setEnabled(has);
    m_showing = true;
    // With no style the face box falls back to entry 0.
    m_face->setCurrentIndex(has ? CHighlightManager::FaceChoiceIndex(*style, m_faces) : 0);
    m_bold->setChecked(has && (style->Style & CHighlightItem::Bold));
    m_italic->setChecked(has && (style->Style & CHighlightItem::Italic));
    m_underline->setChecked(has && (style->Style & CHighlightItem::Underline));
    m_strikeout->setChecked(has && (style->Style & CHighlightItem::Strikeout));
    m_showing = false;
    PaintSwatch(m_textSwatch, has ? HighlightLook::TextColor(*style) : QColor());
    PaintSwatch(m_backSwatch, has ? HighlightLook::BackColor(*style) : QColor());
}

// Treats the new style as the last row, makes it current and opens its name for editing at once.
void CHighlightManagerDialog::AddStyle() {
    m_mgr.AddNewHighlight();
    m_current = m_mgr.Count() - 1;
    Reload();
    m_list->scrollToItem(m_list->item(m_current));
    RenameCurrent();
}

void CHighlightManagerDialog::DeleteCurrent() {
    const CHighlightItem* style = Current();
    if (!style)
        return;
    const int row = m_current;
    m_mgr.RemoveHighlight(style->Id);
    // Keeps the same position where possible: deleting row 4 of 5 leaves 4 styles and min(4, 3)
    // makes row 3 current.
    m_current = m_mgr.Count() == 0 ? -1 : qMin(row, m_mgr.Count() - 1);
    Reload();
}

void CHighlightManagerDialog::RenameCurrent() {
    QListWidgetItem* item = m_list->item(m_current);
    if (!item)
        return;
    // The flag lasts until the next Reload, which rebuilds the items without it.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_list->setFocus();
    m_list->editItem(item);
}

// The list is reloaded whether or not the row still has a style, so the edited text is replaced by
// the stored name.
void CHighlightManagerDialog::EndRename(int row, const QString& text) {
    if (CHighlightItem* style = m_mgr.At(row))
        CHighlightManager::Rename(*style, text);
    Reload();
}

void CHighlightManagerDialog::ChooseTextColor() {
    CHighlightItem* style = Current();
    if (!style)
        return;
    // Nothing changes when the chooser returns no colour.
    if (const std::optional<QColor> color = m_chooseColor(this, tr("Text colour"))) {
        m_mgr.ChangeTextColor(*style, HighlightLook::FromColor(*color));
        ShowRow(m_current);
        ShowCurrent();
    }
}

void CHighlightManagerDialog::ChooseBackColor() {
    CHighlightItem* style = Current();
    if (!style)
        return;
    if (const std::optional<QColor> color = m_chooseColor(this, tr("Background colour"))) {
        m_mgr.ChangeBackColor(*style, HighlightLook::FromColor(*color));
        ShowRow(m_current);
        ShowCurrent();
    }
}

void CHighlightManagerDialog::ChooseFace(int index) {
    CHighlightItem* style = Current();
    if (!style || index < 0 || index >= m_faces.size())
        return;
    // Entry 0 means the default face and is stored as an empty name.
    m_mgr.ChangeFontFace(*style, index == 0 ? QString() : m_faces[index]);
    ShowRow(m_current);
    ShowCurrent();
}

// Reached from the Bold, Italic, Underline and Strikeout boxes with their CHighlightItem bit.
void CHighlightManagerDialog::SetStyleBit(quint32 bit, bool on) {
    CHighlightItem* style = Current();
    if (!style)
        return;
    m_mgr.ChangeStyleBit(*style, bit, on);
    ShowRow(m_current);
    ShowCurrent();
}
