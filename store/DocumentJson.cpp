/*
 * Converts a bookmark document to indented JSON and builds a document back from such JSON. Dump
 * walks the roots, trash, highlights, tags and saved searches. It writes folder references as
 * index paths, and writes doubles with 17 significant digits through a text marker that is
 * stripped after serialization. Reading parses the text, then the anonymous Build fills a fresh
 * document key by key; every reading helper throws CBuildError on a wrong type, range or unknown
 * key. The public Build catches that, clears the document and returns the message.
 */
#include "store/DocumentJson.h"

#include "store/BookmarkDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

// Doubles are written as placeholders and replaced by their exact text after serialization,
// because the JSON writer prints the shortest form, not 17 significant digits.
const QString kNumberMark = QStringLiteral("\x01num:");

// Non-finite values become JSON null, since JSON has no NaN or infinity; DateOf later reads a null
// value as 0. Finite values become marker-prefixed text, e.g. 0.1 gives
// "\x01num:0.10000000000000001", which Dump turns back into a bare number.
QJsonValue ExactNumber(double value) {
    if (!std::isfinite(value))
        return QJsonValue(QJsonValue::Null);
    return kNumberMark + QString::number(value, 'g', 17);
}

// Status is written as its integer, which DateOf accepts only in 0..2.
QJsonObject DateJson(const COleDateTime& d) {
    return {{"status", int(d.GetStatus())}, {"value", ExactNumber(d.GetValue())}};
}

// Two lower-case hex characters per byte; HexOf reads the text back.
QString Hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

// Builds the index path from a top folder down to folder. For example, the second subfolder of the
// first subfolder of root 0 gives [0, 0, 1], and the same folder under the trash gives ["trash",
// 0, 1]. The trash itself is the bare string "trash", and a folder under neither the roots nor the
// trash gives null. ResolvePath reads these back.
QJsonValue FolderPath(const CBookmarkDocument& doc, const CFolder* folder) {
    if (!folder)
        return QJsonValue(QJsonValue::Null);
    QJsonArray path;
    const CFolder* f = folder;
    // Climbs to the top folder, prepending each folder's position among its parent's subfolders,
    // so the array ends up ordered from the top down.
    while (f->Parent) {
        path.prepend(int(f->Parent->Folders.indexOf(const_cast<CFolder*>(f))));
        f = f->Parent;
    }
    if (f == &doc.Trash()) {
        if (path.isEmpty())
            return QStringLiteral("trash");
        path.prepend(QStringLiteral("trash"));
        return path;
    }
    const qsizetype root = doc.Roots().indexOf(const_cast<CFolder*>(f));
    if (root < 0)
        return QJsonValue(QJsonValue::Null);
    path.prepend(int(root));
    return path;
}

// These keys must match BuildBookmark's CheckKeys list exactly, or Build rejects what Dump wrote.
QJsonObject BookmarkJson(const CBookmark& b) {
    QJsonArray tags;
    for (qint32 id : b.Tags.Ids)
        tags.append(id);
    return {
        {"Name", b.Name},
        {"Url", b.Url()},
        {"Description", b.Description},
        {"Comment", b.Comment},
        {"Visits", b.Visits},
        {"Rating", b.Rating},
        {"DateAdded", DateJson(b.DateAdded)},
        {"LastVisit", DateJson(b.LastVisit)},
        {"Highlight", b.Highlight},
        {"CustomOrder", b.CustomOrder},
        {"UserName", b.UserName},
        {"PasswordData", Hex(b.PasswordData)},
        {"CustomTextData", Hex(b.CustomTextData)},
        {"Security", b.Security},
        {"Flags", qint64(b.Flags)},
        {"TabCount", b.TabCount},
        {"Tags", tags},
        {"Browser", b.Browser},
        {"CheckScore", b.CheckScore},
        {"CheckDate", DateJson(b.CheckDate)},
        {"Notes", b.Notes},
        {"Keyword", b.Keyword},
    };
}

