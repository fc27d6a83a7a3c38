/*
 * Keeps a document's highlight styles as a list of owned CHighlightItem objects plus an
 * id-to-style index, and hands out ids from a counter kept above every id the manager has given or
 * accepted. Styles enter through AddHighlight, ReplaceAll (file load), MergeStyle and AdoptStyle
 * (styles from other sources). They leave through RemoveAt, which raises HighlightRemoved before
 * destroying them. Edits from the customize dialog go through the Change methods, which raise
 * HighlightChanged. Menu commands map to list positions, so the list order decides which style
 * each command applies.
 */
#include "store/HighlightManager.h"

#include "common/StringTable.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "store/HighlightDefaultFaces.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The default face of a style: none, or one of HighlightDefaultFaces.
enum DefaultFace { NoFace, FixedFace, GeneralFace };

// One row of the defaults table. LoadDefaults turns each row into a style, setting a colour only
// when IsSet accepts it.
struct DefaultStyle {
    int nameId;
    int back[3]; // red, green, blue; -1 when not set
    int text[3];
    quint32 style;
    DefaultFace face;
};

// The styles of a new document, in list order; they receive ids 1 to 12.
const DefaultStyle kDefaults[] = {
    {207, {-1, -1, -1}, {-1, -1, -1}, CHighlightItem::Bold, NoFace},
    {208, {255, 255, 0}, {-1, -1, -1}, 0, NoFace},
    {210, {0, 255, 0}, {-1, -1, -1}, 0, NoFace},
    {209, {-1, -1, -1}, {255, 0, 0}, 0, NoFace},
    {230, {128, 223, 255}, {0, 80, 128}, CHighlightItem::Bold, NoFace},
    {231, {0, 80, 128}, {255, 255, 255}, CHighlightItem::Bold, NoFace},
    {232, {255, 255, 255}, {0, 0, 0}, 0, FixedFace},
    {233, {192, 192, 192}, {64, 64, 64}, 0, NoFace},
    {234, {223, 255, 0}, {255, 0, 0}, CHighlightItem::Bold | CHighlightItem::Italic, NoFace},
    {235, {191, 0, 0}, {223, 255, 0}, CHighlightItem::Bold | CHighlightItem::Italic, NoFace},
    {236, {0, 0, 0}, {255, 255, 255}, CHighlightItem::Bold, NoFace},
    {237, {80, 0, 159}, {247, 136, 219}, CHighlightItem::Bold, GeneralFace},
};

// A colour counts as set when its red component is not negative; the table marks unset colours
// with -1 in every component.
bool IsSet(const int (&rgb)[3]) {
    return rgb[0] >= 0;
}

} // namespace

// A fresh manager's counter starts at 1, so the twelve defaults take ids 1 to 12 in table order.
CHighlightManager::CHighlightManager() {
    LoadDefaults();
}

CHighlightManager::~CHighlightManager() = default;

// Checking against Count means negative positions, such as the -1 the command lookups produce,
// give null instead of indexing the vector.
CHighlightItem* CHighlightManager::At(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[std::size_t(index)].get();
}

// Compares pointers, so a style not owned by this manager gives -1.
int CHighlightManager::IndexOf(const CHighlightItem* item) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

// Id 0 is the "no highlight" value on bookmarks and folders, so it is answered without touching
// the index.
CHighlightItem* CHighlightManager::FindHighlight(qint32 id) const {
    if (id == 0)
        return nullptr;
    auto it = m_index.find(id);
    return it == m_index.end() ? nullptr : it->second;
}

