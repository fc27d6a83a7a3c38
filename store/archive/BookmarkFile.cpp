#include "store/archive/BookmarkFile.h"

#include "store/archive/BlowfishBlockCipher.h"

#include "common/FolderSync.h"
#include "common/PasswordProvider.h"
#include "common/Prompter.h"
#include "common/RegularFile.h"
#include "security/Digest.h"
#include "security/FileCipher.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace BookmarkFile {

namespace {

using Cause = CArchiveException::Cause;

constexpr int NewerVersionMessage = 182;
constexpr int WrongPasswordMessage = 293;

[[noreturn]] void Fail(Cause cause, const std::string& what) {
    throw CArchiveException(cause, what);
}

// The mode of a bookmark file written at path: its owner's alone, 0600 for a new file; an
// existing file keeps its mode only where that is stricter.
mode_t OwnerOnlyMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return S_IRUSR | S_IWUSR;
    return st.st_mode & (S_IRUSR | S_IWUSR);
}

} // namespace

CHeader ParseHeader(const QByteArray& file) {
    CHeader header;
    if (file.size() < SignatureSize || std::memcmp(file.constData(), Signature, SignatureSize) != 0)
        return header; // headerless: the whole file is the archive
    qsizetype pos = SignatureSize;
    auto need = [&](qsizetype size) {
        if (file.size() - pos < size) {
            CArchiveException e(Cause::EndOfFile, "the bookmark file ends inside its header");
            e.SetPosition(file.size(), true);
            throw e;
        }
    };
    need(1 + CheckSize);
    header.HeaderVersion = static_cast<quint8>(file.at(pos));
    pos += 1;
    header.Check = file.mid(pos, CheckSize);
    pos += CheckSize;
    if (header.HeaderVersion >= 2) {
        need(4);
        header.UncompressedLength = qFromLittleEndian<quint32>(file.constData() + pos);
        pos += 4;
    }
    if (header.HeaderVersion >= 4) {
        need(4);
        header.ContentVersion = qFromLittleEndian<qint32>(file.constData() + pos);
        pos += 4;
    }
    header.BodyOffset = pos;
    return header;
}

QByteArray BuildHeader(const QByteArray& check, quint32 uncompressedLength, qint32 contentVersion) {
    QByteArray header(Signature, SignatureSize);
    header.append(static_cast<char>(CurrentHeaderVersion));
    QByteArray checkBytes = check.left(CheckSize);
    checkBytes.append(QByteArray(CheckSize - checkBytes.size(), '\0'));
    header.append(checkBytes);
    char buf[4];
    qToLittleEndian(uncompressedLength, buf);
    header.append(buf, 4);
    qToLittleEndian(contentVersion, buf);
    header.append(buf, 4);
    return header;
}