// Keys must match FillFolder's list; bookmarks come before subfolders, and each subfolder
// recurses.
QJsonObject FolderJson(const CFolder& f) {
    QJsonArray bookmarks;
    for (const CBookmark* b : f.Bookmarks)
        bookmarks.append(BookmarkJson(*b));
    QJsonArray folders;
    for (const CFolder* sub : f.Folders)
        folders.append(FolderJson(*sub));
    return {
        {"name", f.Name},
        {"comment", f.Comment},
        {"expanded", f.Expanded},
        {"highlight", f.Highlight},
        {"customPosition", f.CustomPosition},
        {"sortColumn", f.SortColumn},
        {"sortAscending", f.SortAscending},
        {"bookmarks", bookmarks},
        {"folders", folders},
    };
}

// ---------------------------------------------------------------------------------------------
// Reading the JSON

struct CBuildError {
    // Message handed to the caller of DocumentJson::Build.
    QString what;
};

// Every reading helper reports by throwing, which unwinds the whole build to the catch in
// DocumentJson::Build; no helper returns an error value.
[[noreturn]] void Fail(const QString& what) {
    throw CBuildError{what};
}

// Every key of the object must be one of known: a misspelt or misplaced key would otherwise be
// dropped without a word.
void CheckKeys(const QJsonObject& o, std::initializer_list<const char*> known, const char* what) {
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool found = false;
        for (const char* key : known)
            found = found || it.key() == QLatin1String(key);
        if (!found)
            Fail(QStringLiteral("unknown key \"%1\" in %2").arg(it.key(), QLatin1String(what)));
    }
}

// An absent or null key gives fallback. Only whole numbers from -2147483648 to 4294967295 pass, so
// unsigned 32-bit fields fit; values above 2147483647 wrap in the cast, e.g. 4294967295 becomes
// -1, the same 32 bits a caller casts back to quint32. Both 1.5 and "3" fail.
qint32 IntOf(const QJsonObject& o, const char* key, qint32 fallback) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isDouble())
        Fail(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    const double d = v.toDouble();
    if (d < -2147483648.0 || d > 4294967295.0 || d != std::floor(d))
        Fail(QStringLiteral("\"%1\" is out of range").arg(QLatin1String(key)));
    return static_cast<qint32>(static_cast<qint64>(d));
}

// A number counts as true when non-zero, so 0 and 1 are accepted as well as JSON booleans; strings
// fail.
bool BoolOf(const QJsonObject& o, const char* key, bool fallback) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    Fail(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
}

QString TextOf(const QJsonObject& o, const char* key, const QString& fallback) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isString())
        Fail(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return v.toString();
}

// An absent or null key gives empty text, which the pattern accepts, so the field becomes empty.
// The pattern needs an even number of hex digits: "0a1" fails, and "0A1b" gives two bytes.
QByteArray HexOf(const QJsonObject& o, const char* key) {
    const QString text = TextOf(o, key, QString());
    static const QRegularExpression hex(QStringLiteral("^([0-9a-fA-F]{2})*$"));
    if (!hex.match(text).hasMatch())
        Fail(QStringLiteral("\"%1\" must be hexadecimal bytes").arg(QLatin1String(key)));
    return QByteArray::fromHex(text.toLatin1());
}

// The date object may hold only status and value; a missing status is 0, and a missing or null
// value reads as 0.
COleDateTime DateOf(const QJsonObject& o, const char* key, const COleDateTime& fallback) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isObject())
        Fail(QStringLiteral("\"%1\" must be {\"status\", \"value\"}").arg(QLatin1String(key)));
    const QJsonObject d = v.toObject();
    CheckKeys(d, {"status", "value"}, "a date");
    const int status = IntOf(d, "status", 0);
    if (status < 0 || status > 2)
        Fail(QStringLiteral("\"%1\" has an unknown status").arg(QLatin1String(key)));
    const QJsonValue value = d.value(QLatin1String("value"));
    if (!value.isUndefined() && !value.isNull() && !value.isDouble())
        Fail(QStringLiteral("\"%1\" value must be a number").arg(QLatin1String(key)));
    return COleDateTime(value.toDouble(), COleDateTime::DateTimeStatus(status));
}

