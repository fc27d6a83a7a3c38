/*
 * Matches bookmarks against a search made of words and value ranges, and searches folders for the
 * next match or for all of them. Prepare splits Text into words once per search. MatchesText looks
 * for each word in the fields the flags turn on, and MatchesRanges combines that answer with the
 * rating, visit and date ranges. FindInFolder scans one folder's bookmarks from a given index.
 * Collect and CollectMatches gather every match for FindAll, while FindNext walks the folder tree
 * in display order and can wrap around after asking. Settings are read from and written to one
 * section of the settings store.
 */
#include "search/BookmarkFinder.h"

#include "app/SettingsStore.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "store/SearchResultsFolder.h"
#include "store/Tags.h"

#include <QDateTime>
#include <QHash>

#include <bit>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Identifiers handed to the prompter and the string table; ScopeText picks one line of the last
// one's text.
constexpr int kNothingFound = 141;
constexpr int kEndReached = 282;
constexpr int kScopeTexts = 349;

const QString kSection = QStringLiteral("FindAdv");
// strftime notation for the same shape as ParseFinderDate's first format, so a saved date reads
// back.
const char* const kDateFormat = "%Y-%m-%d %H:%M:%S";

// Both ends are included: a rating of 3 lies in 3..5, and so does 5.
bool InRange(qint64 value, qint64 low, qint64 high) {
    return value >= low && value <= high;
}

} // namespace

namespace {

// Only 'A'..'Z' change below 128 ('Q', 81, becomes 'q', 113). Any unit maps to exactly one unit,
// so a folded word keeps its original length.
char16_t FoldUnit(char16_t c) {
    if (c < 128)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

} // namespace

// The words of the text, each prepared once per search for comparing without regard to case.
struct CBookmarkFinder::PreparedWords {
    struct Word {
        QString text; // without the "-" of a negative word
        bool negative = false;
        // The word case-folded, when it is plain ASCII: then the fields are scanned directly;
        // other words go through the library's case-insensitive search.
        std::u16string folded;
        bool ascii = false;

        // A word is ASCII only if every unit is below 128. Only a non-empty ASCII word gets folded
        // and firstIsLetter, so a non-ASCII word keeps folded empty.
        void Prepare() {
            ascii = true;
            for (QChar c : std::as_const(text))
                ascii = ascii && c.unicode() < 128;
            if (!ascii || text.isEmpty())
                return;
            for (QChar c : std::as_const(text))
                folded.push_back(FoldUnit(c.unicode()));
            // Decides whether the SSE2 scan ORs the case bit into the field's units.
            firstIsLetter = folded[0] >= u'a' && folded[0] <= u'z';
        }
        // An empty word is held by every field. Otherwise this returns whether the field holds the
        // word at any position.
        bool In(const QString& field) const {
            if (text.isEmpty())
                return true;
            if (!ascii)
                return field.contains(text, Qt::CaseInsensitive);
            const qsizetype m = qsizetype(folded.size());
            const qsizetype n = field.size();
            // A field shorter than the word cannot hold it. This also keeps last from going
            // negative.
            if (n < m)
                return false;
            const char16_t* h = reinterpret_cast<const char16_t*>(field.constData());
            // The last position the word can start at: for n = 10 and m = 3 it is 7.
            const qsizetype last = n - m;
            qsizetype i = 0;
#ifdef __SSE2__
            // Eight units at a time: ORing 0x20 into a unit maps both cases of a letter onto
            // its small form (and nothing else onto it), so one comparison finds the
            // candidates for the first character. A block holding a non-ASCII unit sends the
            // field to the plain loop, which folds every unit.
            const __m128i key = _mm_set1_epi16(short(folded[0]));
            // For a first character that is not a letter, ORing 0x20 could map other units onto
            // it: key '0' (0x30) would match unit 0x10. The case bit is therefore used only for
            // letters.
            const __m128i caseBit = _mm_set1_epi16(short(firstIsLetter ? 0x20 : 0));
            // A unit is ASCII exactly when ANDing it with 0xFF80 gives zero.
            const __m128i high = _mm_set1_epi16(short(0xFF80));
            const __m128i zero = _mm_setzero_si128();
            for (; i + 8 <= n; i += 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
                // The mask is 0xFFFF only when all eight units are ASCII. A non-ASCII unit can
                // case-fold to an ASCII letter (the Kelvin sign folds to 'k'), so the whole field
                // is rescanned with every unit folded.
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)) != 0xFFFF)
                    return InFolded(h, n);
                // movemask yields two bits for each 16-bit unit, so a candidate lies at i plus
                // half the bit's index.
                unsigned bits =
                    unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(v, caseBit), key)));
                while (bits) {
                    const qsizetype at = i + qsizetype(std::countr_zero(bits) / 2);
                    // Candidates come in rising order, so once one starts past last, no later one
                    // fits either.
                    if (at > last)
                        return false;
                    if (RestMatches(h, at))
                        return true;
                    bits &= bits - 1;
                    bits &= bits - 1; // two mask bits per unit
                }
            }
            // The tail of fewer than eight units has not been checked for non-ASCII units yet.
            for (qsizetype k = i; k < n; ++k)
                if (h[k] >= 128)
                    return InFolded(h, n);