QByteArray Compress(const QByteArray& archive, int level) {
    level = std::clamp(level, 0, 9);
    uLongf size = compressBound(static_cast<uLong>(archive.size()));
    QByteArray body(static_cast<qsizetype>(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(body.data()), &size,
                             reinterpret_cast<const Bytef*>(archive.constData()),
                             static_cast<uLong>(archive.size()), level);
    if (rc != Z_OK)
        Fail(Cause::Compression, "the bookmark file could not be compressed");
    body.truncate(static_cast<qsizetype>(size));
    return body;
}

QByteArray Expand(const QByteArray& body, quint32 announcedLength) {
    if (announcedLength > MaxArchiveSize)
        Fail(Cause::BadLength, "the announced archive length is too large");
    if (announcedLength > static_cast<quint64>(body.size()) * MaxExpansionRatio + ExpansionSlack)
        Fail(Cause::BadLength, "the announced archive length is more than the body can hold");
    QByteArray archive(static_cast<qsizetype>(announcedLength), Qt::Uninitialized);
    // zlib needs a buffer to write into even when nothing is expected.
    Bytef dummy = 0;
    Bytef* dest = announcedLength ? reinterpret_cast<Bytef*>(archive.data()) : &dummy;
    uLongf size = announcedLength;
    uLong taken = static_cast<uLong>(body.size());
    const int rc =
        uncompress2(dest, &size, reinterpret_cast<const Bytef*>(body.constData()), &taken);
    if (rc != Z_OK) {
        // Where the stream broke off: the input zlib had taken when it gave up (all of it for
        // a body cut short).
        CArchiveException e(Cause::Compression, "the bookmark file body does not expand (zlib "
                                                "error " +
                                                    std::to_string(rc) + ")");
        e.SetPosition(static_cast<long long>(taken), true);
        throw e;
    }
    archive.truncate(static_cast<qsizetype>(size));
    return archive;
}

void EncryptBody(QByteArray& body, const IBlockCipher& cipher) {
    const qsizetype rest = body.size() % IBlockCipher::BlockSize;
    if (rest)
        body.append(QByteArray(IBlockCipher::BlockSize - rest, '\0'));
    auto* data = reinterpret_cast<unsigned char*>(body.data());
    for (qsizetype i = 0; i < body.size(); i += IBlockCipher::BlockSize)
        cipher.EncryptBlock(data + i);
}

void DecryptBody(QByteArray& body, const IBlockCipher& cipher) {
    if (body.size() % IBlockCipher::BlockSize)
        Fail(Cause::BadFormat, "the protected body is not a whole number of blocks");
    auto* data = reinterpret_cast<unsigned char*>(body.data());
    for (qsizetype i = 0; i < body.size(); i += IBlockCipher::BlockSize)
        cipher.DecryptBlock(data + i);
}

QByteArray BuildFile(const QByteArray& archive, int level, const IBlockCipher* cipher,
                     const QByteArray& check) {
    if (static_cast<quint64>(archive.size()) > MaxArchiveSize)
        Fail(Cause::Overflow, "the bookmark archive is too large");
    QByteArray body = Compress(archive, level);
    QByteArray checkBytes(CheckSize, '\0');
    if (cipher) {
        if (check.size() != CheckSize || check.at(0) == 0)
            Fail(Cause::BadFormat, "a protected file needs 16 check bytes");
        EncryptBody(body, *cipher);
        checkBytes = check;
    }
    QByteArray file = BuildHeader(checkBytes, static_cast<quint32>(archive.size()));
    file.append(body);
    return file;
}

namespace {

COpenResult OpenModern(const QByteArray& file, const ModernKeySource& keys) {
    COpenResult result;
    result.HeaderVersion = ModernHeaderVersion;
    const CModernHeader header = ParseModernHeader(file);
    result.ContentVersion = header.ContentVersion;
    if (header.ReaderVersion > ModernReaderVersion ||
        header.ContentVersion > CurrentContentVersion) {
        result.Status = OpenStatus::NewerVersion;
        return result;
    }
    if (!header.ChecksumMatches()) {
        result.Status = OpenStatus::Refused;
        result.Error = QStringLiteral("the file is damaged: its header does not match its "
                                      "checksum");
        return result;
    }
    if (const QString refused = ModernCipher::CheckParams(header.Params); !refused.isEmpty()) {
        result.Status = OpenStatus::Refused;
        result.Error = QStringLiteral("the file is refused: %1").arg(refused);
        return result;
    }
    std::shared_ptr<const ModernCipher::CFileKey> key = keys ? keys(header) : nullptr;
    if (!key) {
        result.Status = OpenStatus::Cancelled;
        return result;
    }
    QByteArray body;
    if (!key->Open(file.mid(ModernHeaderSize), header.Bytes, header.Nonce, body)) {
        result.Status = OpenStatus::Refused;
        result.Error = QStringLiteral("the file is damaged or was changed: its content does not "
                                      "pass the integrity check of its protection");
        return result;
    }
    result.Archive = Expand(body, header.UncompressedLength);
    result.Protected = true;
    result.ModernKey = std::move(key);
    return result;
}

} // namespace

COpenResult OpenBytes(const QByteArray& file, const KeySource& keys,
                      const ModernKeySource& modernKeys) {
    COpenResult result;
    const CHeader header = ParseHeader(file);
    result.HeaderVersion = header.HeaderVersion;
    result.ContentVersion = header.ContentVersion;
    if (!header.HasSignature()) {
        result.Archive = file;
        return result;
    }
    if (header.HeaderVersion == ModernHeaderVersion)
        return OpenModern(file, modernKeys);
    if (header.ContentVersion > CurrentContentVersion) {
        result.Status = OpenStatus::NewerVersion;
        return result;
    }
    if (header.HeaderVersion != 3 && header.HeaderVersion != 4) {
        result.Status = OpenStatus::UnsupportedHeader;
        return result;
    }
    QByteArray body = file.mid(header.BodyOffset);
    try {
        if (header.IsProtected()) {
            std::unique_ptr<IBlockCipher> cipher = keys ? keys(header.Check) : nullptr;
            if (!cipher) {
                result.Status = OpenStatus::Cancelled;
                return result;
            }
            DecryptBody(body, *cipher);
            result.Protected = true;
        }
        result.Archive = Expand(body, header.UncompressedLength);
    } catch (CArchiveException& e) {
        // A place in the body is a place in the file, after the header.
        e.SetPosition(e.Position() >= 0 ? e.Position() + header.BodyOffset : file.size(), true);
        throw;
    }
    return result;
}

bool LooksLikeArchive(const QByteArray& archive) {
    static constexpr char kFolderClass[] = "CRodoRuveFolder";
    constexpr qsizetype nameSize = sizeof(kFolderClass) - 1;
    const auto word = [&archive](qsizetype at) {
        return qFromLittleEndian<quint16>(archive.constData() + at);
    };
    if (archive.size() < 2)
        return false;
    if (word(0) == 0x0000) // the null object
        return true;
    // A new class: the tag, the class version, the length of the name, the name.
    return word(0) == 0xFFFF && archive.size() >= 6 + nameSize && word(4) == nameSize &&
           std::memcmp(archive.constData() + 6, kFolderClass, nameSize) == 0;
}

QString FailureReason(const CArchiveException& e, bool headerless, const QByteArray& archive) {
    if (headerless && !LooksLikeArchive(archive))
        return QStringLiteral("not a Tessel bookmark file");
    if (e.Position() < 0)
        return QStringLiteral("damaged");
    // A headerless file's contents are the file itself.
    if (e.PositionInFile() || headerless)
        return QStringLiteral("damaged at byte %1").arg(e.Position());
    return QStringLiteral("damaged at byte %1 of its contents").arg(e.Position());
}

COpenResult OpenFile(const QString& path, const KeySource& keys, IPrompter* prompter,
                     const ModernKeySource& modernKeys) {
    COpenResult result;
    // The largest sensible file: the largest archive, compressed (it can only grow a little)
    // or headerless. Only a regular file is read (a named pipe would block, a device never
    // end), and never past that size.
    const qint64 maxFile = qint64(MaxArchiveSize + MaxArchiveSize / 64 + 65536);
    QByteArray bytes;
    QString error;
    if (!RegularFile::Read(path, bytes, &error, maxFile)) {
        result.Status = OpenStatus::FileError;
        result.Error = error;
        return result;
    }
    result = OpenBytes(bytes, keys, modernKeys);
    if (result.Status == OpenStatus::NewerVersion && prompter)
        prompter->Ask(NewerVersionMessage, PromptButtons::Ok, PromptIcon::Warning);
    return result;
}

KeySource PasswordKeySource(IPasswordProvider& passwords, IPrompter& prompter,
                            const QString& fileName) {
    return [&passwords, &prompter,
            fileName](const QByteArray& check) -> std::unique_ptr<IBlockCipher> {
        for (int attempt = 1;; ++attempt) {
            std::optional<QString> password =
                passwords.AskPassword(IPasswordProvider::Purpose::OpenFile, fileName, attempt);
            if (!password)
                return nullptr;
            const CDigest digest = CDigest::OfPassword(*password);
            password->fill(QChar(u'\0'));
            if (FileCipher::CheckMatches(check, digest))
                return std::make_unique<CBlowfishBlockCipher>(digest);
            prompter.Ask(WrongPasswordMessage, PromptButtons::Ok, PromptIcon::Warning);
        }
    };
}

bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error) {
    return WriteFileSafely(
        path,
        [&bytes](QIODevice& device) {
            // A full disk first takes part of a write and returns the short count without a
            // reason; writing the rest then fails with the system's own ("No space left on
            // device", "File too large"), which the error then names.
            qint64 done = 0;
            while (done < bytes.size()) {
                const qint64 n = device.write(bytes.constData() + done, bytes.size() - done);
                if (n <= 0)
                    return false;
                done += n;
            }
            return true;
        },
        error);
}

