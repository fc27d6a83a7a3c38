/*
 * Keeps a history box's entries, selection and edit text in memory and moves them to and from the
 * settings store. LoadHistory appends to what is already held, so callers clear first;
 * StartFindBarHistory does so, loads under a maximum of 10, then allows 40.
 */
#include "search/HistoryList.h"

#include "app/SettingsStore.h"

namespace {
constexpr int kSaveClearLimit = 999; // last index SaveHistory clears
constexpr int kClearAllLimit = 1000; // entries ClearHistory deletes at most
constexpr int kFindBarMaximum = 40;
} // namespace

QString CHistoryList::CurrentKey() const {
    if (!CurrentTextKey.isEmpty())
        return CurrentTextKey;
    if (!Prefix.isEmpty())
        return Prefix;
    return QStringLiteral("Last");
}

void CHistoryList::SetEditText(const QString& text) {
    m_editText = text;
    m_selected = -1;
}

void CHistoryList::Select(int index) {
    if (index < 0 || index >= m_entries.size()) {
        m_selected = -1;
        return;
    }
    m_selected = index;
    m_editText = m_entries.at(index);
}

void CHistoryList::AddToHistory(const QString& text) {
    if (Section.isEmpty() || Prefix.isEmpty()) {
        m_entries.append(text);
        return;
    }
    const QString entry = Trim ? text.trimmed() : text;
    if (entry.isEmpty())
        return;
    m_entries.prepend(entry);
    if (!AllowDuplicates) {
        // Walking from the bottom up to index 1 keeps the new top entry and lets removeAt shift
        // only entries already checked; e.g. ["b","A"] plus "a" becomes ["a","b","A"], then "A"
        // goes, leaving ["a","b"].
        for (qsizetype i = m_entries.size() - 1; i >= 1; --i)
            if (m_entries.at(i).compare(entry, Qt::CaseInsensitive) == 0)
                m_entries.removeAt(i);
    }
    RemoveBeyondMaximum();
    Select(0);
}

void CHistoryList::RemoveBeyondMaximum() {
    while (m_entries.size() > m_max)
        m_entries.removeLast();
    if (m_selected >= m_entries.size())
        m_selected = -1;
}

void CHistoryList::SetMaxEntries(int maximum) {
    m_max = std::max(maximum, 0);
    RemoveBeyondMaximum();
}

void CHistoryList::LoadHistory(const ISettingsStore& store, bool restoreCurrentText) {
    if (Section.isEmpty() || Prefix.isEmpty())
        return;
    // Reads at most m_max values and stops at the first empty one, so a gap hides every later
    // stored entry.
    for (int i = 0; i < m_max; ++i) {
        const QString entry = store.GetText(Section, EntryKey(i));
        if (entry.isEmpty())
            break;
        m_entries.append(entry);
    }
    RemoveBeyondMaximum();
    if (!restoreCurrentText)
        return;
    const QString current = store.GetText(Section, CurrentKey());
    const qsizetype at = m_entries.indexOf(current);
    // indexOf matches case exactly; an empty or unlisted current text goes to the edit box as it
    // is, an empty one clearing it.
    if (!current.isEmpty() && at >= 0)
        Select(int(at));
    else
        SetEditText(current);
}

void CHistoryList::SaveHistory(ISettingsStore& store) {
    if (Section.isEmpty() || Prefix.isEmpty())
        return;
    // Taken before AddToHistory, whose Select(0) replaces the edit text with the trimmed entry, so
    // the current text is stored as typed.
    const QString current = m_editText;
    AddToHistory(current);
    CSettingsBatch batch(store);
    const int count = int(std::min<qsizetype>(m_entries.size(), qsizetype(m_max) + 1));
    for (int i = 0; i < count; ++i)
        store.WriteText(Section, EntryKey(i), m_entries.at(i));
    // Deletes leftovers of an earlier, longer save: e.g. 3 entries written over 5 stored deletes
    // indexes 3 and 4 and stops at the first empty value.
    for (int i = count; i <= kSaveClearLimit; ++i) {
        if (store.GetText(Section, EntryKey(i)).isEmpty())
            break;
        store.DeleteValue(Section, EntryKey(i));
    }
    store.WriteText(Section, CurrentKey(), current);
}

void CHistoryList::ClearHistory(ISettingsStore* store, bool deleteStored) {
    m_entries.clear();
    m_selected = -1;
    if (!deleteStored || !store || Section.isEmpty())
        return;
    CSettingsBatch batch(*store);
    if (!Prefix.isEmpty()) {
        for (int i = 0; i < kClearAllLimit; ++i) {
            if (store->GetText(Section, EntryKey(i)).isEmpty())
                break;
            store->DeleteValue(Section, EntryKey(i));
        }
    }
    // Runs even without a prefix, when the key is CurrentTextKey or "Last".
    store->DeleteValue(Section, CurrentKey());
}

namespace FindHistory {

CHistoryList MakeFindBox() {
    return CHistoryList(QStringLiteral("Find"), QStringLiteral("Recent"));
}

void StartFindBarHistory(CHistoryList& box, const ISettingsStore& store) {
    // Only the memory is emptied, since LoadHistory appends; the stored values stay to be loaded.
    box.ClearHistory(nullptr, false);
    box.SetMaxEntries(10);
    box.LoadHistory(store, true);
    box.SetMaxEntries(kFindBarMaximum);
}

void ClearAllSearchHistory(CHistoryList& box, ISettingsStore& store) {
    CSettingsBatch batch(store);
    box.ClearHistory(&store, true);
    store.WriteText(QStringLiteral("FindAdv"), QStringLiteral("Text"), QString());
    // Built only for its keys: clearing it deletes the folder selector's stored entries and its
    // current text under "Recent".
    CHistoryList folders(QStringLiteral("FolderSelector"), QStringLiteral("Recent"));
    folders.ClearHistory(&store, true);
}

} // namespace FindHistory
