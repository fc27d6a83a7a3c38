/*
 * Lets the properties windows of folders and bookmarks show and pick a highlight style.
 * ShowInNameBox restyles a box from the document's highlight list, falling back to the base
 * widget's font and palette. Choose builds a popup menu whose action data encodes each choice, and
 * decodes the action picked once the menu closes.
 */
#include "ui/properties/HighlightChoice.h"

#include "store/BookmarkDocument.h"
#include "store/HighlightManager.h"
#include "ui/marks/HighlightLook.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>

namespace HighlightChoice {

void ShowInNameBox(QWidget* box, const CBookmarkDocument* doc, int id, const QWidget& base) {
    // Id 0 means no highlight, so it skips the lookup, as does a missing document.
    const CHighlightItem* style = doc && id ? doc->Highlights().FindHighlight(id) : nullptr;
    if (!style) {
        box->setFont(base.font());
        box->setPalette(base.palette());
        return;
    }
    box->setFont(HighlightLook::Font(*style, base.font()));
    // Starting from the base palette resets any colour that a previous style set and this style
    // leaves unset.
    QPalette p = base.palette();
    if (style->HasTextColor())
        p.setColor(QPalette::Text, HighlightLook::TextColor(*style));
    if (style->HasBackColor())
        p.setColor(QPalette::Base, HighlightLook::BackColor(*style));
    box->setPalette(p);
}

std::optional<int> Choose(QAbstractButton* button, const CBookmarkDocument* doc, int current,
                          const std::function<void(int)>& sendCommand) {
    QMenu menu(button);
    menu.setObjectName(QStringLiteral("Highlight"));
    menu.addAction(QMenu::tr("Customize &highlights..."))->setData(kCustomize);
    menu.addAction(QMenu::tr("&No highlight"))->setData(0);
    menu.addSeparator();
    if (doc) {
        const CHighlightManager& mgr = doc->Highlights();
        for (int i = 0; i < mgr.Count(); ++i) {
            const CHighlightItem* style = mgr.At(i);
            QAction* a = menu.addAction(HighlightLook::Swatch(*style, button->font()), style->Name);
            a->setData(-style->Id); // negative: a style id
            a->setCheckable(true);
            a->setChecked(style->Id == current);
        }
    }
    // Blocks until the menu closes; a null action means it was dismissed without a choice.
    const QAction* chosen = menu.exec(button->mapToGlobal(button->rect().bottomLeft()));
    if (!chosen)
        return std::nullopt;
    const int data = chosen->data().toInt();
    if (data == kCustomize) {
        if (sendCommand)
            sendCommand(kCustomize);
        return std::nullopt;
    }
    // Style actions store the negated id and "No highlight" stores 0, so negating again gives, for
    // example, 7 back from -7 and 0 for no highlight.
    return -data;
}

} // namespace HighlightChoice
