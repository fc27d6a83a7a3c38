#pragma once

#include "store/archive/ArchiveException.h"
#include "store/archive/ModernFile.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

struct CDigest;
class IPasswordProvider;
class IPrompter;
class QIODevice;

// An 8-byte block cipher that protects the body of a bookmark file (ECB: every block on its
// own, in place).
class IBlockCipher {
public:
    static constexpr qsizetype BlockSize = 8;

    virtual ~IBlockCipher() = default;
    virtual void EncryptBlock(unsigned char* block) const = 0;
    virtual void DecryptBlock(unsigned char* block) const = 0;
};

// The outer container of a bookmark file (".tsb"):
//
//   0   8   signature "QMVTE:KD"
//   8   1   header version (4; 3 is read too)
//   9   16  check bytes: zeros, or the first 16 characters of the master password digest text
//   25  4   length of the archive before compression
//   29  4   content version (17; version 3 headers lack this field and count as 0)
//   33      body: the archive as one zlib stream; when protected, padded with zero bytes to a
//           whole number of 8-byte blocks and encrypted
//
// A file that does not start with the signature is an old headerless file: the whole file is
// the archive, uncompressed and unencrypted, content version 0. Header version 5 is the modern
// protection (ModernFile.h).
namespace BookmarkFile {

inline constexpr char Signature[] = "QMVTE:KD";
constexpr qsizetype SignatureSize = 8;
constexpr quint8 CurrentHeaderVersion = 4;
constexpr qint32 CurrentContentVersion = 17;
constexpr qsizetype CheckSize = 16;
constexpr qsizetype HeaderSize = 33;
// An archive longer than this is refused when reading and writing; bookmark files are far
// smaller, and a damaged header must not make the reader reserve gigabytes.
constexpr quint64 MaxArchiveSize = quint64(1) << 30;
// The most that deflate can expand one byte of a stream into (1032:1), plus slack for the
// stream's header and trailer.
constexpr quint64 MaxExpansionRatio = 1032;
constexpr quint64 ExpansionSlack = 1024;

struct CHeader {
    // 0 for a headerless file.
    int HeaderVersion = 0;
    // The 16 check bytes; empty for a headerless file.
    QByteArray Check;
    quint32 UncompressedLength = 0;
    qint32 ContentVersion = 0;
    // Where the body (or, headerless, the archive) starts.
    qsizetype BodyOffset = 0;

