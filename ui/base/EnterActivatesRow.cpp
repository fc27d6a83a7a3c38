/*
 * Installs an event filter, parented to the item view so it dies with it. For an unmodified Return
 * or Enter on a view with a valid current row, it emits the view's activated signal and consumes
 * the key.
 */
#include "ui/base/EnterActivatesRow.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace {

class CEnterActivatesRow final : public QObject {
public:
    explicit CEnterActivatesRow(QAbstractItemView* view) : QObject(view), m_view(view) {
        view->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_view || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier, which is masked out so it counts as unmodified;
        // Shift+Enter and other combinations pass through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const QModelIndex current = m_view->currentIndex();
        if (!current.isValid())
            return false;
        Q_EMIT m_view->activated(current);
        return true;
    }

private:
    QAbstractItemView* m_view;
};

} // namespace

void KeepEnterInList(QAbstractItemView* view) {
    if (view)
        new CEnterActivatesRow(view);
}
