#pragma once

#include <QCache>
#include <QFont>
#include <QStaticText>
#include <QString>

// The laid-out texts of the pane cells drawn lately. A text drawn again in the same font and
// width (the top rows of the list while the user types into the find box, every repaint) is
// not shaped again; shaping was most of the cost of painting a screen of rows. For the
// user-interface thread.
class CCellTextCache {
public:
    struct Shown {
        QStaticText text; // elided when the whole text is wider than the cell
        qreal width = 0;
        qreal height = 0;
    };

    // The text as it is drawn into width pixels: whole, or elided by mode when it is wider.
    Shown Get(const QString& text, const QFont& font, int width, Qt::TextElideMode mode);

    int Count() const { return int(m_cache.count()); }

    // The part of text that can show in width pixels with that elision: the text itself when
    // short, else its start, its end or both (by mode), about twice the width in characters.
    static QString Bounded(const QString& text, int width, Qt::TextElideMode mode);

private:
    static Shown Make(const QString& text, const QFont& font);

    // Entries are cheap (a shared layout each); a few screens of cells fit.
    QCache<QString, Shown> m_cache{4000};
    QFont m_font;
    QString m_fontKey;
};
