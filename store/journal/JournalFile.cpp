/*
 * Stores a bookmark file's journal as a magic tag followed by length-and-CRC frames, the first
 * frame holding the header and the rest holding sealed records. CJournalKey seals and opens those
 * records in one of three forms, and its Check bytes go into the header so a reader can tell
 * whether a key matches. Start rewrites the whole file and leaves a descriptor open in append
 * mode, and Append adds and syncs one frame at a time. Read is static and parses a file up to its
 * last whole frame.
 */
#include "store/journal/JournalFile.h"

#include "common/FolderSync.h"
#include "security/Blowfish.h"
#include "security/FileCipher.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// The four magic bytes every journal starts with; Read rejects a file whose first four bytes
// differ.
constexpr char kMagic[] = "TSJ1";
constexpr qsizetype kMagicSize = 4;
// The first field of the header frame; ReadHeader refuses any other value.
constexpr quint32 kHeaderVersion = 1;
// A frame larger than this is taken for damage (a record holds at most a whole document).
constexpr quint32 kMaxFrame = 1024u * 1024u * 1024u;
// Passed as additional data to every modern Seal and Open, so Open fails unless the same bytes
// were given when the record was sealed.
const QByteArray kAdditional = QByteArrayLiteral("TesselJournal/1");

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Plain zlib CRC-32, started from the value crc32 gives for no data.
quint32 Crc(const QByteArray& bytes) {
    return static_cast<quint32>(crc32(crc32(0, nullptr, 0),
                                      reinterpret_cast<const Bytef*>(bytes.constData()),
                                      static_cast<uInt>(bytes.size())));
}

// The frame prefix is the payload length and then its CRC, both little-endian 32-bit; a 5-byte
// payload becomes 13 bytes.
QByteArray Framed(const QByteArray& bytes) {
    QByteArray frame(8, Qt::Uninitialized);
    qToLittleEndian<quint32>(static_cast<quint32>(bytes.size()), frame.data());
    qToLittleEndian<quint32>(Crc(bytes), frame.data() + 4);
    return frame + bytes;
}

QByteArray HeaderBytes(const CJournalFile::CHeader& header) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version is pinned so the header's byte layout does not change with the Qt version
    // that runs the code.
    out.setVersion(QDataStream::Qt_6_4);
    out << kHeaderVersion << header.BookmarkFile << header.BaseDigest << header.BaseVersion
        << static_cast<quint8>(header.KeyForm) << header.KeyCheck;
    return bytes;
}

// Fails on another header version, on a stream that ends early, and on a key form byte above
// Modern (2).
bool ReadHeader(const QByteArray& bytes, CJournalFile::CHeader& header) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 version = 0;
    quint8 form = 0;
    in >> version;
    if (version != kHeaderVersion)
        return false;
    in >> header.BookmarkFile >> header.BaseDigest >> header.BaseVersion >> form >> header.KeyCheck;
    if (in.status() != QDataStream::Ok || form > quint8(CJournalKey::Form::Modern))
        return false;
    header.KeyForm = static_cast<CJournalKey::Form>(form);
    return true;
}

// ::write may write only part of the buffer, so the loop advances by what each call wrote and
// retries when a signal interrupts the call.
bool WriteAll(int fd, const QByteArray& bytes, QString* error) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = SystemError(errno);
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CJournalKey

CJournalKey CJournalKey::Original(const CDigest& digest) {
    CJournalKey key;
    key.m_form = Form::Original;
    key.m_digest = digest;
    return key;
}

// A null file key leaves the default key, whose form is None.
CJournalKey CJournalKey::Modern(std::shared_ptr<const ModernCipher::CFileKey> fileKey) {
    CJournalKey key;
    if (!fileKey)
        return key;
    key.m_form = Form::Modern;
    key.m_modern = std::move(fileKey);
    return key;
}

// The modern form's check is the salt followed by the key check; the None form has none.
QByteArray CJournalKey::Check() const {
    switch (m_form) {
    case Form::None:
        return {};
    case Form::Original:
        return FileCipher::CheckBytes(*m_digest);
    case Form::Modern:
        return m_modern->Salt() + m_modern->KeyCheck();
    }
    return {};
}

// The original form puts a 4-byte little-endian length in front of the text, so Open can drop the
// cipher's padding; the modern form puts its fresh random nonce in front of the sealed bytes.
QByteArray CJournalKey::Seal(const QByteArray& plain) const {
    switch (m_form) {
    case Form::None:
        return plain;
    case Form::Original: {
        CBlowfish context;
        FileCipher::KeyContext(context, *m_digest);
        QByteArray body(4, Qt::Uninitialized);
        qToLittleEndian<quint32>(static_cast<quint32>(plain.size()), body.data());
        body += plain;
        FileCipher::EncryptBody(body, context);
        return body;
    }
    case Form::Modern: {
        const QByteArray nonce = ModernCipher::RandomBytes(ModernCipher::NonceSize);
        return nonce + m_modern->Seal(plain, kAdditional, nonce);
    }
    }
    return {};
}

