#pragma once

#include <QString>
#include <QStringList>

class ISettingsStore;

// The remembered entries of a history box (the find bar's search box, the folder selector)
// and their place in the settings store: one value per entry in the section, named by the
// prefix and the entry's index ("Recent0", "Recent1", ...), and the current text under its
// own key, or else under the prefix itself, or else under "Last". The box that shows the list
// keeps the entries and the edit text here and only draws them.
class CHistoryList {
public:
    CHistoryList() = default;
    CHistoryList(const QString& section, const QString& prefix,
                 const QString& currentTextKey = QString())
        : Section(section), Prefix(prefix), CurrentTextKey(currentTextKey) {}

    // Without section or prefix the text is simply appended. Otherwise it is trimmed (when
    // Trim is on), inserted at the top, an equal entry further down is removed (unless
    // duplicates are allowed; equal ignoring case, as the box finds exact strings), entries
    // beyond the maximum go from the bottom and the top entry is selected. Empty texts are
    // not remembered.
    void AddToHistory(const QString& text);
    // Reads the entries from index 0 on until an empty value or the maximum; then, when asked,
    // the current text: the equal entry is selected, or else the text goes into the edit box.
    void LoadHistory(const ISettingsStore& store, bool restoreCurrentText);
    // Adds the edit text to the history, writes the first entries (at most the maximum plus
    // one) under indexes 0, 1, ..., deletes the stored entries after them up to the first
    // empty one (at most up to index 999) and writes the current text.
    void SaveHistory(ISettingsStore& store);
    // Empties the list; with deleteStored also the stored entries from index 0 up to the
    // first empty one (at most 1000) and the current-text value.
    void ClearHistory(ISettingsStore* store, bool deleteStored);

    // A new maximum; entries beyond it are removed from the bottom.
    void SetMaxEntries(int maximum);
    int MaxEntries() const { return m_max; }

    const QStringList& Entries() const { return m_entries; }
    // The selected entry (-1 for none) and the edit box's text.
    int Selected() const { return m_selected; }
    const QString& EditText() const { return m_editText; }
    // Typing: the edit text changes and no entry is selected.
    void SetEditText(const QString& text);
    // Choosing an entry puts its text into the edit box.
    void Select(int index);

    // The key the current text is stored under.
    QString CurrentKey() const;
    QString EntryKey(int index) const { return Prefix + QString::number(index); }

    QString Section;
    QString Prefix;
    QString CurrentTextKey;
    bool AllowDuplicates = false;
    bool Trim = true;
    // The not-found mark: the box paints its edit part on NotFoundColour while it is set.
    bool NotFound = false;
    static constexpr quint32 NotFoundColour =
        0x00AAAAFF; // 0x00BBGGRR: red 255, green 170, blue 170

private:
    void RemoveBeyondMaximum();

    QStringList m_entries;
    QString m_editText;
    int m_selected = -1;
    int m_max = 10;
};

// The find bar's search box history: section "Find", prefix "Recent".
namespace FindHistory {
// At start with FindBarHistory on: the list is cleared and loaded with its current text while
// the maximum is still 10; then the maximum becomes 40.
void StartFindBarHistory(CHistoryList& box, const ISettingsStore& store);
CHistoryList MakeFindBox();
// "&Clear all search history": the box's history with its stored entries, the Advanced Find
// text ("FindAdv"/"Text" set empty) and the recent folders of the folder selector (section
// "FolderSelector", prefix "Recent").
void ClearAllSearchHistory(CHistoryList& box, ISettingsStore& store);
} // namespace FindHistory