// An absent or null key gives an empty array, so loops over the result do nothing.
QJsonArray ArrayOf(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        Fail(QStringLiteral("\"%1\" must be an array").arg(QLatin1String(key)));
    return v.toArray();
}

QJsonObject ObjectOf(const QJsonValue& v, const char* what) {
    if (!v.isObject())
        Fail(QStringLiteral("%1 must be an object").arg(QLatin1String(what)));
    return v.toObject();
}

// The bookmark stays in a unique_ptr until every field is read, so a Fail part-way frees it; the
// caller receives the released raw pointer. A field whose key is absent keeps the value of a
// default CBookmark.
CBookmark* BuildBookmark(const QJsonObject& o) {
    CheckKeys(o, {"Name",     "Url",          "Description",    "Comment",    "Visits",
                  "Rating",   "DateAdded",    "LastVisit",      "Highlight",  "CustomOrder",
                  "UserName", "PasswordData", "CustomTextData", "Security",   "Flags",
                  "TabCount", "Tags",         "Browser",        "CheckScore", "CheckDate",
                  "Notes",    "Keyword"},
              "a bookmark");
    auto b = std::make_unique<CBookmark>();
    b->Name = TextOf(o, "Name", b->Name);
    b->InitUrl(TextOf(o, "Url", QString()));
    b->Description = TextOf(o, "Description", b->Description);
    b->Comment = TextOf(o, "Comment", b->Comment);
    b->Visits = IntOf(o, "Visits", b->Visits);
    b->Rating = IntOf(o, "Rating", b->Rating);
    b->DateAdded = DateOf(o, "DateAdded", b->DateAdded);
    b->LastVisit = DateOf(o, "LastVisit", b->LastVisit);
    b->Highlight = IntOf(o, "Highlight", b->Highlight);
    b->CustomOrder = IntOf(o, "CustomOrder", b->CustomOrder);
    b->UserName = TextOf(o, "UserName", b->UserName);
    b->PasswordData = HexOf(o, "PasswordData");
    b->CustomTextData = HexOf(o, "CustomTextData");
    b->Security = IntOf(o, "Security", b->Security);
    // Flags go through IntOf's wrap, so all 32 bits survive, e.g. 4294967295 reads back as
    // 0xFFFFFFFF.
    b->Flags = static_cast<quint32>(IntOf(o, "Flags", qint32(b->Flags)));
    b->TabCount = IntOf(o, "TabCount", b->TabCount);
    // Only the JSON type of each tag id is checked here.
    for (const QJsonValue& id : ArrayOf(o, "Tags")) {
        if (!id.isDouble())
            Fail(QStringLiteral("\"Tags\" must hold tag ids"));
        b->Tags.Ids.append(id.toInt());
    }
    b->Browser = IntOf(o, "Browser", b->Browser);
    b->CheckScore = IntOf(o, "CheckScore", b->CheckScore);
    b->CheckDate = DateOf(o, "CheckDate", b->CheckDate);
    b->Notes = TextOf(o, "Notes", b->Notes);
    b->Keyword = TextOf(o, "Keyword", b->Keyword);
    return b.release();
}

