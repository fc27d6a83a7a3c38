/*
 * Owns the document's tags in a map from id to tag and hands out ids from m_nextId. Only AddTag
 * and ReplaceAll insert into the map, and both give a new id to a tag whose id is below 1 or
 * taken, so no tag replaces another. Name lookups trim, ignore case and scan the whole map;
 * FindOrCreate, used by text import, typed tags and remapping, creates a tag when the lookup
 * fails.
 */
#include "store/TagManager.h"

#include "common/Prompter.h"
#include "common/StringTable.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <set>

CTagManager::~CTagManager() = default;

std::vector<CTagItem*> CTagManager::Tags() const {
    std::vector<CTagItem*> out;
    out.reserve(m_tags.size());
    for (const auto& [id, tag] : m_tags)
        out.push_back(tag.get());
    return out;
}

std::vector<CTagItem*> CTagManager::SortedTags() const {
    std::vector<CTagItem*> out = Tags();
    // stable_sort keeps names that differ only in case in id order.
    std::stable_sort(out.begin(), out.end(), [](const CTagItem* a, const CTagItem* b) {
        return QString::compare(a->Name, b->Name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

CTagItem* CTagManager::FindTag(qint32 id) const {
    auto it = m_tags.find(id);
    return it == m_tags.end() ? nullptr : it->second.get();
}

CTagItem* CTagManager::FindByName(const QString& name) const {
    const QString wanted = name.trimmed();
    for (const auto& [id, tag] : m_tags)
        if (QString::compare(tag->Name.trimmed(), wanted, Qt::CaseInsensitive) == 0)
            return tag.get();
    return nullptr;
}

bool CTagManager::FindTagName(int id, QString& name) const {
    const CTagItem* tag = FindTag(id);
    if (!tag)
        return false;
    name = tag->Name;
    return true;
}

CTagItem* CTagManager::AddTag(std::unique_ptr<CTagItem> tag) {
    if (!tag)
        return nullptr;
    // A tag that comes with an id below 1 or one already in use receives a new id, so that no
    // tag replaces another.
    if (tag->Id <= 0 || m_tags.count(tag->Id) != 0)
        tag->Id = m_nextId++;
    else if (tag->Id >= m_nextId)
        m_nextId = tag->Id + 1;
    CTagItem* raw = tag.get();
    m_tags[raw->Id] = std::move(tag);
    return raw;
}

CTagItem* CTagManager::CreateTag(const QString& name) {
    return AddTag(std::make_unique<CTagItem>(name.trimmed()));
}

CTagItem* CTagManager::FindOrCreate(const QString& name) {
    CTagItem* tag = FindByName(name);
    return tag ? tag : CreateTag(name);
}

bool CTagManager::RemoveTag(qint32 id) {
    // m_nextId is left as it is, so CreateTag does not hand the freed id out again.
    return m_tags.erase(id) != 0;
}

void CTagManager::Clear() {
    m_tags.clear();
    m_nextId = 1;
}

void CTagManager::LoadDefaults() {
    const QStringList pieces = StringTable::Text(DefaultTagsId).split(u'|');
    for (const QString& piece : pieces) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            CreateTag(name);
    }
}

bool CTagManager::ImportTagList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    in.setAutoDetectUnicode(true);
    QString line;
    while (in.readLineInto(&line)) {
        qsizetype pos = 0;
        do {
            // Example: a line of 300 characters is read as 127, 127 and 46; an empty line runs
            // once with an empty piece, which is skipped.
            qsizetype len = std::min<qsizetype>(MaxTagListPiece, line.size() - pos);
            // Never cut a character made of two UTF-16 units in half.
            if (len > 1 && pos + len < line.size() && line[pos + len - 1].isHighSurrogate())
                --len;
            QString piece = line.mid(pos, len).trimmed();
            pos += len;
            // Replaced after trimming, so only inner spaces become underscores.
            piece.replace(u' ', u'_');
            if (!piece.isEmpty() && !FindByName(piece))
                CreateTag(piece);
        } while (pos < line.size());
    }
    return true;
}

QStringList CTagManager::SplitWords(const QString& text) {
    QStringList words;
    // Only spaces split; trimming then removes other white space at word ends.
    for (const QString& part : text.split(u' ')) {
        const QString word = part.trimmed();
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

void CTagManager::AddTagsFromText(CTags& tags, const QString& text) {
    tags.RemoveAll();
    // Empty words (two spaces in a row) name no tag: no tag with an empty name is made.
    for (const QString& word : SplitWords(text))
        tags.Add(FindOrCreate(word)->Id);
}

bool CTagManager::ApplyTypedTags(CTags& tags, const QString& text, IPrompter& prompter) {
    // Ids are gathered apart and written only at the end, which keeps the set unchanged on Cancel.
    QList<qint32> ids;
    for (const QString& word : SplitWords(text)) {
        if (const CTagItem* tag = FindByName(word)) {
            ids.append(tag->Id);
            continue;
        }
        switch (prompter.Ask(UnknownTagQuestionId, {word}, PromptButtons::YesNoCancel,
                             PromptIcon::Question)) {
        case PromptAnswer::Yes:
            ids.append(CreateTag(word)->Id);
            break;
        case PromptAnswer::No:
            break;
        // Cancel and any other answer stop.
        default:
            return false;
        }
    }
    tags.Ids = ids;
    return true;
}

void CTagManager::RemapFrom(CTags& tags, const ITagNames* source) {
    if (!source)
        source = tags.Manager;
    // With neither a source nor a Manager the ids stay as they are, but the set still moves to
    // this manager.
    if (source) {
        QString name;
        for (qint32& id : tags.Ids) {
            if (!source->FindTagName(id, name))
                continue;
            id = FindOrCreate(name)->Id;
        }
    }
    tags.Manager = this;
}

bool CTagManager::RemoveUnknownIds(CTags& tags) const {
    const qsizetype removed =
        tags.Ids.removeIf([this](qint32 id) { return m_tags.count(id) == 0; });
    return removed > 0;
}

void CTagManager::ReplaceAll(std::vector<std::unique_ptr<CTagItem>> tags) {
    Clear();
    qint32 highest = 0;
    std::set<qint32> seen;
    std::vector<bool> valid(tags.size(), false);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        // Only the first tag of each positive id counts as valid; highest tracks the largest valid
        // id.
        if (tags[i] && tags[i]->Id > 0 && seen.insert(tags[i]->Id).second) {
            valid[i] = true;
            highest = std::max(highest, tags[i]->Id);
        }
    }
    // Renumbered tags start above every valid id, so they cannot collide. Example: ids 4, 0, 4, 7
    // keep 4 and 7, the second and third become 8 and 9, and NextId ends at 10.
    m_nextId = highest + 1;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (!tags[i])
            continue;
        if (!valid[i])
            tags[i]->Id = m_nextId++;
        const qint32 id = tags[i]->Id;
        m_tags[id] = std::move(tags[i]);
    }
}
