/*
 * Builds, queries and persists the column arrangement of the bookmark list. A layout keeps an
 * order list of ids next to a map from id to column; AddColumn keeps each id in the order once,
 * and lookups go through the map, so an id the layout does not hold reads as hidden, ascending and
 * zero wide. ApplyLayout and CaptureLayout carry the arrangement to and from a header whose
 * section number equals the column id. LoadLayout and SaveLayout carry it to and from one settings
 * section.
 */
#include "ui/panes/ListColumnLayout.h"

#include "app/SettingsStore.h"
#include "store/Bookmark.h"

#include <QHeaderView>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

using namespace BookmarkColumn;

// Indexed by column id; DefaultTitle and DefaultWidth read these only for ids 0 to Count-1.
const char* const kTitles[Count] = {"Name",   "URL",   "Comment", "Visits",     "Last Visit",
                                    "Rating", "Added", "H",       "M",          "Folder",
                                    "Tags",   "Notes", "Keyword", "Description"};
constexpr std::array<int, Count> kWidths = {200, 180, 150, 45, 115, 90, 115,
                                            16,  16,  200, 90, 150, 80, 150};

struct DefaultColumn {
    int id;
    bool visible;
};

// Display order and visibility for ordinary folders; kResults below differs by showing Folder
// second.
constexpr DefaultColumn kOrdinary[Count] = {
    {Name, true},         {Url, true},         {Tags, true},  {LastVisit, true},
    {Visits, true},       {Description, true}, {Added, true}, {Rating, true},
    {Comment, true},      {Keyword, true},     {Notes, true}, {Highlight, false},
    {CustomOrder, false}, {Folder, false}};
constexpr DefaultColumn kResults[Count] = {{Name, true},        {Folder, true},      {Url, true},
                                           {Tags, true},        {LastVisit, true},   {Visits, true},
                                           {Description, true}, {Added, true},       {Rating, true},
                                           {Comment, true},     {Keyword, true},     {Notes, true},
                                           {Highlight, false},  {CustomOrder, false}};

// The table's order becomes the layout order because AddColumn appends each new id; every column
// gets SortAscending, and only shown ones get Visible.
CListColumnLayout Defaults(const DefaultColumn (&columns)[Count]) {
    CListColumnLayout layout;
    for (const DefaultColumn& c : columns) {
        CListColumn column;
        column.Id = c.id;
        column.Title = CListColumnLayout::DefaultTitle(c.id);
        column.Width = CListColumnLayout::DefaultWidth(c.id);
        column.Align = CListColumnLayout::DefaultAlign(c.id);
        column.Flags = c.visible ? (CListColumn::Visible | CListColumn::SortAscending)
                                 : CListColumn::SortAscending;
        layout.AddColumn(column);
    }
    return layout;
}

// Settings key for a column: id 10 with suffix "cx" gives "CAcx", and id 3 with "flg" gives
// "C3flg".
QString Key(int id, const char* suffix) {
    return QStringLiteral("C%1%2").arg(QString::number(id, 16).toUpper(), QLatin1String(suffix));
}

} // namespace

CListColumnLayout CListColumnLayout::OrdinaryDefaults() {
    return Defaults(kOrdinary);
}

CListColumnLayout CListColumnLayout::SearchResultsDefaults() {
    return Defaults(kResults);
}

QString CListColumnLayout::DefaultTitle(int id) {
    // An id outside the tables gets an empty title here and a width of 100 below.
    return id >= 0 && id < Count ? QString::fromLatin1(kTitles[id]) : QString();
}

int CListColumnLayout::DefaultWidth(int id) {
    return id >= 0 && id < Count ? kWidths[std::size_t(id)] : 100;
}

int CListColumnLayout::DefaultAlign(int id) {
    // Visits and Rating are right-aligned (1); every other column is left-aligned (0).
    return id == Visits || id == Rating ? 1 : 0;
}

void CListColumnLayout::AddColumn(const CListColumn& column) {
    // A second column with the same id replaces the stored one but keeps its place in the order.
    if (!m_columns.contains(column.Id))
        m_order.append(column.Id);
    m_columns[column.Id] = column;
}

QList<int> CListColumnLayout::VisibleOrder() const {
    QList<int> out;
    for (int id : m_order)
        if (IsVisible(id))
            out.append(id);
    return out;
}

const CListColumn* CListColumnLayout::Column(int id) const {
    const auto it = m_columns.find(id);
    return it == m_columns.end() ? nullptr : &it->second;
}

bool CListColumnLayout::IsVisible(int id) const {
    const CListColumn* c = Column(id);
    return c && (c->Flags & CListColumn::Visible);
}

void CListColumnLayout::SetVisible(int id, bool visible) {
    const auto it = m_columns.find(id);
    if (it == m_columns.end())
        return;
    quint32& flags = it->second.Flags;
    flags = visible ? (flags | CListColumn::Visible) : (flags & ~CListColumn::Visible);
}

