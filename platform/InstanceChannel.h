#pragma once

#include "app/InstanceCheck.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The channel between instances of the program: one Unix domain socket per running instance in a
// private folder, $XDG_RUNTIME_DIR/tessel/ (or /tmp/tessel-<uid>/ when there is no runtime
// folder). The folder must belong to the user and allow nobody else in (mode 0700); a folder that
// does not is refused. A running instance listens on "Tessel.<pid>"; the browser monitor on
// "TesselMonitor".
//
// Every connection carries one request and one reply. A message is a frame:
//
//   offset  size  field
//   0       4     magic 0x4C535354 (the bytes "TSSL"), little-endian
//   4       2     type (MessageType), little-endian
//   6       2     reserved, 0
//   8       4     payload length in bytes, little-endian, at most MaxPayload(type)
//   12      n     payload
//
// Payloads (all integers little-endian):
//   PostCommand, SendCommand  u32 window command (32773, 32774, 33175)
//   CopyData                  u32 marker length in bytes, marker (UTF-16LE, no NUL),
//                             u32 dwData, u32 cbData, cbData bytes of data
//   QueryState, Restore, Activate, ActivatePopup   empty
//   Reply                     i32 answer
//   HotKey                    u32 hot key id (1 to 6)
//   PageQuery                 u32 scope: 0 the active tab of each browser window, 1 every tab
//   PageList                  the add-on's answer, UTF-8 JSON ({"pages": [{"url", "title",
//                             "windowTitle", "focused"}...]}); empty when it gave none in time
//   BookmarkSync              a bookmark synchronization request for the add-on, UTF-8 JSON
//                             ({"request": "bookmarks-...", "id": N, ...}); the connection then
//                             stays open and hears the add-on's bookmark messages
//   BookmarkNote              one bookmark message of the add-on, UTF-8 JSON, as it came
//
// PostCommand and HotKey are answered (1) as soon as they are read and handled afterwards; every
// other request is answered after it has been handled. QueryState answers the StateMinimized and
// StateEnabled bits. A request from another user, a copy-data record with a wrong marker or another
// dwData, and a malformed payload (a payload where none belongs, a non-zero reserved field) are
// answered 0. A frame with a wrong magic or an oversized length, and a connection that does not
// deliver a whole request in time, are dropped without an answer.
namespace InstanceChannel {

constexpr quint32 kMagic = 0x4C535354;
constexpr int kHeaderSize = 12;
constexpr quint32 kMaxPayload = 1u << 20;
// A hand-over record carries a URL list of up to 8 MiB of UTF-8, twice that in UTF-16.
constexpr quint32 kMaxCopyDataPayload = 17u << 20;
constexpr quint32 kMaxMarkerBytes = 256;

enum class MessageType : quint16 {
    PostCommand = 1,
    SendCommand = 2,
    CopyData = 3,
    QueryState = 4,
    Restore = 5,
    Activate = 6,
    ActivatePopup = 7,
    PageQuery = 8,
    HotKey = 9,
    BookmarkSync = 10,
    Reply = 0x80,
    PageList = 0x81,
    BookmarkNote = 0x82,
};

constexpr int StateMinimized = 1;
constexpr int StateEnabled = 2;

struct Frame {
    quint16 type = 0;
    quint16 reserved = 0;
    QByteArray payload;
};

// The largest payload a frame of the type may carry.
quint32 MaxPayload(quint16 type);

enum class DecodeStatus { NeedMore, Ready, Invalid };

QByteArray EncodeFrame(MessageType type, const QByteArray& payload);
// Looks for one frame at the start of buffer. Invalid: wrong magic or a length over the cap.
DecodeStatus DecodeFrame(const QByteArray& buffer, Frame& frame);

QByteArray EncodeU32(quint32 value);
bool DecodeU32(const QByteArray& payload, quint32& value);

QByteArray EncodeCopyData(const CCopyDataRecord& record);
bool DecodeCopyData(const QByteArray& payload, CCopyDataRecord& record);

// The folder the sockets live in, before any check.
QString DefaultFolder();
// Creates the folder (mode 0700) when it is missing and checks it: a real folder (no link),
// owned by this user, no access for group or others. False with a reason otherwise.
bool EnsureFolder(const QString& folder, QString* error = nullptr);
// DefaultFolder() when it passes EnsureFolder, otherwise an empty text.
QString Folder(QString* error = nullptr);

// "Tessel.<pid>"; and whether a folder entry names an instance socket.
QString InstanceSocketName(qint64 pid);
bool IsInstanceSocketName(const QString& name);
// "TesselBridge.<pid>": the live channel of a browser add-on's host; and the test of a name.
QString BridgeSocketName(qint64 pid);
bool IsBridgeSocketName(const QString& name);

// Binds a non-blocking listening socket under a temporary name and renames it to folder/name
// once it listens, so a finder never takes a starting listener for a stale one. The rename
// replaces a socket of that name. Returns the socket, or -1 with a reason.
int ListenSocket(const QString& folder, const QString& name, QString* error = nullptr);
// The user id of a connected peer, or -1 when it cannot be told.
qint64 PeerUid(int fd);

inline constexpr char16_t kMonitorSocketName[] = u"TesselMonitor";
QString MonitorSocketPath(const QString& folder);

} // namespace InstanceChannel
