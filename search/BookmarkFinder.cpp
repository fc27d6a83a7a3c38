#include "search/BookmarkFinder.h"

#include "app/SettingsStore.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "store/RodoRuveFolder.h"
#include "store/RodoRuveItem.h"
#include "store/SearchResultsFolder.h"

#include <QDateTime>

#include <cmath>
#include <optional>

namespace {

constexpr int kNothingFound = 141;
constexpr int kEndReached = 282;
constexpr int kScopeTexts = 349;

const QString kSection = QStringLiteral("FindAdv");
const char* const kDateFormat = "%Y-%m-%d %H:%M:%S";

COleDateTime StartOfToday(const COleDateTime& now) {
    return COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay());
}

// The texts of the folder that holds a bookmark, made once per folder and only when a word
// reaches them.
class FolderTexts {
public:
    explicit FolderTexts(const CRodoRuveFolder* folder) : m_folder(folder) {}
    const CRodoRuveFolder* Folder() const { return m_folder; }
    const QString& Path() const {
        if (!m_path)
            m_path = m_folder ? m_folder->Path(QStringLiteral("/"), true) : QString();
        return *m_path;
    }

private:
    const CRodoRuveFolder* m_folder;
    mutable std::optional<QString> m_path;
};

bool InRange(qint64 value, qint64 low, qint64 high) {
    return value >= low && value <= high;
}

} // namespace

qint64 FinderDayNumber(const COleDateTime& dateTime) {
    return static_cast<qint64>(std::trunc(dateTime.GetValue()));
}

bool ParseFinderDate(const QString& text, COleDateTime& out) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    static const char* const kFormats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd",
                                           "yyyy-MM-ddTHH:mm:ss"};
    for (const char* format : kFormats) {
        const QDateTime parsed = QDateTime::fromString(trimmed, QString::fromLatin1(format));
        if (parsed.isValid()) {
            const COleDateTime value = COleDateTime::FromQDateTime(parsed);
            if (!value.IsValid())
                return false;
            out = value;
            return true;
        }
    }
    return false;
}

QList<CRodoRuveFolder*> CFindHost::TopLevelFolders() const {
    QList<CRodoRuveFolder*> folders;
    if (Results)
        folders.append(Results);
    if (Root)
        folders.append(Root);
    if (Trash)
        folders.append(Trash);
    return folders;
}

CBookmarkFinder::CBookmarkFinder() {
    ResetToDefaults();
}

void CBookmarkFinder::ResetToDefaults() {
    FindFlags = FindFlag::Default;
    Text.clear();
    Folder = nullptr;
    StartOver = true;
    RatingMin = 0;
    RatingMax = 10;
    VisitsMin = 0;
    VisitsMax = 0;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    AddedFrom = StartOfToday(now);
    AddedTo = now;
    VisitedFrom = AddedFrom;
    VisitedTo = now;
}

quint32 CBookmarkFinder::AndBitOf(quint32 onBit) {
    switch (onBit) {
    case FindFlag::FindRating:
        return FindFlag::RatingAnd;
    case FindFlag::FindVisits:
        return FindFlag::VisitsAnd;
    case FindFlag::FindAdded:
        return FindFlag::AddedAnd;
    case FindFlag::FindVisited:
        return FindFlag::VisitedAnd;
    default:
        return 0;
    }
}

FindRangeMode CBookmarkFinder::RangeMode(quint32 onBit) const {
    if (!Has(onBit))
        return FindRangeMode::Any;
    return Has(AndBitOf(onBit)) ? FindRangeMode::And : FindRangeMode::Or;
}

void CBookmarkFinder::SetRangeMode(quint32 onBit, FindRangeMode mode) {
    const quint32 andBit = AndBitOf(onBit);
    if (!andBit)
        return;
    SetFlag(onBit, mode != FindRangeMode::Any);
    SetFlag(andBit, mode == FindRangeMode::And);
}

QStringList CBookmarkFinder::SplitWords(const QString& text) {
    QStringList words;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || text.at(i) == u' ' || text.at(i) == u',') {
            if (i > start)
                words.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return words;
}

bool CBookmarkFinder::Matches(const CRodoRuveItem* bookmark, const CRodoRuveFolder* folder) const {
    if (!bookmark)
        return false;
    return MatchesRanges(bookmark, MatchesText(bookmark, folder, SplitWords(Text)));
}

