#pragma once

#include <QString>

class CBookmark;

// The info bar text of a bookmark: the InfoBarTxt template expanded for it with the bookmark
// text template of the store; empty for no bookmark.
QString InfoBarText(const CBookmark* bookmark, const QString& pattern);