bool WriteFileSafely(const QString& path, const std::function<bool(QIODevice&)>& produce,
                     QString* error) {
    QSaveFile file(path);
    // Never fall back to writing the target in place: a failure must leave the old file.
    file.setDirectWriteFallback(false);
    // Unbuffered, so that every write reports its own failure: a buffered QSaveFile (Qt 6.4)
    // committed a file the file system had cut short and reported success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Set before a byte is written: passwords of a file without a master password are only
    // scrambled, and no other user of the machine may read them.
    if (::fchmod(file.handle(), OwnerOnlyMode(path)) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return false;
    }
    bool produced = false;
    try {
        produced = produce(file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!produced) {
        if (error)
            *error = file.error() != QFileDevice::NoError ? file.errorString()
                                                          : QStringLiteral("Write failed.");
        file.cancelWriting();
        return false;
    }
    // The data is synced before the rename, the folder after it: the new name survives a
    // power loss too.
    return CommitSynced(file, error);
}

bool SaveArchive(const QString& path, const QByteArray& archive, int level,
                 const CDigest* protectWith, QString* error,
                 const ModernCipher::CFileKey* modernKey) {
    QByteArray file;
    try {
        file = modernKey     ? BuildModernFile(archive, level, *modernKey)
               : protectWith ? BuildProtectedFile(archive, level, *protectWith)
                             : BuildFile(archive, level);
    } catch (const CArchiveException& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return false;
    }
    return WriteFileSafely(path, file, error);
}

} // namespace BookmarkFile