bool CBookmarkFinder::MatchesText(const CRodoRuveItem* bookmark, const CRodoRuveFolder* folder,
                                  const QStringList& words) const {
    if (words.isEmpty())
        return true;
    const bool any = Has(FindFlag::MatchAnyWord);
    const bool all = Has(FindFlag::MatchAllWords);
    if (!any && !all)
        return false;

    FolderTexts folderTexts(folder);
    std::optional<QString> tags;
    auto contains = [](const QString& field, QStringView word) {
        return field.contains(word, Qt::CaseInsensitive);
    };

    qsizetype satisfied = 0;
    for (const QString& raw : words) {
        QStringView word(raw);
        const bool negative = word.startsWith(u'-');
        if (negative)
            word = word.mid(1);
        bool found = false;
        // An empty word (a lone "-") is contained in every field that is searched.
        if (Has(FindFlag::FindInName) && contains(bookmark->Name, word))
            found = true;
        else if (Has(FindFlag::FindInUrl) && contains(bookmark->Url(), word))
            found = true;
        else if (Has(FindFlag::FindInTags) && !bookmark->Tags.IsEmpty() &&
                 contains(tags ? *tags : *(tags = bookmark->TagsText()), word))
            found = true;
        else if (Has(FindFlag::FindInDescription) && contains(bookmark->Description, word))
            found = true;
        else if (Has(FindFlag::FindInComment) && contains(bookmark->Comment, word))
            found = true;
        else if (Has(FindFlag::FindInKeyword) && contains(bookmark->Keyword, word))
            found = true;
        else if (Has(FindFlag::FindInNotes) && contains(bookmark->Notes, word))
            found = true;
        else if (folder && Has(FindFlag::FindInFolderName) && contains(folder->Name, word))
            found = true;
        else if (folder && Has(FindFlag::FindInFolderPath) && contains(folderTexts.Path(), word))
            found = true;
        else if (folder && Has(FindFlag::FindInFolderComment) && contains(folder->Comment, word))
            found = true;
        if (found != negative) {
            ++satisfied;
            if (any)
                return true;
        } else if (!any) {
            return false; // all words are required and this one failed
        }
    }
    return all && satisfied == words.size();
}

bool CBookmarkFinder::MatchesRanges(const CRodoRuveItem* bookmark, bool textResult) const {
    bool result = textResult;
    // An And range the value lies in keeps the running result as it is: the text and the Or
    // ranges still count.
    auto apply = [&](quint32 onBit, bool inside) {
        if (!Has(onBit))
            return true;
        if (Has(AndBitOf(onBit)))
            return inside;
        if (!result)
            result = inside;
        return true;
    };
    auto dayIn = [](const COleDateTime& value, const COleDateTime& from, const COleDateTime& to) {
        if (!value.IsSet())
            return false; // never visited (or never dated): outside every range
        return InRange(FinderDayNumber(value), FinderDayNumber(from), FinderDayNumber(to));
    };
    if (!apply(FindFlag::FindRating, InRange(bookmark->Rating, RatingMin, RatingMax)))
        return false;
    if (!apply(FindFlag::FindVisits, InRange(bookmark->Visits, VisitsMin, VisitsMax)))
        return false;
    if (!apply(FindFlag::FindAdded, dayIn(bookmark->DateAdded, AddedFrom, AddedTo)))
        return false;
    if (!apply(FindFlag::FindVisited, dayIn(bookmark->LastVisit, VisitedFrom, VisitedTo)))
        return false;
    return result;
}

qsizetype CBookmarkFinder::FindInFolder(const CRodoRuveFolder* folder, qsizetype after) const {
    return FindInFolder(folder, after, SplitWords(Text));
}

qsizetype CBookmarkFinder::FindInFolder(const CRodoRuveFolder* folder, qsizetype after,
                                        const QStringList& words) const {
    if (!folder)
        return -1;
    const qsizetype n = folder->Bookmarks.size();
    for (qsizetype i = std::max<qsizetype>(after + 1, 0); i < n; ++i) {
        const CRodoRuveItem* bookmark = folder->Bookmarks.at(i);
        // The folder that holds the bookmark: its real folder also when it is listed in the
        // search results.
        const CRodoRuveFolder* holder = bookmark->Parent ? bookmark->Parent : folder;
        if (MatchesRanges(bookmark, MatchesText(bookmark, holder, words)))
            return i;
    }
    return -1;
}

