// Writes the seed corpora of the fuzz targets with the program's own writers:
//   fuzz_make_seeds fuzz/seeds
// Each folder it fills is emptied of the files it writes first; hand-made seeds stay.
#include "app/IniSettingsStore.h"
#include "app/InstanceCheck.h"
#include "app/UrlListText.h"
#include "common/CommandIds.h"
#include "exchange/InternetShortcut.h"
#include "exchange/Tpf.h"
#include "platform/InstanceChannel.h"
#include "security/Digest.h"
#include "store/DocumentFile.h"
#include "store/DocumentTestFiles.h" // tests/store: documents and old layouts
#include "store/archive/BlowfishBlockCipher.h"
#include "store/archive/ModernFile.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

// The seeds folder given on the command line; Path and Put resolve every folder against it, so
// main must set it before any writer runs.
QDir g_root;

// Any seed that cannot be made ends the whole run with status 1 and a message naming it, so a
// later writer never runs on a half-filled corpus.
void Fail(const QString& what) {
    std::fprintf(stderr, "fuzz_make_seeds: %s\n", qPrintable(what));
    std::exit(1);
}

// The folder is made below the root first (mkpath also succeeds when it already exists), so each
// writer can put files into a folder it has never created.
QString Path(const QString& folder, const QString& name) {
    if (!g_root.mkpath(folder))
        Fail(QStringLiteral("cannot make %1").arg(folder));
    return g_root.filePath(folder + u'/' + name);
}

void Put(const QString& folder, const QString& name, const QByteArray& bytes) {
    if (!doctest::WriteAll(Path(folder, name), bytes))
        Fail(QStringLiteral("cannot write %1/%2").arg(folder, name));
}

// A small document: two folders, a few bookmarks, a tag and a style.
void FillSmallDocument(CBookmarkDocument& doc) {
    // NewFile comes first because FirstRoot is taken from the new file.
    doc.NewFile();
    CFolder* root = doc.FirstRoot();
    CFolder* news = doctest::AddFolder(root, QStringLiteral("News"));
    CBookmark* a = doctest::AddBookmark(news, QStringLiteral("Example \u00e9"),
                                        QStringLiteral("https://example.org/"));
    a->Description = QStringLiteral("A page");
    a->Tags.Ids = {1};
    a->Highlight = 1;
    doctest::AddBookmark(root, QStringLiteral("Second"),
                         QStringLiteral("http://example.com/a?b=c"));
    doc.Tags().CreateTag(QStringLiteral("news"));
}

// Each target's folder gets files the program's own save and build functions produce, so the
// fuzzers start from inputs that pass the readers' checks.
void BookmarkFiles() {
    const QString plain = QStringLiteral("bookmarkfile");
    CBookmarkDocument full;
    doctest::FillFullDocument(full);
    CBookmarkDocument small;
    FillSmallDocument(small);
    CBookmarkDocument empty;
    empty.NewFile();
    QString error;
    // The saves differ in document and in the last argument (9, 0 and 1); nullptr means no
    // password, unlike the protected saves below, which pass one.
    if (!SaveBookmarkFile(Path(plain, QStringLiteral("full.tsb")), nullptr, full, error, 9) ||
        !SaveBookmarkFile(Path(plain, QStringLiteral("small-stored.tsb")), nullptr, small, error,
                          0) ||
        !SaveBookmarkFile(Path(plain, QStringLiteral("new.tsb")), nullptr, empty, error, 1))
        Fail(error);
    // An old headerless file (the bare archive) and a file of header version 3.
    Put(plain, QStringLiteral("headerless-v1.bin"), doctest::OldArchive(small, 1));
    // The numbers given to OldArchive appear in the file names, one old archive bare and one
    // wrapped in a version 3 header.
    Put(plain, QStringLiteral("header3-v10.tsb"),
        doctest::HeaderVersion3File(doctest::OldArchive(full, 10)));
    Put(plain, QStringLiteral("headerless-v17.bin"), small.WriteArchive());

    // Protected with "fuzz", and the same file with its body decrypted.
    const QString protectedFolder = QStringLiteral("bookmarkfile_protected");
    const QString password = QStringLiteral("fuzz");
    const QString protectedPath = Path(protectedFolder, QStringLiteral("small.tsb"));
    if (!SaveBookmarkFile(protectedPath, &password, small, error, 5) ||
        !SaveBookmarkFile(Path(protectedFolder, QStringLiteral("full.tsb")), &password, full, error,
                          9))
        Fail(error);
    // The protected file is read back and its body decrypted with the same digest and Blowfish
    // cipher the protected target builds from "fuzz". This gives the decrypted form that the
    // target's second path encrypts again before opening.
    const QByteArray file = doctest::ReadAll(protectedPath);
    const BookmarkFile::CHeader header = BookmarkFile::ParseHeader(file);
    QByteArray body = file.mid(header.BodyOffset);
    BookmarkFile::DecryptBody(body, CBlowfishBlockCipher(CDigest::OfPassword(password)));
    Put(protectedFolder, QStringLiteral("small-decrypted.bin"),
        file.left(header.BodyOffset) + body);

    // With modern protection, keyed as the target keys (salt "s" x 16, the smallest cost), and
    // the small file's header followed by its compressed body unsealed.
    const QString modernFolder = QStringLiteral("bookmarkfile_modern");
    // The key is derived exactly as FixedKey in the modern target, so the key check in these
    // headers matches and FixedKeyFor hands the fixed key to the reader.
    const auto key = ModernCipher::CFileKey::Derive(
        password, QByteArray(ModernCipher::SaltSize, 's'),
        ModernCipher::CKdfParams{ModernCipher::MinOpsLimit, ModernCipher::MinMemLimitKiB});
    if (!key)
        Fail(QStringLiteral("no key"));
    // The small file is kept so that its header can be reused for the unsealed seed below.
    const QByteArray modernSmall = BookmarkFile::BuildModernFile(small.WriteArchive(), 5, *key);
    Put(modernFolder, QStringLiteral("small.tsb"), modernSmall);
    Put(modernFolder, QStringLiteral("full.tsb"),
        BookmarkFile::BuildModernFile(full.WriteArchive(), 9, *key));
    // The body is compressed at 5, the level modernSmall was built with; the target seals whatever
    // follows the header, so this seed reaches the expansion as a valid body.
    Put(modernFolder, QStringLiteral("small-unsealed.bin"),
        modernSmall.left(BookmarkFile::ModernHeaderSize) +
            BookmarkFile::Compress(small.WriteArchive(), 5));
}