// Depth is 0 at a root or the trash, and nesting deeper than 256 levels fails, which bounds the
// recursion.
void FillFolder(const QJsonObject& o, CFolder& f, int depth) {
    if (depth > 256)
        Fail(QStringLiteral("folders are nested too deeply"));
    CheckKeys(o,
              {"name", "comment", "expanded", "highlight", "customPosition", "sortColumn",
               "sortAscending", "bookmarks", "folders"},
              "a folder");
    f.Name = TextOf(o, "name", f.Name);
    f.Comment = TextOf(o, "comment", f.Comment);
    f.Expanded = BoolOf(o, "expanded", f.Expanded);
    f.Highlight = IntOf(o, "highlight", f.Highlight);
    f.CustomPosition = IntOf(o, "customPosition", f.CustomPosition);
    f.SortColumn = IntOf(o, "sortColumn", f.SortColumn);
    f.SortAscending = BoolOf(o, "sortAscending", f.SortAscending);
    // Bookmarks are adopted one at a time as they are built, so a later failure leaves the earlier
    // ones owned by the folder.
    for (const QJsonValue& v : ArrayOf(o, "bookmarks")) {
        CBookmark* b = BuildBookmark(ObjectOf(v, "a bookmark"));
        f.AdoptBookmarks({b});
    }
    for (const QJsonValue& v : ArrayOf(o, "folders")) {
        // The subfolder is adopted before it is filled, so it already belongs to the tree when a
        // Fail unwinds out of its filling.
        auto* sub = new CFolder();
        f.AdoptFolders({sub});
        FillFolder(ObjectOf(v, "a folder"), *sub, depth + 1);
    }
}

// Reverses FolderPath: null or absent gives nullptr, "trash" gives the trash, and an array walks
// down from the roots, or from the trash when its first element is "trash". For example, [1, 2] is
// the third subfolder of the second root. An empty array fails, as does any step that is out of
// range or not a number, including "trash" after the first step.
CFolder* ResolvePath(CBookmarkDocument& doc, const QJsonValue& v, const char* key) {
    if (v.isUndefined() || v.isNull())
        return nullptr;
    if (v.isString() && v.toString() == QLatin1String("trash"))
        return &doc.Trash();
    if (!v.isArray() || v.toArray().isEmpty())
        Fail(QStringLiteral("\"%1\" must be an array of indexes, \"trash\" or null")
                 .arg(QLatin1String(key)));
    const QJsonArray path = v.toArray();
    CFolder* f = nullptr;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QJsonValue step = path[i];
        if (i == 0 && step.isString() && step.toString() == QLatin1String("trash")) {
            f = &doc.Trash();
            continue;
        }
        const QList<CFolder*>& list = f ? f->Folders : doc.Roots();
        // A step that is not a number becomes -1 and fails the range check.
        const int index = step.isDouble() ? step.toInt(-1) : -1;
        if (index < 0 || index >= list.size())
            Fail(QStringLiteral("\"%1\" names no folder").arg(QLatin1String(key)));
        f = list[index];
    }
    return f;
}

