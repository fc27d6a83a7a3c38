/*
 * Base classes for the program's dialogs. CDialog opens modally or modelessly and runs Validate
 * before accepting. When set to auto-delete, after finished it clears the owner's pointer, frees
 * owned objects and deletes itself later. CSizableDialog, on the first non-spontaneous show, fixes
 * a minimum size and then calls the OnFirstShow hook. CPersistDialog uses that hook to restore a
 * rectangle from the settings store, and its destructor writes the rectangle back once the dialog
 * has been shown.
 */
#include "ui/base/Dialog.h"

#include "app/SettingsStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// CDialog

CDialog::CDialog(int resourceId, QWidget* parent) : QDialog(parent), m_resourceId(resourceId) {
    // finished is emitted for accept, reject and done alike, so self-deletion follows any way of
    // closing.
    connect(this, &QDialog::finished, this, &CDialog::OnFinished);
}

CDialog::~CDialog() {
    // Deleted before it could delete itself (its parent went first): the owner must not keep
    // a dangling reference either.
    if (m_autoDelete && m_clearOwner) {
        m_clearOwner();
        m_clearOwner = nullptr;
    }
    ReleaseOwned();
}

int CDialog::Open() {
    // The modeless result arrives later through finished; the 0 returned here is not a dialog
    // result.
    if (m_modeless) {
        setModal(false);
        show();
        raise();
        activateWindow();
        return 0;
    }
    return exec();
}

void CDialog::accept() {
    // A failed Validate skips QDialog::accept, so finished is not emitted and the dialog stays.
    if (!Validate())
        return;
    QDialog::accept();
}

void CDialog::OnFinished() {
    if (!m_autoDelete)
        return;
    if (m_clearOwner) {
        m_clearOwner();
        m_clearOwner = nullptr;
    }
    ReleaseOwned();
    // deleteLater, since this runs inside the dialog's own finished signal; the destructor then
    // finds m_clearOwner and m_owned already empty.
    deleteLater();
}

void CDialog::ReleaseOwned() {
    // Last owned first, as they were most likely made from the earlier ones.
    while (!m_owned.empty())
        m_owned.pop_back();
}

// ---------------------------------------------------------------------------------------------
// CSizableDialog

CSizableDialog::CSizableDialog(int resourceId, QWidget* parent) : CDialog(resourceId, parent) {
    setSizeGripEnabled(true);
}

void CSizableDialog::SetMinTrackSize(QSize size) {
    m_minTrack = size;
    setMinimumSize(size);
}

void CSizableDialog::SetMaxTrackSize(QSize size) {
    m_maxTrack = size;
    setMaximumSize(size);
}

void CSizableDialog::showEvent(QShowEvent* event) {
    CDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window; m_shown
    // limits the setup to the first show.
    if (m_shown || event->spontaneous())
        return;
    m_shown = true;
    // The size the dialog has now (the layout's size, or what its maker resized it to) is its
    // smallest, unless it set a minimum of its own.
    if (!m_minTrack) {
        // The layout's minimum hint wins per dimension: size 200x100 with hint 250x80 gives
        // 250x100.
        const QSize now = size().expandedTo(minimumSizeHint());
        m_minTrack = now;
        setMinimumSize(now);
    }
    OnFirstShow();
}

// ---------------------------------------------------------------------------------------------
// CPersistDialog

CPersistDialog::CPersistDialog(int resourceId, QString section, ISettingsStore* store,
                               QWidget* parent)
    : CSizableDialog(resourceId, parent), m_section(std::move(section)), m_store(store) {}

CPersistDialog::~CPersistDialog() {
    // A dialog never shown has no meaningful geometry, so it leaves the saved rectangle as it was.
    if (m_saveOnDestroy && m_wasShown)
        SaveRect();
}

QString CPersistDialog::ValueName() const {
    // Resource id 130 gives "QzPersistDlg130".
    return QStringLiteral("QzPersistDlg%1").arg(ResourceId());
}

QString CPersistDialog::FormatRect(const QRect& rect) {
    // Right and bottom as the window system counts them: one past the last pixel.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(rect.left())
        .arg(rect.top())
        .arg(rect.left() + rect.width())
        .arg(rect.top() + rect.height());
}

std::optional<QRect> CPersistDialog::ParseRect(const QString& text) {
    // Runs of spaces are allowed; exactly four integers are needed, and right must exceed left and
    // bottom exceed top: "10 20 10 220" gives nullopt.
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const int width = v[2] - v[0];
    const int height = v[3] - v[1];
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return QRect(v[0], v[1], width, height);
}

QRect CPersistDialog::CapToDesktop(QRect rect, const QRect& desktop) {
    const int maxLeft = desktop.x() + desktop.width() - 100;
    const int maxTop = desktop.y() + desktop.height() - 100;
    // Only moves, never resizes, and only toward the left or top: on a 1920x1080 desktop a left of
    // 1900 becomes 1820, while a negative left is kept.
    rect.moveTo(std::min(rect.left(), maxLeft), std::min(rect.top(), maxTop));
    return rect;
}

QRect CPersistDialog::AvailableDesktop() const {
    QScreen* s = screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    // Without any screen a fixed 1024x768 area is assumed.
    return s ? s->availableVirtualGeometry() : QRect(0, 0, 1024, 768);
}

std::optional<QRect> CPersistDialog::ReadSavedRect() const {
    if (!m_store)
        return std::nullopt;
    const std::optional<QString> text = m_store->ReadText(m_section, ValueName());
    if (!text)
        return std::nullopt;
    const std::optional<QRect> rect = ParseRect(*text);
    if (!rect)
        return std::nullopt;
    return CapToDesktop(*rect, AvailableDesktop());
}

void CPersistDialog::SaveRect() const {
    if (!m_store)
        return;
    // pos() and move() both use the frame's position, and size() and resize() both use the client
    // size, so the saved values read back consistently.
    m_store->WriteText(m_section, ValueName(), FormatRect(QRect(pos(), size())));
}

void CPersistDialog::OnFirstShow() {
    m_wasShown = true;
    const std::optional<QRect> saved = ReadSavedRect();
    if (!saved)
        return;
    if (m_restoreSize)
        resize(saved->size().expandedTo(minimumSize()).boundedTo(maximumSize()));
    if (m_restorePosition) {
        move(saved->topLeft());
        return;
    }
    // Centred over the owner (or the screen without one).
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect over = owner ? owner->frameGeometry() : AvailableDesktop();
    QRect mine(QPoint(0, 0), size());
    mine.moveCenter(over.center());
    move(mine.topLeft());
}
