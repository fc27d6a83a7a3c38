#include "ui/panes/CellTextCache.h"

#include "ui/panes/ShownText.h"

#include <QFontMetrics>
#include <QTransform>

#include <algorithm>

CCellTextCache::Shown CCellTextCache::Make(const QString& text, const QFont& font) {
    Shown shown;
    shown.text.setText(text);
    shown.text.setTextFormat(Qt::PlainText);
    shown.text.prepare(QTransform(), font);
    shown.width = shown.text.size().width();
    shown.height = shown.text.size().height();
    return shown;
}

QString CCellTextCache::Bounded(const QString& text, int width, Qt::TextElideMode mode) {
    // No character a font draws is narrower than half a pixel, so a cell shows at most about
    // twice its width in characters: only those are laid out (and kept in the key), never a
    // name of megabytes whole.
    const qsizetype limit = 2 * qsizetype(std::max(width, 0)) + 16;
    if (text.size() <= limit)
        return text;
    const auto tail = [&text](qsizetype n) {
        qsizetype from = text.size() - n;
        if (from > 0 && text.at(from).isLowSurrogate())
            ++from;
        return text.mid(from);
    };
    switch (mode) {
    case Qt::ElideLeft:
        return tail(limit);
    case Qt::ElideMiddle:
        return TextHead(text, limit / 2) + tail(limit / 2);
    default:
        return TextHead(text, limit);
    }
}

CCellTextCache::Shown CCellTextCache::Get(const QString& whole, const QFont& font, int width,
                                          Qt::TextElideMode mode) {
    const QString text = Bounded(whole, width, mode);
    // A cell's font is nearly always the one of the cell before: its key is built once.
    if (m_fontKey.isEmpty() || !(font == m_font)) {
        m_font = font;
        m_fontKey = font.key();
    }
    QString key = m_fontKey;
    key += u'\x1f';
    key += QString::number(width);
    key += u'\x1f';
    key += QString::number(int(mode));
    key += u'\x1f';
    key += text;
    if (const Shown* known = m_cache.object(key))
        return *known;
    Shown shown = Make(text, font);
    if (shown.width > width)
        shown = Make(QFontMetrics(font).elidedText(text, mode, width), font);
    m_cache.insert(key, new Shown(shown));
    return shown;
}