// The code fixes the order, not the JSON. Roots and trash are filled before currentFolder,
// preselectedFolder and saved searches resolve paths into them. The digest is set before the final
// protection check reads it.
void Build(const QJsonObject& o, CBookmarkDocument& doc,
           DocumentJson::CJsonProtection& protection) {
    CheckKeys(o,
              {"contentVersion", "headerVersion", "protected", "protection", "kdf", "digest",
               "currentFolder", "preselectedFolder", "searchResults", "roots", "trash",
               "highlights", "tags", "nextTagId", "savedSearches"},
              "the document");
    // A new document supplies what the JSON leaves out.
    doc.NewFile();
    // Present roots replace the new file's roots entirely; an empty array fails. Only the first
    // root is given the Root capabilities.
    if (o.contains(QLatin1String("roots"))) {
        doc.DeleteRoots();
        for (const QJsonValue& v : ArrayOf(o, "roots")) {
            auto* root = new CFolder();
            // Added before filling, so a failing root is already owned by the document.
            doc.AddRoot(root);
            FillFolder(ObjectOf(v, "a root folder"), *root, 0);
        }
        if (doc.Roots().isEmpty())
            Fail(QStringLiteral("a bookmark file needs at least one root folder"));
        doc.Roots().first()->Capabilities = FolderCaps::Root;
    }
    // The trash is filled in place, adding its bookmarks and subfolders to the new file's trash.
    if (o.contains(QLatin1String("trash")))
        FillFolder(ObjectOf(o.value(QLatin1String("trash")), "\"trash\""), doc.Trash(), 0);
    if (o.contains(QLatin1String("currentFolder")))
        doc.SetCurrentFolder(
            ResolvePath(doc, o.value(QLatin1String("currentFolder")), "currentFolder"));
    if (o.contains(QLatin1String("preselectedFolder")))
        doc.SetPreselectedFolder(
            ResolvePath(doc, o.value(QLatin1String("preselectedFolder")), "preselectedFolder"));
    if (o.contains(QLatin1String("searchResults"))) {
        const QJsonObject s =
            ObjectOf(o.value(QLatin1String("searchResults")), "\"searchResults\"");
        CheckKeys(s, {"sortColumn", "sortAscending"}, "\"searchResults\"");
        doc.SearchResults().SortColumn = IntOf(s, "sortColumn", doc.SearchResults().SortColumn);
        doc.SearchResults().SortAscending =
            BoolOf(s, "sortAscending", doc.SearchResults().SortAscending);
    }
    if (o.contains(QLatin1String("highlights"))) {
        // Highlights are collected in a vector and handed over only after every entry has parsed,
        // so a Fail drops them with the vector.
        std::vector<std::unique_ptr<CHighlightItem>> items;
        for (const QJsonValue& v : ArrayOf(o, "highlights")) {
            const QJsonObject h = ObjectOf(v, "a highlight");
            CheckKeys(h, {"id", "name", "fontFace", "textColor", "backColor", "setFlags", "style"},
                      "a highlight");
            auto item = std::make_unique<CHighlightItem>();
            item->Id = IntOf(h, "id", 0);
            item->Name = TextOf(h, "name", QString());
            item->FontFace = TextOf(h, "fontFace", QString());
            // Colours, flags and style are unsigned; IntOf's wrap keeps their bits, so 4294967295
            // comes back as 0xFFFFFFFF.
            item->TextColor = quint32(IntOf(h, "textColor", 0));
            item->BackColor = quint32(IntOf(h, "backColor", 0));
            item->SetFlags = quint32(IntOf(h, "setFlags", 0));
            item->Style = quint32(IntOf(h, "style", 0));
            items.push_back(std::move(item));
        }
        doc.Highlights().ReplaceAll(std::move(items));
    }
    if (o.contains(QLatin1String("tags"))) {
        // Collected first and handed over whole, as the highlights are.
        std::vector<std::unique_ptr<CTagItem>> tags;
        for (const QJsonValue& v : ArrayOf(o, "tags")) {
            const QJsonObject t = ObjectOf(v, "a tag");
            CheckKeys(t, {"id", "name"}, "a tag");
            tags.push_back(
                std::make_unique<CTagItem>(TextOf(t, "name", QString()), IntOf(t, "id", 0)));
        }
        doc.Tags().ReplaceAll(std::move(tags));
    }
    if (o.contains(QLatin1String("savedSearches"))) {
        // Present saved searches replace the new file's entire list.
        doc.SavedSearches().RemoveAll();
        for (const QJsonValue& v : ArrayOf(o, "savedSearches")) {
            const QJsonObject s = ObjectOf(v, "a saved search");
            CheckKeys(s,
                      {"id", "name", "FindFlags", "Text", "Folder", "StartOver", "RatingMin",
                       "RatingMax", "VisitsMin", "VisitsMax", "AddedFrom", "AddedTo", "VisitedFrom",
                       "VisitedTo"},
                      "a saved search");
            auto item = std::make_unique<CSavedSearchItem>();
            item->Id = IntOf(s, "id", 0);
            item->Name = TextOf(s, "name", QString());
            CFindCriteria& f = item->Finder;
            f.FindFlags = quint32(IntOf(s, "FindFlags", qint32(f.FindFlags)));
            f.Text = TextOf(s, "Text", f.Text);
            // Resolved against the tree built above; a missing or null Folder gives nullptr.
            f.Folder = ResolvePath(doc, s.value(QLatin1String("Folder")), "Folder");
            f.StartOver = BoolOf(s, "StartOver", f.StartOver);
            f.RatingMin = IntOf(s, "RatingMin", f.RatingMin);
            f.RatingMax = IntOf(s, "RatingMax", f.RatingMax);
            f.VisitsMin = IntOf(s, "VisitsMin", f.VisitsMin);
            f.VisitsMax = IntOf(s, "VisitsMax", f.VisitsMax);
            f.AddedFrom = DateOf(s, "AddedFrom", f.AddedFrom);
            f.AddedTo = DateOf(s, "AddedTo", f.AddedTo);
            f.VisitedFrom = DateOf(s, "VisitedFrom", f.VisitedFrom);
            f.VisitedTo = DateOf(s, "VisitedTo", f.VisitedTo);
            if (item->Id > 0)
                CSavedSearchManager::NoteSavedSearchId(item->Id);
            doc.SavedSearches().AddSavedSearch(std::move(item));
        }
    }
    // Forty hex characters make five 32-bit words of eight characters each, read in order: if the
    // text begins "0123abcd", word 0 is 0x0123ABCD.
    if (o.contains(QLatin1String("digest"))) {
        const QString text = TextOf(o, "digest", QString());
        static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{40}$"));
        if (!hex.match(text).hasMatch())
            Fail(QStringLiteral("\"digest\" must be 40 hexadecimal characters"));
        CDigest digest;
        for (int i = 0; i < 5; ++i)
            digest.Words[i] = text.mid(i * 8, 8).toUInt(nullptr, 16);
        doc.SetMasterDigest(digest);
    }
    // The form is only reported to the caller through protection, not applied to the document.
    // When both keys are given they must agree: "protected": true needs a form other than none. A
    // "protected" key without "protection" is not compared.
    if (o.contains(QLatin1String("protection"))) {
        protection.Form = ProtectionFormOf(TextOf(o, "protection", QString()));
        if (!protection.Form)
            Fail(QStringLiteral("\"protection\" must be none, original or modern"));
        if (o.contains(QLatin1String("protected")) &&
            BoolOf(o, "protected", false) != (*protection.Form != ProtectionForm::None))
            Fail(QStringLiteral("\"protected\" and \"protection\" disagree"));
    }
    // Missing parameters are 0. CheckParams returns non-empty text to refuse them; accepted ones
    // are only handed back to the caller.
    if (o.contains(QLatin1String("kdf"))) {
        const QJsonObject k = ObjectOf(o.value(QLatin1String("kdf")), "\"kdf\"");
        CheckKeys(k, {"passes", "memoryKiB"}, "\"kdf\"");
        const ModernCipher::CKdfParams params{quint32(IntOf(k, "passes", 0)),
                                              quint32(IntOf(k, "memoryKiB", 0))};
        if (const QString refused = ModernCipher::CheckParams(params); !refused.isEmpty())
            Fail(QStringLiteral("\"kdf\": %1").arg(refused));
        protection.Kdf = params;
    }
    // The form alone protects nothing yet: its key needs the password, which the caller has.
    doc.SetProtected(BoolOf(o, "protected", false));
    // A document marked protected fails while its master digest is still the initial one.
    if (doc.IsProtected() && doc.MasterDigest() == CDigest::Initial())
        Fail(QStringLiteral("a protected file needs a master password (\"digest\" or "
                            "--password-file)"));
}

} // namespace