#endif
            // Resumes at i: the full blocks before it were already checked. Without SSE2, i is
            // still 0 here and the whole field is scanned.
            for (; i <= last; ++i)
                if (FoldUnit(h[i]) == folded[0] && RestMatches(h, i))
                    return true;
            return false;
        }
        // The word at position at, from its second unit on.
        bool RestMatches(const char16_t* h, qsizetype at) const {
            const qsizetype m = qsizetype(folded.size());
            qsizetype j = 1;
            while (j < m && FoldUnit(h[at + j]) == folded[std::size_t(j)])
                ++j;
            return j == m;
        }
        // Every position, every unit folded.
        bool InFolded(const char16_t* h, qsizetype n) const {
            // The caller has ensured n >= m, so last is not negative.
            const qsizetype last = n - qsizetype(folded.size());
            for (qsizetype i = 0; i <= last; ++i)
                if (FoldUnit(h[i]) == folded[0] && RestMatches(h, i))
                    return true;
            return false;
        }
        // Whether the tag names joined by one space hold the word. A word holds no space, so
        // it lies in the joined text exactly when it lies in one of the names; each tag's
        // answer is kept for the rest of the search.
        bool InTags(const CTags& tags) const {
            if (text.isEmpty())
                return true;
            if (!tags.Manager)
                return false;
            if (tags.Manager != tagManager) {
                tagManager = tags.Manager;
                tagAnswers.clear();
            }
            QString name;
            for (qint32 id : tags.Ids) {
                auto it = tagAnswers.constFind(id);
                if (it == tagAnswers.cend())
                    it = tagAnswers.insert(id, tags.Manager->FindTagName(id, name) && In(name));
                if (it.value())
                    return true;
            }
            return false;
        }
        mutable const ITagNames* tagManager = nullptr;
        mutable QHash<qint32, bool> tagAnswers;
        bool firstIsLetter = false;
    };
    // One entry for each word of Text, in the order the words appear there.
    std::vector<Word> words;
};

// The texts of the folder that holds a bookmark; the path is made once per folder and only
// when a word reaches it.
class CBookmarkFinder::FolderTexts {
public:
    explicit FolderTexts(const CFolder* folder) : m_folder(folder) {}
    const CFolder* Folder() const { return m_folder; }
    // Computed on the first call and then reused. A null folder gives an empty path.
    const QString& Path() {
        if (!m_path)
            m_path = m_folder ? m_folder->Path(QStringLiteral("/"), true) : QString();
        return *m_path;
    }

private:
    const CFolder* m_folder;
    std::optional<QString> m_path;
};

// The value cut toward zero. Range checks compare these whole numbers, so the fraction below a
// whole unit plays no role.
qint64 FinderDayNumber(const COleDateTime& dateTime) {
    return static_cast<qint64>(std::trunc(dateTime.GetValue()));
}

// The trimmed text is tried against the formats in order, and the first valid parse wins. A parse
// that COleDateTime cannot hold fails at once without trying further formats. out is changed only
// on success.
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