void TpfFiles() {
    CBookmarkDocument doc;
    FillSmallDocument(doc);
    // Each export uses the tag and highlight managers of the document it exports, so the tags and
    // style set on the bookmarks are written with them.
    CTpfExchange tpf(doc.Tags(), doc.Highlights());
    Put(QStringLiteral("tpf"), QStringLiteral("small.tpf"), tpf.ExportBytes(doc.FirstRoot()));
    CBookmarkDocument full;
    doctest::FillFullDocument(full);
    CTpfExchange fullTpf(full.Tags(), full.Highlights());
    Put(QStringLiteral("tpf"), QStringLiteral("full.tpf"), fullTpf.ExportBytes(full.FirstRoot()));
}

void ShortcutFiles() {
    const QString folder = QStringLiteral("url");
    const QString made = Path(folder, QStringLiteral("new.url"));
    // The file is removed first because the writer keeps the other lines of a file that exists;
    // this seed is the writer's output from nothing.
    QFile::remove(made);
    if (!InternetShortcut::WriteShortcutUrl(made, QStringLiteral("https://example.org/a?b=c")))
        Fail(made);
    // A file with other sections and keys, rewritten in place.
    const QString kept = Path(folder, QStringLiteral("sections.url"));
    // The content mixes a byte-order mark, a [DEFAULT] section, a lower-case section name, a key
    // with spaces around it and a URL key in another section. The rewrite below then runs on that
    // mix in place.
    Put(folder, QStringLiteral("sections.url"),
        "\xEF\xBB\xBF[DEFAULT]\r\nBASEURL=http://old/\r\n[internetshortcut]\r\n"
        "IconIndex=0\r\n  url = http://old/  \r\n\r\n[Other]\r\nURL=http://other/\r\n");
    if (!InternetShortcut::WriteShortcutUrl(kept, QStringLiteral("http://example.com/\u00fc")))
        Fail(kept);
}

void InstanceFrames() {
    using namespace InstanceChannel;
    const QString folder = QStringLiteral("instance");
    // One title holds a comma and a backslash and the other is empty, so the joined text is more
    // than plain pairs.
    const QString list =
        UrlListText::Join({{QStringLiteral("http://a/"), QStringLiteral("A, \\ b")},
                           {QStringLiteral("https://b.example/"), QString()}});
    const QByteArray addUrls =
        EncodeFrame(MessageType::CopyData,
                    EncodeCopyData(HandOverRecord::Make(Cmd::AddUrlsShellCommand, list)));
    Put(folder, QStringLiteral("copydata-addurls"), addUrls);
    // A seed may hold several frames back to back, as the instance target takes each frame off the
    // front of one buffer.
    Put(folder, QStringLiteral("post-command"),
        EncodeFrame(MessageType::PostCommand, EncodeU32(32773)));
    Put(folder, QStringLiteral("send-query-reply"),
        EncodeFrame(MessageType::SendCommand, EncodeU32(33175)) +
            EncodeFrame(MessageType::QueryState, {}) +
            EncodeFrame(MessageType::Reply, EncodeU32(StateEnabled)));
    Put(folder, QStringLiteral("page-query-list"),
        EncodeFrame(MessageType::PageQuery, EncodeU32(1)) +
            EncodeFrame(MessageType::PageList,
                        R"({"pages":[{"url":"http://x/","title":"X","windowTitle":"W",)"
                        R"("focused":true},{"url":"http://y/","title":"","windowTitle":"",)"
                        R"("focused":false}]})"));
    Put(folder, QStringLiteral("activate"),
        EncodeFrame(MessageType::Restore, {}) + EncodeFrame(MessageType::Activate, {}) +
            EncodeFrame(MessageType::ActivatePopup, {}));
}