namespace DocumentJson {

// Writes every section, including the loaded versions and nextTagId. The kdf object appears only
// for a protected document that has a modern key.
QByteArray Dump(const CBookmarkDocument& doc) {
    QJsonObject o;
    o.insert("contentVersion", doc.LoadedContentVersion());
    o.insert("headerVersion", doc.LoadedHeaderVersion());
    o.insert("protected", doc.IsProtected());
    o.insert("protection", ProtectionFormText(doc.Protection()));
    if (const auto& key = doc.ModernKey(); key && doc.IsProtected())
        o.insert("kdf", QJsonObject{{"passes", qint64(key->Params().OpsLimit)},
                                    {"memoryKiB", qint64(key->Params().MemLimitKiB)}});
    o.insert("digest", doc.MasterDigest().Text());
    o.insert("currentFolder", FolderPath(doc, doc.CurrentFolder()));
    o.insert("preselectedFolder", FolderPath(doc, doc.PreselectedFolder()));
    o.insert("searchResults", QJsonObject{{"sortColumn", doc.SearchResults().SortColumn},
                                          {"sortAscending", doc.SearchResults().SortAscending}});
    QJsonArray roots;
    for (const CFolder* root : doc.Roots())
        roots.append(FolderJson(*root));
    o.insert("roots", roots);
    o.insert("trash", FolderJson(doc.Trash()));
    QJsonArray highlights;
    for (int i = 0; i < doc.Highlights().Count(); ++i) {
        const CHighlightItem* h = doc.Highlights().At(i);
        highlights.append(QJsonObject{{"id", h->Id},
                                      {"name", h->Name},
                                      {"fontFace", h->FontFace},
                                      {"textColor", qint64(h->TextColor)},
                                      {"backColor", qint64(h->BackColor)},
                                      {"setFlags", qint64(h->SetFlags)},
                                      {"style", qint64(h->Style)}});
    }
    o.insert("highlights", highlights);
    QJsonArray tags;
    for (const CTagItem* t : doc.Tags().Tags())
        tags.append(QJsonObject{{"id", t->Id}, {"name", t->Name}});
    o.insert("tags", tags);
    o.insert("nextTagId", doc.Tags().NextId());
    // Sorted by id so that the output does not depend on the list's stored order.
    QList<CSavedSearchItem*> searches = doc.SavedSearches().SavedSearches();
    std::sort(searches.begin(), searches.end(),
              [](const CSavedSearchItem* a, const CSavedSearchItem* b) { return a->Id < b->Id; });
    QJsonArray saved;
    for (const CSavedSearchItem* s : searches) {
        const CFindCriteria& f = s->Finder;
        saved.append(QJsonObject{{"id", s->Id},
                                 {"name", s->Name},
                                 {"FindFlags", qint64(f.FindFlags)},
                                 {"Text", f.Text},
                                 {"Folder", FolderPath(doc, f.Folder)},
                                 {"StartOver", f.StartOver},
                                 {"RatingMin", f.RatingMin},
                                 {"RatingMax", f.RatingMax},
                                 {"VisitsMin", f.VisitsMin},
                                 {"VisitsMax", f.VisitsMax},
                                 {"AddedFrom", DateJson(f.AddedFrom)},
                                 {"AddedTo", DateJson(f.AddedTo)},
                                 {"VisitedFrom", DateJson(f.VisitedFrom)},
                                 {"VisitedTo", DateJson(f.VisitedTo)}});
    }
    o.insert("savedSearches", saved);
    QString text = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
    static const QRegularExpression mark(QStringLiteral("\"\\\\u0001num:([^\"]*)\""));
    text.replace(mark, QStringLiteral("\\1"));
    return text.toUtf8();
}

// A given protection is reset to its defaults first, so after a failure the caller sees no form or
// kdf left from the input. A parse error returns before the document is touched; only a build
// failure clears it.
bool Build(const QByteArray& json, CBookmarkDocument& doc, QString& error,
           CJsonProtection* protection) {
    CJsonProtection ignored;
    CJsonProtection& wanted = protection ? *protection : ignored;
    wanted = CJsonProtection();
    QJsonParseError parseError;
    const QJsonDocument parsed = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !parsed.isObject()) {
        error = parseError.error != QJsonParseError::NoError
                    ? QStringLiteral("not JSON: %1 at offset %2")
                          .arg(parseError.errorString())
                          .arg(parseError.offset)
                    : QStringLiteral("the JSON must be an object");
        return false;
    }
    try {
        ::Build(parsed.object(), doc, wanted);
    } catch (const CBuildError& e) {
        error = e.what;
        doc.Clear();
        return false;
    }
    return true;
}

} // namespace DocumentJson