// The folders are taken in the order Results, Root, Trash, leaving out any that are null.
// FindNext's tree order starts with the first present.
QList<CFolder*> CFindHost::TopLevelFolders() const {
    QList<CFolder*> folders;
    if (Results)
        folders.append(Results);
    if (Root)
        folders.append(Root);
    if (Trash)
        folders.append(Trash);
    return folders;
}

// Spaces and commas both separate words, and a run of them yields no empty word: "a,,b c" gives a,
// b and c. The loop runs to i == n so the last word is kept.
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

// Prepares the words again on every call, so this suits a single bookmark rather than a loop over
// many.
bool CBookmarkFinder::Matches(const CBookmark* bookmark, const CFolder* folder) const {
    if (!bookmark)
        return false;
    FolderTexts texts(folder);
    return MatchesRanges(bookmark, MatchesText(bookmark, texts, Prepare()));
}

// A leading '-' marks a negative word: "--x" becomes the negative word "-x", and a lone "-"
// becomes an empty negative word.
CBookmarkFinder::PreparedWords CBookmarkFinder::Prepare() const {
    PreparedWords prepared;
    for (const QString& raw : SplitWords(Text)) {
        PreparedWords::Word word;
        word.negative = raw.startsWith(u'-');
        word.text = word.negative ? raw.mid(1) : raw;
        word.Prepare();
        prepared.words.push_back(std::move(word));
    }
    return prepared;
}

bool CBookmarkFinder::MatchesText(const CBookmark* bookmark, FolderTexts& folderTexts,
                                  const PreparedWords& prepared) const {
    // No words means the text puts no limit on the match.
    if (prepared.words.empty())
        return true;
    const bool any = Has(FindFlag::MatchAnyWord);
    const bool all = Has(FindFlag::MatchAllWords);
    // With neither mode flag set, no bookmark matches a non-empty text.
    if (!any && !all)
        return false;

    const CFolder* folder = folderTexts.Folder();
    std::size_t satisfied = 0;
    for (const PreparedWords::Word& word : prepared.words) {
        // The fields in this order; the first that holds the word ends the look. An empty word
        // (a lone "-") is held by every field that is searched.
        bool found = false;
        if (Has(FindFlag::FindInName) && word.In(bookmark->Name))
            found = true;
        else if (Has(FindFlag::FindInUrl) && word.In(bookmark->Url()))
            found = true;
        else if (Has(FindFlag::FindInTags) && !bookmark->Tags.IsEmpty() &&
                 word.InTags(bookmark->Tags))
            found = true;
        else if (Has(FindFlag::FindInDescription) && word.In(bookmark->Description))
            found = true;
        else if (Has(FindFlag::FindInComment) && word.In(bookmark->Comment))
            found = true;
        else if (Has(FindFlag::FindInKeyword) && word.In(bookmark->Keyword))
            found = true;
        else if (Has(FindFlag::FindInNotes) && word.In(bookmark->Notes))
            found = true;
        else if (folder && Has(FindFlag::FindInFolderName) && word.In(folder->Name))
            found = true;
        else if (folder && Has(FindFlag::FindInFolderPath) && word.In(folderTexts.Path()))
            found = true;
        else if (folder && Has(FindFlag::FindInFolderComment) && word.In(folder->Comment))
            found = true;
        // A word is satisfied when found and positive, or when not found and negative. With
        // MatchAnyWord the first satisfied word decides the result, even if MatchAllWords is set
        // too.
        if (found != word.negative) {
            ++satisfied;
            if (any)
                return true;
        } else if (!any) {
            return false; // every word is required and this one failed
        }
    }
    // Reaching this line in any-word mode means no word was satisfied, so the result is false. In
    // all-word mode every word must have been satisfied.
    return all && satisfied == prepared.words.size();
}