void UrlLists() {
    const QString folder = QStringLiteral("urllist");
    Put(folder, QStringLiteral("pairs.txt"),
        UrlListText::Join(
            {{QStringLiteral("http://a/"), QStringLiteral("A")},
             {QStringLiteral("http://b/?x=1,2"), QStringLiteral("B \\ title, \u00e9")}})
            .toUtf8());
    // Written by hand instead of by Join: spaces around fields, an empty pair and a trailing
    // comma.
    Put(folder, QStringLiteral("blanks.txt"), " http://c/ , C ,, skipped ,http://d/,");
    const QString wide = UrlListText::Join({{QStringLiteral("http://w/"), QStringLiteral("W")}});
    // The raw UTF-16 units in host byte order, two bytes each, the form the URL list target reads
    // on its second pass.
    Put(folder, QStringLiteral("utf16.txt"),
        QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2));
}

void IniFiles() {
    const QString folder = QStringLiteral("ini");
    const QString path = Path(folder, QStringLiteral("settings.ini"));
    // The store starts without a file, so the seed holds only what these writes produce.
    QFile::remove(path);
    CIniSettingsStore store(path);
    store.BeginBatch();
    store.WriteInt(QStringLiteral("Settings"), QStringLiteral("CompressLvl"), 5);
    store.WriteInt(QStringLiteral("Settings"), QStringLiteral("Negative"), -12);
    store.WriteText(QStringLiteral("Settings"), QStringLiteral("Plain"), QStringLiteral("text"));
    store.WriteText(QStringLiteral("Settings"), QStringLiteral("Quoted"), QStringLiteral(" x "));
    store.WriteText(QStringLiteral("Settings"), QStringLiteral("Extended"),
                    QStringLiteral("tab\there\nline \u20ac \\ end"));
    store.WriteBinary(QStringLiteral("Window"), QStringLiteral("Placement"),
                      QByteArray::fromHex("3c00ff7f0102"));
    store.WriteText(QStringLiteral("Recent File List"), QStringLiteral("File1"),
                    QStringLiteral("/home/u/b\u00fccher.tsb"));
    // Only EndBatch's result is checked, so a failure anywhere in the batch is caught here.
    if (!store.EndBatch())
        Fail(path);
    // Hand-made lines: a value before any section, a padded section name, keys and sections that
    // differ only in case, an empty key, an unclosed section, a quoted value and a key holding a
    // '|'.
    Put(folder, QStringLiteral("junk.ini"),
        "no section=1\r\n[ Dup ]\r\nA=0x10\r\na=2\r\n=empty\r\n[dup]\r\nB=3\r\n[Open\r\n"
        "C = \"quoted\" \r\nD|ex=\\q\\\r\nE=MDAB\r\n");
}

void TextFiles() {
    const QString folder = QStringLiteral("textscan");
    // The same address appears plainly and in upper case, so the target's rule that each URL is
    // found once meets duplicates.
    Put(folder, QStringLiteral("mixed.txt"),
        "See http://example.org/ and www.example.com\tor\r\nmailto:a@b.c, C:\\file x:y "
        "http://example.org/ HTTP://Example.org/\n\xC3\xA9 ftp://f.example/p?q\n");
    // The text begins with a byte-order mark and is written as UTF-16 bytes, so the scan meets an
    // encoding other than UTF-8.
    const QString wide = QStringLiteral("\uFEFFwww.wide.example https://u.example/\u00fc\r\n");
    Put(folder, QStringLiteral("utf16.txt"),
        QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2));
}

} // namespace

int main(int argc, char** argv) {
    // A wrong argument count exits with 2, apart from the status 1 of a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds SEEDS-FOLDER\n");
        return 2;
    }
    // The folder name goes through QFile::decodeName, the local file name encoding.
    g_root = QDir(QFile::decodeName(argv[1]));
    // The writers share only the root; since Fail exits, a failure in one leaves every later
    // folder unwritten.
    BookmarkFiles();
    TpfFiles();
    ShortcutFiles();
    InstanceFrames();
    UrlLists();
    IniFiles();
    TextFiles();
    return 0;
}