    bool HasSignature() const { return HeaderVersion != 0 || !Check.isEmpty(); }
    // A file is protected when its first check byte is not zero.
    bool IsProtected() const { return !Check.isEmpty() && Check.at(0) != 0; }
};

// Reads the header as the reader does: no signature makes a headerless file; otherwise the
// header version and the check bytes, the length if the header version is 2 or more, the
// content version if it is 4 or more. Throws CArchiveException when the file ends inside them.
CHeader ParseHeader(const QByteArray& file);

// The header of the current form.
QByteArray BuildHeader(const QByteArray& check, quint32 uncompressedLength,
                       qint32 contentVersion = CurrentContentVersion);

// One zlib stream (compress2). The level is the setting CompressLvl: 0 none, 1 quick, 5
// medium, 9 high; other values are clamped to 0..9.
QByteArray Compress(const QByteArray& archive, int level);
// Expands one zlib stream into at most announcedLength bytes (uncompress); bytes after the end
// of the stream (the padding of a protected body) are ignored. An announced length the body
// cannot produce, a damaged stream or one that expands beyond the announced length throws.
QByteArray Expand(const QByteArray& body, quint32 announcedLength);

// Pads with zero bytes to whole blocks, then encrypts block by block.
void EncryptBody(QByteArray& body, const IBlockCipher& cipher);
// Decrypts in place; the padding stays. A body that is not whole blocks throws (the writer
// never makes one, so the file is damaged).
void DecryptBody(QByteArray& body, const IBlockCipher& cipher);

// The bytes of a file of the current form. With a cipher the body is protected and check must
// be the 16 check bytes; without one the check bytes are zeros.
QByteArray BuildFile(const QByteArray& archive, int level, const IBlockCipher* cipher = nullptr,
                     const QByteArray& check = {});

enum class OpenStatus {
    Ok,
    NewerVersion,      // content version above 17: message 182, nothing is opened
    UnsupportedHeader, // header version other than 3, 4 or 5: fails without a message
    Refused,           // a file with modern protection that is damaged or was changed, or that
                       // asks for too costly a key derivation: Error says which
    Cancelled,         // the password prompt was cancelled: fails without a message
    FileError,         // the file cannot be opened or read
};

struct COpenResult {
    OpenStatus Status = OpenStatus::Ok;
    QByteArray Archive;    // the expanded archive (empty archive: nothing to read)
    int HeaderVersion = 0; // 0 headerless
    qint32 ContentVersion = 0;
    bool Protected = false;
    // The key a file with modern protection was opened with (kept to save it again).
    std::shared_ptr<const ModernCipher::CFileKey> ModernKey;
    QString Error; // FileError, Refused: why
};

// Gives the cipher of a protected file whose check bytes are given, or nullptr when the user
// cancelled. It asks again itself until the password matches the check bytes.
using KeySource = std::function<std::unique_ptr<IBlockCipher>(const QByteArray& check)>;

// Opens the bytes of a file. A damaged body throws CArchiveException. A protected file asks
// keys, one with modern protection modernKeys (without them, it counts as cancelled). A file
// with modern protection is refused, before any password is asked, when its header checksum
// does not match or its key derivation costs more than the bounds allow, and after it when
// its content does not pass authentication.
COpenResult OpenBytes(const QByteArray& file, const KeySource& keys,
                      const ModernKeySource& modernKeys = {});

// Whether an archive can be one of this program's: it begins with the document record's first
// object, the current folder, as the null object or the new class "CRodoRuveFolder". A text
// file, another program's file or an empty file cannot; a headerless file that fails this test
// is no bookmark file at all (rather than a damaged one).
bool LooksLikeArchive(const QByteArray& archive);

// The reason a bookmark file could not be read, as the window and tesselcli both say it:
// "not a Tessel bookmark file" for a headerless file that is no archive of this program,
// "damaged at byte N" where the reader found the fault in the file, "damaged at byte N of its
// contents" for a fault inside a compressed body's expanded contents.
QString FailureReason(const CArchiveException& e, bool headerless, const QByteArray& archive);

// Reads the file and opens it; shows message 182 through the prompter (when given) for a file
// of a newer version.
COpenResult OpenFile(const QString& path, const KeySource& keys, IPrompter* prompter = nullptr,
                     const ModernKeySource& modernKeys = {});

// The master password loop of a protected file: asks the provider (attempts counted from 1);
// a password whose digest text does not match the check bytes (ignoring case) shows message
// 293 and asks again; a match gives Blowfish keyed with the full digest text; cancel gives
// nullptr.
KeySource PasswordKeySource(IPasswordProvider& passwords, IPrompter& prompter,
                            const QString& fileName);

// Writes the bytes with a safe save: a temporary file in the same folder, renamed over the old
// file only when everything was written. On failure the old file is left as it was, the
// temporary file is removed and error (when given) says why. The file is its owner's alone: a
// new one gets mode 0600, an existing one keeps its mode only where that is stricter.
bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The same with the content produced into the device; a producer that throws or returns false
// abandons the write.
bool WriteFileSafely(const QString& path, const std::function<bool(QIODevice&)>& produce,
                     QString* error = nullptr);

// Writes the archive as a bookmark file of the current form at the compression level, through
// the safe save: with a modern key in the modern form, else protected with the master password
// digest when one is given, else plain. Returns false with the reason in error when compressing
// or writing fails; the old file is then kept.
bool SaveArchive(const QString& path, const QByteArray& archive, int level,
                 const CDigest* protectWith = nullptr, QString* error = nullptr,
                 const ModernCipher::CFileKey* modernKey = nullptr);

} // namespace BookmarkFile