// Example: with NextId 13, a style arriving with Id 20 keeps it and NextId becomes 21. A later one
// arriving with Id 5 while 5 is taken gets 21, and NextId becomes 22.
CHighlightItem* CHighlightManager::AddHighlight(std::unique_ptr<CHighlightItem> item) {
    if (!item)
        return nullptr;
    // A style that comes with an id already in use (or below 1) receives a new one, so that
    // every id names one style.
    if (item->Id <= 0 || m_index.count(item->Id) != 0)
        item->Id = m_nextId++;
    else if (item->Id >= m_nextId)
        m_nextId = item->Id + 1; // keeps NextId above every id in use
    // The raw pointer is taken before the move into m_items. The index and the caller keep
    // non-owning pointers that stay valid until the style is removed.
    CHighlightItem* raw = item.get();
    m_index[raw->Id] = raw;
    m_items.push_back(std::move(item));
    return raw;
}

CHighlightItem* CHighlightManager::AddNewHighlight() {
    return AddHighlight(std::make_unique<CHighlightItem>(StringTable::Text(NewHighlightNameId)));
}

// The index entry is erased first. The list slot is then found by pointer and handed to RemoveAt,
// which raises the event and destroys the style.
void CHighlightManager::RemoveHighlight(qint32 id) {
    auto found = m_index.find(id);
    if (found == m_index.end())
        return;
    CHighlightItem* raw = found->second;
    m_index.erase(found);
    auto it =
        std::find_if(m_items.begin(), m_items.end(),
                     [raw](const std::unique_ptr<CHighlightItem>& p) { return p.get() == raw; });
    if (it != m_items.end())
        RemoveAt(std::size_t(it - m_items.begin()));
}

void CHighlightManager::RemoveAt(std::size_t pos) {
    // The style is moved out before the erase, so it stays alive while the HighlightRemoved
    // handlers hold a reference to it. It is destroyed when owned goes out of scope.
    std::unique_ptr<CHighlightItem> owned = std::move(m_items[pos]);
    m_items.erase(m_items.begin() + std::ptrdiff_t(pos));
    // Drop the index entry that points at this style (its Id field may have been changed).
    for (auto it = m_index.begin(); it != m_index.end();) {
        if (it->second == owned.get())
            it = m_index.erase(it);
        else
            ++it;
    }
    CHighlightEventArgs args(*owned);
    RaiseHighlightRemoved(args);
    // owned destroys the style here
}

void CHighlightManager::Clear() {
    // Always taking position 0 removes styles first to last, each raising HighlightRemoved.
    while (!m_items.empty())
        RemoveAt(0);
    // Clearing the index afterwards also drops any entry that pointed at no listed style.
    // Resetting the counter lets ReplaceAll or LoadDefaults number from 1 again.
    m_index.clear();
    m_nextId = 1;
}

// Each default style is built with Id 0, so AddHighlight numbers them from the current NextId. On
// a manager that already holds styles, they follow the existing ids.
void CHighlightManager::LoadDefaults() {
    for (const DefaultStyle& d : kDefaults) {
        auto item = std::make_unique<CHighlightItem>(StringTable::Text(d.nameId));
        if (IsSet(d.back))
            item->SetBackColor(CHighlightItem::Rgb(d.back[0], d.back[1], d.back[2]));
        if (IsSet(d.text))
            item->SetTextColor(CHighlightItem::Rgb(d.text[0], d.text[1], d.text[2]));
        item->Style = d.style;
        // FixedFace and GeneralFace take their face names from HighlightDefaultFaces; NoFace
        // leaves the face flag clear.
        if (d.face == FixedFace)
            item->SetFontFace(HighlightDefaultFaces::Fixed());
        else if (d.face == GeneralFace)
            item->SetFontFace(HighlightDefaultFaces::General());
        AddHighlight(std::move(item));
    }
}

void CHighlightManager::RefreshAll() {
    // Walks backwards, so handlers see the last style first. Each cache is cleared before its
    // event, so fonts requested during the event are made anew by the factory.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        CHighlightItem& item = **it;
        item.ClearFontCache();
        CHighlightEventArgs args(item);
        RaiseHighlightChanged(args);
    }
}

