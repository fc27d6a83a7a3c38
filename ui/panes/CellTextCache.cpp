#include "ui/panes/CellTextCache.h"

#include <QFontMetrics>
#include <QTransform>

CCellTextCache::Shown CCellTextCache::Make(const QString& text, const QFont& font) {
    Shown shown;
    shown.text.setText(text);
    shown.text.setTextFormat(Qt::PlainText);
    shown.text.prepare(QTransform(), font);
    shown.width = shown.text.size().width();
    shown.height = shown.text.size().height();
    return shown;
}

CCellTextCache::Shown CCellTextCache::Get(const QString& text, const QFont& font, int width,
                                          Qt::TextElideMode mode) {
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