// Each enabled range is either an And range or an Or range. An And range the value lies outside
// fails the whole match at once. An Or range can turn a false result true but never the other way.
// For example, if the text fails but an Or rating range is 3..5 and the rating is 4, the bookmark
// matches.
bool CBookmarkFinder::MatchesRanges(const CBookmark* bookmark, bool textResult) const {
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

// Prepares the words for just this one scan.
qsizetype CBookmarkFinder::FindInFolder(const CFolder* folder, qsizetype after) const {
    return FindInFolder(folder, after, Prepare());
}

qsizetype CBookmarkFinder::FindInFolder(const CFolder* folder, qsizetype after,
                                        const PreparedWords& words) const {
    FolderTexts own(folder);
    return FindInFolder(folder, after, words, own);
}

// after is the index of the last bookmark to skip, with -1 meaning start at the first. The max
// with 0 also covers values below -1. The result is an index into folder->Bookmarks, or -1.
qsizetype CBookmarkFinder::FindInFolder(const CFolder* folder, qsizetype after,
                                        const PreparedWords& words, FolderTexts& own) const {
    if (!folder)
        return -1;
    const qsizetype n = folder->Bookmarks.size();
    for (qsizetype i = std::max<qsizetype>(after + 1, 0); i < n; ++i) {
        const CBookmark* bookmark = folder->Bookmarks.at(i);
#if defined(__GNUC__)
        // The bookmarks lie apart in memory: ask for the next ones early.
        if (i + 4 < n)
            __builtin_prefetch(folder->Bookmarks.at(i + 4));
        if (i + 2 < n) {
            const CBookmark* soon = folder->Bookmarks.at(i + 2);
            __builtin_prefetch(soon->Name.constData());
            __builtin_prefetch(soon->Url().constData());
            __builtin_prefetch(soon->Description.constData());
            __builtin_prefetch(soon->Comment.constData());
        }
#endif
        // The folder that holds the bookmark: its real folder also when it is listed in the
        // search results.
        bool matches = false;
        // Bookmarks held by this folder share own, so its path is built at most once. A bookmark
        // listed here from elsewhere, as in the search results, is matched against its real
        // parent's texts.
        if (!bookmark->Parent || bookmark->Parent == folder) {
            matches = MatchesRanges(bookmark, MatchesText(bookmark, own, words));
        } else {
            FolderTexts holder(bookmark->Parent);
            matches = MatchesRanges(bookmark, MatchesText(bookmark, holder, words));
        }
        if (matches)
            return i;
    }
    return -1;
}

// Every match is appended in order, depth first: a folder's own bookmarks come before those of its
// subfolders. Each scan resumes just after the previous match.
void CBookmarkFinder::Collect(const CFolder* folder, const PreparedWords& words,
                              QList<CBookmark*>& out) const {
    // The folder's texts (its path) are made once for all its matches.
    FolderTexts own(folder);
    for (qsizetype at = FindInFolder(folder, -1, words, own); at >= 0;
         at = FindInFolder(folder, at, words, own))
        out.append(folder->Bookmarks.at(at));
    if (Has(FindFlag::IncludeSubfolders))
        for (const CFolder* sub : folder->Folders)
            Collect(sub, words, out);
}

// With AllFolders, Root is searched and then Trash, but never Results. Otherwise the search covers
// the chosen Folder, or Root when none is chosen.
QList<CBookmark*> CBookmarkFinder::CollectMatches(const CFindHost& host) const {
    QList<CBookmark*> found;
    const PreparedWords words = Prepare();
    if (Has(FindFlag::AllFolders)) {
        if (host.Root)
            Collect(host.Root, words, found);
        if (host.Trash)
            Collect(host.Trash, words, found);
    } else if (const CFolder* scope = Folder ? Folder : host.Root) {
        // The results folder lists references; searching it would list them again.
        if (scope != host.Results)
            Collect(scope, words, found);
    }
    return found;
}

// Quiet mode and a missing prompter both mean nothing is shown.
void CBookmarkFinder::Inform(CFindHost& host, bool quiet) const {
    if (!quiet && host.Prompter)
        host.Prompter->Ask(kNothingFound, PromptButtons::Ok, PromptIcon::Information);
}

// The results folder is emptied and refilled even when nothing matched, and then the host is told.
// The return value is the number of matches.
int CBookmarkFinder::FindAll(CFindHost& host, bool quiet) {
    const QList<CBookmark*> found = CollectMatches(host);
    if (host.Results) {
        host.Results->ClearResults();
        host.Results->AddResults(found);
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

// Pre-order: each folder comes before its subfolders, which follow the host's display order.
void Flatten(CFolder* folder, bool byName, QList<CFolder*>& out) {
    out.append(folder);
    for (CFolder* sub : folder->SubfoldersInDisplayOrder(byName))
        Flatten(sub, byName, out);
}

} // namespace

// Searches forward from the selected bookmark and returns whether a match was shown. Every exit
// clears StartOver.
bool CBookmarkFinder::FindNext(CFindHost& host, bool quiet) {
    const QList<CFolder*> top = host.TopLevelFolders();
    if (top.isEmpty()) {
        StartOver = false;
        return false;
    }
    const bool byName = host.FoldersByName();
    // Every folder in the order the tree shows them, depth first.
    QList<CFolder*> order;
    for (CFolder* folder : top)
        Flatten(folder, byName, order);

    CFolder* start = host.SelectedFolder();
    // A selected folder that is not in the tree order, or no selected folder at all, makes the
    // search start at the first top-level folder.
    qsizetype startPos = start ? order.indexOf(start) : -1;
    if (startPos < 0) {
        start = top.first();
        startPos = 0;
    }
    // With StartOver set, the selected bookmark is ignored and the folder is searched from its
    // first bookmark.
    const qsizetype startIndex = StartOver ? -1 : host.SelectedBookmark();

    const PreparedWords words = Prepare();
    const int column = host.ListSortColumn();
    const bool ascending = host.ListSortAscending();
    // Sorts each folder by the list's column before scanning it, so the returned index follows the
    // order the list shows. A negative column leaves the order unchanged.
    auto search = [&](CFolder* folder, qsizetype after) {
        if (column >= 0)
            folder->SortBookmarks(CBookmark::CompareFunc(column, ascending));
        return FindInFolder(folder, after, words);
    };
    const bool subfolders = Has(FindFlag::IncludeSubfolders);
    // Searches from a position of the tree order to its end, the first folder after index
    // after, the others from their start.
    auto walk = [&](qsizetype fromPos, qsizetype after, CFolder*& where) -> qsizetype {
        for (qsizetype pos = fromPos; pos < order.size(); ++pos) {
            const qsizetype at = search(order.at(pos), pos == fromPos ? after : -1);
            if (at >= 0) {
                where = order.at(pos);
                return at;
            }
        }
        return -1;
    };

    CFolder* where = start;
    qsizetype found = subfolders ? walk(startPos, startIndex, where) : search(start, startIndex);
    if (found < 0) {
        // The first pass already covered everything when it began at the very start: tree position
        // 0 (or the start folder alone) and index -1. Wrapping would then only repeat it. Starting
        // at position 2 with index 5, for instance, would wrap.
        const bool wholeTreeSeen =
            subfolders ? (startPos == 0 && startIndex == -1) : (startIndex == -1);
        bool again = false;
        if (!wholeTreeSeen) {
            if (quiet) {
                again = true;
            } else {
                // Without a prompter the answer counts as No.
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

// Absent keys leave the range bounds as they are, while FindFlags falls back to Default. A date is
// replaced only when its text exists and parses.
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
    // A stored MigrationId below 1, or none at all, turns FindInKeyword on in addition.
    // SaveSettings writes 1, so flags written by it load back unchanged.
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

// Equal bounds are allowed, so a range can hold a single value.
bool CBookmarkFinder::RangesOrdered() const {
    return RatingMax >= RatingMin && VisitsMax >= VisitsMin && AddedTo >= AddedFrom &&
           VisitedTo >= VisitedFrom;
}

// Returns -1 without searching or saving when edit is empty or returns false. Otherwise it returns
// the match count. Without findBarHistory only the stored Text is cleared, and the other stored
// settings stay as they were.
int RunAdvancedFind(ISettingsStore& store, CFindHost& host, CFolder* currentFolder,
                    bool findBarHistory, const std::function<bool(CBookmarkFinder&)>& edit) {
    CBookmarkFinder finder;
    finder.LoadSettings(store);
    finder.Folder = currentFolder;
    if (!edit || !edit(finder))
        return -1;
    const int found = finder.FindAll(host, false);
    if (findBarHistory)
        finder.SaveSettings(store);
    else
        store.WriteText(kSection, QStringLiteral("Text"), QString());
    return found;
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

// The 7-day searches look back 7 days and the others 30. For Visited30Days, for example, the flags
// are RecentlyVisited and the range runs from 30 days before now to now. All other fields keep
// their defaults.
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
