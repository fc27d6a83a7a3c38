/*
 * Encodes and decodes the little-endian frames and payloads of the instance channel, names and
 * checks its socket files, and opens the listening socket. The anonymous helpers write and read
 * fixed-width integers byte by byte, so the layout does not depend on the host's byte order.
 * EncodeFrame and DecodeFrame build on these helpers, and the payload codecs produce what goes
 * between a frame's header and its end. ListenSocket and PeerUid are the parts that call the
 * kernel directly; the folder functions pass straight through to RuntimeFolder.
 */
#include "platform/InstanceChannel.h"

#include "common/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace InstanceChannel {

namespace {

// Low byte first: 0x1234 appends 0x34, then 0x12.
void PutU16(QByteArray& out, quint16 v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

void PutU32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller must make sure four bytes exist from at; there is no bounds check here.
quint32 GetU32(const QByteArray& in, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(in.constData() + at);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint16 GetU16(const QByteArray& in, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(in.constData() + at);
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

void SetError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

} // namespace

// The reserved field is written as 0. Example: a CopyData frame with a 4-byte payload is 16 bytes
// long: the magic, the type bytes 03 00, reserved 00 00, the length 04 00 00 00, then the payload.
QByteArray EncodeFrame(MessageType type, const QByteArray& payload) {
    QByteArray out;
    out.reserve(kHeaderSize + payload.size());
    PutU32(out, kMagic);
    PutU16(out, static_cast<quint16>(type));
    PutU16(out, 0);
    PutU32(out, static_cast<quint32>(payload.size()));
    out.append(payload);
    return out;
}

// Only the first frame is taken; bytes after it are ignored here and the buffer is never changed.
// An empty buffer yields NeedMore.
DecodeStatus DecodeFrame(const QByteArray& buffer, Frame& frame) {
    // Check the magic as soon as its bytes are there, so garbage is refused early.
    for (qsizetype i = 0; i < std::min<qsizetype>(4, buffer.size()); ++i)
        if (static_cast<unsigned char>(buffer[i]) != ((kMagic >> (8 * i)) & 0xFF))
            return DecodeStatus::Invalid;
    // So far the first min(4, size) bytes matched the magic, so a 3-byte buffer holding correct
    // magic bytes yields NeedMore rather than Invalid.
    if (buffer.size() < kHeaderSize)
        return DecodeStatus::NeedMore;
    const quint16 type = GetU16(buffer, 4);
    const quint32 length = GetU32(buffer, 8);
    // The cap is checked from the header alone, so an oversized length is refused before any of
    // its payload is waited for.
    if (length > MaxPayload(type))
        return DecodeStatus::Invalid;
    // Example: a length of 4 needs 16 bytes, so a 15-byte buffer returns NeedMore.
    if (buffer.size() < kHeaderSize + static_cast<qsizetype>(length))
        return DecodeStatus::NeedMore;
    frame.type = type;
    frame.reserved = GetU16(buffer, 6);
    frame.payload = buffer.mid(kHeaderSize, length);
    return DecodeStatus::Ready;
}

quint32 MaxPayload(quint16 type) {
    // CopyData alone gets the larger hand-over cap; every other type, replies included, is limited
    // to kMaxPayload.
    return type == static_cast<quint16>(MessageType::CopyData) ? kMaxCopyDataPayload : kMaxPayload;
}

QByteArray EncodeU32(quint32 value) {
    QByteArray out;
    PutU32(out, value);
    return out;
}

// Anything but exactly four bytes is refused, so both a short payload and a trailing byte count as
// malformed.
bool DecodeU32(const QByteArray& payload, quint32& value) {
    if (payload.size() != 4)
        return false;
    value = GetU32(payload, 0);
    return true;
}

// The marker is written as UTF-16LE code units, so its byte count is always twice its length.
QByteArray EncodeCopyData(const CCopyDataRecord& record) {
    QByteArray marker;
    for (const QChar c : record.marker)
        PutU16(marker, c.unicode());
    QByteArray out;
    PutU32(out, static_cast<quint32>(marker.size()));
    out.append(marker);
    PutU32(out, record.dwData);
    PutU32(out, static_cast<quint32>(record.data.size()));
    out.append(record.data);
    return out;
}

bool DecodeCopyData(const QByteArray& payload, CCopyDataRecord& record) {
    qsizetype at = 0;
    if (payload.size() < 4)
        return false;
    const quint32 markerBytes = GetU32(payload, at);
    at += 4;
    // The marker must fit the cap and consist of whole code units, and what follows must hold at
    // least the dwData and cbData fields. Example: marker "AB" gives markerBytes 4, so the payload
    // needs 4 + 4 + 8 = 16 bytes before any data.
    if (markerBytes > kMaxMarkerBytes || markerBytes % 2 != 0 ||
        payload.size() - at < static_cast<qsizetype>(markerBytes) + 8)
        return false;
    // If the length check further down fails, the record is left holding the new marker and
    // dwData.
    record.marker.clear();
    for (quint32 i = 0; i < markerBytes; i += 2)
        record.marker += QChar(GetU16(payload, at + i));
    at += markerBytes;
    record.dwData = GetU32(payload, at);
    const quint32 cbData = GetU32(payload, at + 4);
    at += 8;
    // cbData must match the remaining bytes exactly. With marker "AB" and cbData 3, the payload
    // must be exactly 19 bytes.
    if (payload.size() - at != static_cast<qsizetype>(cbData))
        return false;
    record.data = payload.mid(at);
    return true;
}

QString DefaultFolder() {
    return RuntimeFolder::DefaultPath();
}

bool EnsureFolder(const QString& folder, QString* error) {
    return RuntimeFolder::Ensure(folder, error);
}

QString Folder(QString* error) {
    const QString folder = DefaultFolder();
    return EnsureFolder(folder, error) ? folder : QString();
}

QString InstanceSocketName(qint64 pid) {
    return QStringLiteral("Tessel.%1").arg(pid);
}

bool IsInstanceSocketName(const QString& name) {
    // The anchors and the 1-to-10-digit limit keep temporary ".new" entries left by ListenSocket
    // from being taken for instance sockets.
    static const QRegularExpression pattern(QStringLiteral("^Tessel\\.[0-9]{1,10}$"));
    return pattern.match(name).hasMatch();
}

QString BridgeSocketName(qint64 pid) {
    return QStringLiteral("TesselBridge.%1").arg(pid);
}

bool IsBridgeSocketName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^TesselBridge\\.[0-9]{1,10}$"));
    return pattern.match(name).hasMatch();
}

int ListenSocket(const QString& folder, const QString& name, QString* error) {
    const QByteArray finalPath = QFile::encodeName(folder + u'/' + name);
    const QByteArray tempPath = finalPath + ".new";
    auto fail = [&](const QString& what) {
        SetError(error, what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    };
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for a terminating zero byte in sun_path, which the zero-initialised
    // address supplies.
    if (tempPath.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        errno = ENAMETOOLONG;
        return fail(QStringLiteral("socket path too long"));
    }
    std::memcpy(address.sun_path, tempPath.constData(), tempPath.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(QStringLiteral("socket"));
    ::unlink(tempPath.constData());
    // bind fails on any existing file, hence the unlink of the temporary name just before it.
    // rename then moves the listening socket into place in one step, replacing an older file of
    // the final name.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 64) != 0 || ::rename(tempPath.constData(), finalPath.constData()) != 0) {
        // errno is saved because close and unlink may overwrite it, and fail() must report the
        // bind, listen or rename error.
        const int saved = errno;
        ::close(fd);
        ::unlink(tempPath.constData());
        errno = saved;
        return fail(QStringLiteral("listen on ") + QFile::decodeName(finalPath));
    }
    return fd;
}

// SO_PEERCRED reports the credentials the peer had when it connected.
qint64 PeerUid(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return credentials.uid;
}

QString MonitorSocketPath(const QString& folder) {
    return folder + u'/' + QString::fromUtf16(kMonitorSocketName);
}

} // namespace InstanceChannel