void CHighlightManager::ChangeTextColor(CHighlightItem& item, quint32 color) {
    item.SetTextColor(color);
    item.ClearFontCache();
    CHighlightEventArgs args(item);
    RaiseHighlightChanged(args);
}

void CHighlightManager::ChangeBackColor(CHighlightItem& item, quint32 color) {
    item.SetBackColor(color);
    item.ClearFontCache();
    CHighlightEventArgs args(item);
    RaiseHighlightChanged(args);
}

void CHighlightManager::ChangeFontFace(CHighlightItem& item, const QString& face) {
    item.SetFontFace(face);
    CHighlightEventArgs args(item);
    RaiseHighlightChanged(args);
}

void CHighlightManager::ChangeStyleBit(CHighlightItem& item, quint32 bit, bool on) {
    item.SetStyleBit(bit, on);
    CHighlightEventArgs args(item);
    RaiseHighlightChanged(args);
}

// Example: a bookmark from another document carries id 4, naming a style there. If a style here is
// SameAs it, the bookmark takes that style's id. Otherwise a copy is added with the next free id,
// and the bookmark takes that id.
bool CHighlightManager::AdoptStyle(qint32& highlightId, const IdIndex& sourceIndex) {
    auto found = sourceIndex.find(highlightId);
    if (found == sourceIndex.end() || !found->second)
        return false;
    const CHighlightItem& source = *found->second;
    // The first matching style in list order wins.
    for (const auto& item : m_items) {
        if (item->SameAs(source)) {
            highlightId = item->Id;
            return true;
        }
    }
    // The copy is entered directly, not through AddHighlight, and takes NextId without a collision
    // check. No event is raised for the added style.
    auto copy = std::make_unique<CHighlightItem>();
    copy->CopyStyleFrom(source);
    copy->Refresh();
    copy->Id = m_nextId++;
    highlightId = copy->Id;
    m_index[copy->Id] = copy.get();
    m_items.push_back(std::move(copy));
    return true;
}

// Unlike AdoptStyle, the incoming object itself is kept when nothing matches.
CHighlightItem* CHighlightManager::MergeStyle(std::unique_ptr<CHighlightItem> incoming) {
    if (!incoming)
        return nullptr;
    for (const auto& item : m_items)
        if (item->SameAs(*incoming))
            return item.get();
    incoming->Refresh();
    // Zeroing the id makes AddHighlight give the style NextId, even when its old id is free here.
    incoming->Id = 0;
    return AddHighlight(std::move(incoming));
}

void CHighlightManager::ReplaceAll(std::vector<std::unique_ptr<CHighlightItem>> items) {
    Clear();
    // A damaged file may repeat an id or hold one below 1; such styles get new ids so that
    // every id names one style.
    qint32 highest = 0;
    // Example: styles read with ids 3, 3, 0 and 7 mark the first 3 and the 7 valid, so highest is
    // 7 and NextId is 8. The second 3 then becomes 8 and the 0 becomes 9, leaving NextId at 10.
    std::unordered_set<qint32> seen;
    // The first pass only decides validity, so the highest valid id is known before any new id is
    // handed out. New ids therefore cannot meet a valid id that appears later in the list.
    std::vector<bool> valid(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Null entries are skipped in both passes and dropped.
        if (!items[i])
            continue;
        const qint32 id = items[i]->Id;
        if (id > 0 && seen.insert(id).second) {
            valid[i] = true;
            highest = std::max(highest, id);
        }
    }
    m_nextId = highest + 1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i])
            continue;
        items[i]->Refresh();
        if (!valid[i])
            items[i]->Id = m_nextId++;
        m_index[items[i]->Id] = items[i].get();
        m_items.push_back(std::move(items[i]));
    }
}

// Example: FirstListCommand + 5 gives 5. FirstListCommand + 100 is the first tree command and
// gives -1 here.
int CHighlightManager::StyleNumberFromListCommand(int command) {
    if (command < FirstListCommand || command >= FirstListCommand + CommandsPerRange)
        return -1;
    return command - FirstListCommand;
}