void CBookmarkFinder::Collect(const CRodoRuveFolder* folder, const QStringList& words,
                              QList<CRodoRuveItem*>& out) const {
    for (qsizetype at = FindInFolder(folder, -1, words); at >= 0;
         at = FindInFolder(folder, at, words))
        out.append(folder->Bookmarks.at(at));
    if (Has(FindFlag::IncludeSubfolders))
        for (const CRodoRuveFolder* sub : folder->Folders)
            Collect(sub, words, out);
}

QList<CRodoRuveItem*> CBookmarkFinder::CollectMatches(const CFindHost& host) const {
    QList<CRodoRuveItem*> found;
    const QStringList words = SplitWords(Text);
    if (Has(FindFlag::AllFolders)) {
        if (host.Root)
            Collect(host.Root, words, found);
        if (host.Trash)
            Collect(host.Trash, words, found);
    } else if (const CRodoRuveFolder* scope = Folder ? Folder : host.Root) {
        // The results folder lists references; searching it would list them again.
        if (scope != host.Results)
            Collect(scope, words, found);
    }
    return found;
}

void CBookmarkFinder::Inform(CFindHost& host, bool quiet) const {
    if (!quiet && host.Prompter)
        host.Prompter->Ask(kNothingFound, PromptButtons::Ok, PromptIcon::Information);
}

int CBookmarkFinder::FindAll(CFindHost& host, bool quiet) {
    const QList<CRodoRuveItem*> found = CollectMatches(host);
    if (host.Results) {
        host.Results->ClearResults();
        for (CRodoRuveItem* bookmark : found)
            host.Results->AddBookmark(bookmark);
    }
    if (!found.isEmpty()) {
        host.ShowSearchResults(host.AutoFind == 0);
    } else {
        host.SearchResultsChanged();
        Inform(host, quiet);
    }
    return int(found.size());
}

namespace {

void Flatten(CRodoRuveFolder* folder, bool byName, QList<CRodoRuveFolder*>& out) {
    out.append(folder);
    for (CRodoRuveFolder* sub : folder->SubfoldersInDisplayOrder(byName))
        Flatten(sub, byName, out);
}

} // namespace

bool CBookmarkFinder::FindNext(CFindHost& host, bool quiet) {
    const QList<CRodoRuveFolder*> top = host.TopLevelFolders();
    if (top.isEmpty()) {
        StartOver = false;
        return false;
    }
    const bool byName = host.FoldersByName();
    // Every folder in the order the tree shows them, depth first.
    QList<CRodoRuveFolder*> order;
    for (CRodoRuveFolder* folder : top)
        Flatten(folder, byName, order);

    CRodoRuveFolder* start = host.SelectedFolder();
    qsizetype startPos = start ? order.indexOf(start) : -1;
    if (startPos < 0) {
        start = top.first();
        startPos = 0;
    }
    const qsizetype startIndex = StartOver ? -1 : host.SelectedBookmark();

    const QStringList words = SplitWords(Text);
    const int column = host.ListSortColumn();
    const bool ascending = host.ListSortAscending();
    auto search = [&](CRodoRuveFolder* folder, qsizetype after) {
        if (column >= 0)
            folder->SortBookmarks(CRodoRuveItem::CompareFunc(column, ascending));
        return FindInFolder(folder, after, words);
    };
    const bool subfolders = Has(FindFlag::IncludeSubfolders);
    // Searches from a position of the tree order to its end, the first folder after index
    // after, the others from their start.
    auto walk = [&](qsizetype fromPos, qsizetype after, CRodoRuveFolder*& where) -> qsizetype {
        for (qsizetype pos = fromPos; pos < order.size(); ++pos) {
            const qsizetype at = search(order.at(pos), pos == fromPos ? after : -1);
            if (at >= 0) {
                where = order.at(pos);
                return at;
            }
        }
        return -1;
    };

    CRodoRuveFolder* where = start;
    qsizetype found = subfolders ? walk(startPos, startIndex, where) : search(start, startIndex);
    if (found < 0) {
        const bool wholeTreeSeen =
            subfolders ? (startPos == 0 && startIndex == -1) : (startIndex == -1);
        bool again = false;
        if (!wholeTreeSeen) {
            if (quiet) {
                again = true;
            } else {
                const PromptAnswer answer =
                    host.Prompter ? host.Prompter->Ask(kEndReached, PromptButtons::YesNo,
                                                       PromptIcon::Question)
                                  : PromptAnswer::No;
                if (answer != PromptAnswer::Yes) {
                    Inform(host, quiet);
                    StartOver = false;
                    return false;
                }
                again = true;
            }
        }
        if (again) {
            where = subfolders ? order.first() : start;
            found = subfolders ? walk(0, -1, where) : search(start, -1);
        }
        if (found < 0)
            Inform(host, quiet);
    }
    if (found >= 0)
        host.ShowBookmark(where, found, !quiet);
    StartOver = false;
    return found >= 0;
}