bool CJournalKey::Open(const QByteArray& sealed, QByteArray& plain) const {
    plain.clear();
    switch (m_form) {
    case Form::None:
        plain = sealed;
        return true;
    case Form::Original: {
        CBlowfish context;
        FileCipher::KeyContext(context, *m_digest);
        QByteArray body = sealed;
        if (body.size() < 8 || !FileCipher::DecryptBody(body, context))
            return false;
        const quint32 size = qFromLittleEndian<quint32>(body.constData());
        // The stated size plus its 4-byte prefix must fit in the body and leave less than one
        // cipher block over. With Blowfish's 8-byte block and a size of 10, a 16-byte body passes
        // and a body of 22 or more fails.
        if (qint64(size) + 4 > body.size() ||
            qint64(size) + 4 + CBlowfish::BlockSize <= body.size())
            return false;
        plain = body.mid(4, size);
        return true;
    }
    case Form::Modern:
        // The nonce and the tag must both fit, or there is nothing to open.
        if (sealed.size() < ModernCipher::NonceSize + ModernCipher::TagSize)
            return false;
        return m_modern->Open(sealed.mid(ModernCipher::NonceSize), kAdditional,
                              sealed.left(ModernCipher::NonceSize), plain);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// CJournalFile

QString CJournalFile::DefaultFolder() {
    // A relative XDG_STATE_HOME is ignored, as an empty one is.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tessel/journals");
}

QString CJournalFile::PathFor(const QString& folder, const QString& bookmarkFile) {
    // The path is made absolute first, so different relative spellings of the same file map to one
    // journal; 32 hex digits are the first 16 bytes of the hash.
    const QByteArray hash = QCryptographicHash::hash(
        QFileInfo(bookmarkFile).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256);
    return folder + QStringLiteral("/journal-") + QString::fromLatin1(hash.toHex().left(32)) +
           QStringLiteral(".tsj");
}

CJournalFile::CJournalFile(QString path) : m_path(std::move(path)) {}

CJournalFile::~CJournalFile() {
    Close();
}

// Safe to call twice: the descriptor is reset to -1 after closing.
void CJournalFile::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// A missing file gives Exists false and Readable true. A file that cannot be opened, has the wrong
// magic or has no readable header frame gives Readable false.
CJournalFile::CContents CJournalFile::Read(const QString& path) {
    CContents contents;
    QFile file(path);
    if (!file.exists())
        return contents;
    contents.Exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        contents.Readable = false;
        return contents;
    }
    const QByteArray all = file.readAll();
    if (all.size() < kMagicSize || all.left(kMagicSize) != QByteArray(kMagic, kMagicSize)) {
        contents.Readable = false;
        return contents;
    }
    qsizetype at = kMagicSize;
    bool first = true;
    // Each pass needs at least the 8-byte frame prefix; fewer bytes at the end count as a torn
    // tail.
    while (all.size() - at >= 8) {
        const quint32 size = qFromLittleEndian<quint32>(all.constData() + at);
        const quint32 crc = qFromLittleEndian<quint32>(all.constData() + at + 4);
        // A length above kMaxFrame or beyond the end of the file, or a CRC mismatch, ends the
        // scan; the frames before it are kept.
        if (size > kMaxFrame || qint64(size) > all.size() - at - 8)
            break;
        const QByteArray bytes = all.mid(at + 8, size);
        if (Crc(bytes) != crc)
            break;
        at += 8 + size;
        // The first whole frame must be the header; its bytes are not added to Frames.
        if (first) {
            if (!ReadHeader(bytes, contents.Header)) {
                contents.Readable = false;
                return contents;
            }
            first = false;
            contents.WholeBytes = at;
            continue;
        }
        contents.Frames.append(bytes);
        contents.WholeBytes = at;
    }
    // Even the header frame was not whole, so there is nothing to replay.
    if (first) {
        contents.Readable = false;
        return contents;
    }
    // For example, a 100-byte file whose last whole frame ends at byte 90 is reported as cut
    // short.
    contents.CutShort = contents.WholeBytes < all.size();
    return contents;
}

bool CJournalFile::Start(const CHeader& header, const QList<QByteArray>& frames, QString* error) {
    // Any descriptor on the old file is closed, since that file is about to be replaced.
    Close();
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray bytes(kMagic, kMagicSize);
    bytes += Framed(HeaderBytes(header));
    for (const QByteArray& frame : frames)
        bytes += Framed(frame);
    // A short write cancels the save file, so the existing journal stays as it was.
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!CommitSynced(file, error))
        return false;
    // The descriptor is opened only after the commit, so it refers to the renamed file. O_APPEND
    // makes every later write land at the end.
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (m_fd < 0) {
        if (error)
            *error = SystemError(errno);
        return false;
    }
    return true;
}

bool CJournalFile::Append(const QByteArray& frame, QString* error) {
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("the journal is not open");
        return false;
    }
    const QByteArray bytes = Framed(frame);
    // A write that fails half way (a full disk) is cut off again, so that the frames appended
    // later are not hidden behind a torn one.
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    if (!WriteAll(m_fd, bytes, error)) {
        // Truncating removes the partial frame; if truncating also fails, Read stops at the torn
        // frame.
        if (end >= 0 && ::ftruncate(m_fd, end) != 0) {
            // the reader stops at the torn frame: what follows is lost, never misread
        }
        return false;
    }
    // The frame counts as written only once its data is on disk.
    if (::fdatasync(m_fd) != 0) {
        if (error)
            *error = SystemError(errno);
        return false;
    }
    return true;
}

bool CJournalFile::Remove(QString* error) {
    Close();
    // A journal that is already gone counts as removed.
    if (!QFileInfo::exists(m_path))
        return true;
    if (!QFile::remove(m_path)) {
        if (error)
            *error = QStringLiteral("cannot remove %1").arg(m_path);
        return false;
    }
    SyncFolderOf(m_path);
    return true;
}