int CHighlightManager::StyleNumberFromTreeCommand(int command) {
    if (command < FirstTreeCommand || command >= FirstTreeCommand + CommandsPerRange)
        return -1;
    return command - FirstTreeCommand;
}

// Style numbers are list positions, so a command applies whatever style currently sits at that
// position. A null from At's bounds check yields -1.
qint32 CHighlightManager::IdForStyleNumber(int number) const {
    const CHighlightItem* item = At(number);
    return item ? item->Id : -1;
}

qint32 CHighlightManager::IdForListCommand(int command) const {
    // The no-highlight command lies outside the style range and would otherwise map to -1, so it
    // is tested first.
    if (command == NoHighlightListCommand)
        return 0;
    return IdForStyleNumber(StyleNumberFromListCommand(command));
}

qint32 CHighlightManager::IdForTreeCommand(int command) const {
    if (command == NoHighlightTreeCommand)
        return 0;
    return IdForStyleNumber(StyleNumberFromTreeCommand(command));
}

QStringList CHighlightManager::FaceChoices(const QStringList& families) {
    // The default entry sits at position 0, so FaceChoiceIndex can use 0 for an unset or unlisted
    // face. The families keep their given order.
    QStringList choices{StringTable::Text(DefaultFaceNameId)};
    for (const QString& family : families)
        if (!family.startsWith(u'@'))
            choices.append(family);
    return choices;
}

int CHighlightManager::FaceChoiceIndex(const CHighlightItem& item, const QStringList& choices) {
    if (!item.HasFontFace())
        return 0;
    // Searching from position 1 keeps a face equal to the default entry's text from matching it.
    // Example: face Arial in {<Default>, Arial} gives 1; a face not in the list gives 0.
    const qsizetype at = choices.indexOf(item.FontFace, 1);
    return at < 0 ? 0 : int(at);
}

int CHighlightManager::FirstCommandForMenu(int secondItemCommand) {
    if (secondItemCommand == NoHighlightListCommand)
        return FirstListCommand;
    if (secondItemCommand == NoHighlightTreeCommand)
        return FirstTreeCommand;
    return -1;
}

std::vector<CHighlightManager::MenuEntry> CHighlightManager::MenuEntries(int firstCommand) const {
    std::vector<MenuEntry> entries;
    // Example: with 130 styles only positions 0 to 99 are offered, with commands firstCommand to
    // firstCommand + 99.
    const int n = std::min(Count(), CommandsPerRange);
    for (int i = 0; i < n; ++i)
        entries.push_back({firstCommand + i, m_items[std::size_t(i)]->Id});
    return entries;
}

bool CHighlightManager::ApplyToBookmarks(const std::vector<CBookmark*>& bookmarks, qint32 id) {
    bool changed = false;
    for (CBookmark* bookmark : bookmarks) {
        // Null bookmarks and those already carrying the id raise no event and do not count as a
        // change. A bookmark without a parent folder changes without any event.
        if (!bookmark || bookmark->Highlight == id)
            continue;
        bookmark->Highlight = id;
        changed = true;
        if (bookmark->Parent)
            bookmark->Parent->RaiseBookmarkChanged(bookmark);
    }
    return changed;
}

bool CHighlightManager::ApplyToFolder(CFolder& folder, qint32 id) {
    if (folder.Highlight == id)
        return false;
    folder.Highlight = id;
    return true;
}

// Virtual so a subclass can intercept. The signal calls its connected slots in turn during this
// call.
void CHighlightManager::RaiseHighlightChanged(CHighlightEventArgs& args) {
    HighlightChanged(this, args);
}

// For a removal, args refers to a style that RemoveAt destroys right after this returns, so
// handlers must not keep the reference.
void CHighlightManager::RaiseHighlightRemoved(CHighlightEventArgs& args) {
    HighlightRemoved(this, args);
}