void CBookmarkFinder::LoadSettings(const ISettingsStore& store) {
    FindFlags =
        quint32(store.GetInt(kSection, QStringLiteral("FindFlags"), int(FindFlag::Default)));
    Text = store.GetText(kSection, QStringLiteral("Text"));
    VisitsMin = store.GetInt(kSection, QStringLiteral("Visits"), VisitsMin);
    VisitsMax = store.GetInt(kSection, QStringLiteral("VisitsEnd"), VisitsMax);
    RatingMin = store.GetInt(kSection, QStringLiteral("Rating"), RatingMin);
    RatingMax = store.GetInt(kSection, QStringLiteral("RatingEnd"), RatingMax);
    struct DateEntry {
        const char* name;
        COleDateTime* value;
    };
    const DateEntry dates[] = {{"DateAdded", &AddedFrom},
                               {"DateAddedEnd", &AddedTo},
                               {"DateVisited", &VisitedFrom},
                               {"DateVisitedEnd", &VisitedTo}};
    for (const DateEntry& entry : dates) {
        const std::optional<QString> text =
            store.ReadText(kSection, QString::fromLatin1(entry.name));
        COleDateTime parsed;
        if (text && ParseFinderDate(*text, parsed))
            *entry.value = parsed;
    }
    if (store.GetInt(kSection, QStringLiteral("MigrationId"), 0) < 1)
        FindFlags |= FindFlag::FindInKeyword;
}

void CBookmarkFinder::SaveSettings(ISettingsStore& store) const {
    CSettingsBatch batch(store);
    store.WriteInt(kSection, QStringLiteral("MigrationId"), 1);
    store.WriteInt(kSection, QStringLiteral("FindFlags"), int(FindFlags));
    store.WriteText(kSection, QStringLiteral("Text"), Text);
    store.WriteInt(kSection, QStringLiteral("Visits"), VisitsMin);
    store.WriteInt(kSection, QStringLiteral("VisitsEnd"), VisitsMax);
    store.WriteInt(kSection, QStringLiteral("Rating"), RatingMin);
    store.WriteInt(kSection, QStringLiteral("RatingEnd"), RatingMax);
    store.WriteText(kSection, QStringLiteral("DateAdded"), AddedFrom.Format(kDateFormat));
    store.WriteText(kSection, QStringLiteral("DateAddedEnd"), AddedTo.Format(kDateFormat));
    store.WriteText(kSection, QStringLiteral("DateVisited"), VisitedFrom.Format(kDateFormat));
    store.WriteText(kSection, QStringLiteral("DateVisitedEnd"), VisitedTo.Format(kDateFormat));
}

QString CBookmarkFinder::ScopeText() const {
    const QStringList lines = StringTable::Text(kScopeTexts).split(u'\n');
    int line = 0;
    if (Has(FindFlag::AllFolders))
        line = 2;
    else if (Has(FindFlag::IncludeSubfolders))
        line = 1;
    const QString path = Folder ? Folder->Path(QStringLiteral("/"), true) : QString();
    return StringTable::FormatText(lines.value(line), {path});
}

CBookmarkFinder CBookmarkFinder::ReadyMade(ReadyMadeSearch which, const COleDateTime& now) {
    CBookmarkFinder finder;
    const bool added =
        which == ReadyMadeSearch::Added7Days || which == ReadyMadeSearch::Added30Days;
    const int days =
        (which == ReadyMadeSearch::Added7Days || which == ReadyMadeSearch::Visited7Days) ? 7 : 30;
    finder.FindFlags = added ? FindFlag::RecentlyAdded : FindFlag::RecentlyVisited;
    if (added) {
        finder.AddedFrom = now.AddDays(-days);
        finder.AddedTo = now;
    } else {
        finder.VisitedFrom = now.AddDays(-days);
        finder.VisitedTo = now;
    }
    return finder;
}