bool CListColumnLayout::IsAscending(int id) const {
    const CListColumn* c = Column(id);
    // A column the layout does not hold counts as ascending.
    return !c || (c->Flags & CListColumn::SortAscending);
}

void CListColumnLayout::SetAscending(int id, bool ascending) {
    const auto it = m_columns.find(id);
    if (it == m_columns.end())
        return;
    quint32& flags = it->second.Flags;
    flags =
        ascending ? (flags | CListColumn::SortAscending) : (flags & ~CListColumn::SortAscending);
}

int CListColumnLayout::Width(int id) const {
    const CListColumn* c = Column(id);
    return c ? c->Width : 0;
}

void CListColumnLayout::ApplyLayout(QHeaderView& header) const {
    const int sections = header.count();
    int position = 0;
    // The visible columns first, in layout order, then the hidden ones.
    QList<int> order = VisibleOrder();
    for (int id : m_order)
        if (!IsVisible(id))
            order.append(id);
    // Ids without a header section are skipped and take no position, so the following columns
    // close the gap.
    for (int id : std::as_const(order)) {
        if (id < 0 || id >= sections)
            continue;
        const int from = header.visualIndex(id);
        if (from != position)
            header.moveSection(from, position);
        ++position;
        // The section is shown while it is resized and then hidden again when the layout hides it,
        // so hidden columns also get their stored width; a width below 1 becomes 1.
        header.setSectionHidden(id, false);
        header.resizeSection(id, std::max(1, Width(id)));
        header.setSectionHidden(id, !IsVisible(id));
    }
    // Sections the layout does not know are not shown.
    for (int section = 0; section < sections; ++section)
        if (!m_columns.contains(section))
            header.setSectionHidden(section, true);
}

void CListColumnLayout::CaptureLayout(const QHeaderView& header) {
    QList<int> visible;
    QList<int> hidden;
    for (int id : std::as_const(m_order)) {
        // An id past the header's sections is recorded as hidden.
        const bool shown = id >= 0 && id < header.count() && !header.isSectionHidden(id);
        SetVisible(id, shown);
        (shown ? visible : hidden).append(id);
    }
    // Stable sort by display position: with visible ids Name, Url, Tags and Tags dragged to the
    // front, the visible order becomes Tags, Name, Url.
    std::stable_sort(visible.begin(), visible.end(), [&header](int a, int b) {
        return header.visualIndex(a) < header.visualIndex(b);
    });
    // Hidden sections report a size of 0, so only visible columns take their width from the
    // header; hidden ones keep their previous width.
    for (int id : std::as_const(visible))
        m_columns[id].Width = header.sectionSize(id);
    m_order = visible + hidden;
}

void CListColumnLayout::LoadLayout(const ISettingsStore& store, const QString& section) {
    for (auto& [id, column] : m_columns) {
        if (const auto width = store.ReadInt(section, Key(id, "cx")))
            column.Width = *width;
        if (const auto flags = store.ReadInt(section, Key(id, "flg")))
            column.Flags = quint32(*flags);
    }
    if (const auto bytes = store.ReadBinary(section, QStringLiteral("L2R"))) {
        // Used only when it names every column exactly once.
        if (bytes->size() == qsizetype(m_columns.size()) * 4) {
            QList<int> order;
            for (qsizetype at = 0; at < bytes->size(); at += 4)
                order.append(qFromLittleEndian<qint32>(bytes->constData() + at));
            QList<int> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            QList<int> known;
            for (const auto& entry : m_columns)
                known.append(entry.first);
            if (sorted == known)
                m_order = order;
        }
    }
    if (const auto type = store.ReadInt(section, QStringLiteral("Type")))
        SetViewStyle(*type);
    // Stored flags that hide every column would leave an empty list: the first column shows.
    if (VisibleOrder().isEmpty() && !m_order.isEmpty())
        SetVisible(m_order.first(), true);
}

void CListColumnLayout::SaveLayout(ISettingsStore& store, const QString& section) const {
    CSettingsBatch batch(store);
    for (const auto& [id, column] : m_columns) {
        store.WriteInt(section, Key(id, "cx"), column.Width);
        store.WriteInt(section, Key(id, "flg"), int(column.Flags));
    }
    // Four bytes per id, little-endian, matching the size LoadLayout checks as long as the order
    // holds each column once.
    QByteArray order(m_order.size() * 4, '\0');
    for (qsizetype i = 0; i < m_order.size(); ++i)
        qToLittleEndian<qint32>(m_order.at(i), order.data() + i * 4);
    store.WriteBinary(section, QStringLiteral("L2R"), order);
    store.WriteInt(section, QStringLiteral("Type"), m_viewStyle);
}

bool CListColumnLayout::ToggleSortDirection(int id, int currentSortColumn) {
    // Clicking the sorted column flips its direction; clicking another column returns the
    // direction remembered for it, unchanged.
    if (id == currentSortColumn)
        SetAscending(id, !IsAscending(id));
    return IsAscending(id);
}
