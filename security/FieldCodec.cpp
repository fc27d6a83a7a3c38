#include "security/FieldCodec.h"

#include "security/Blowfish.h"

namespace {

// Keying costs 521 block encipherings, and lists decode many level-0 fields in a row, so each
// thread keeps the context of the last scramble key it used.
const CBlowfish& ScrambleContext(const QString& scrambleKey) {
    thread_local QString cachedKey;
    thread_local CBlowfish context;
    if (!context.IsKeyed() || cachedKey != scrambleKey) {
        context.Clear();
        context.Key(scrambleKey);
        cachedKey = scrambleKey;
    }
    return context;
}

// The context a field of this level is enciphered with, or none when the master context cannot
// be used. A master context that is not keyed holds only zeros, with which Blowfish merely swaps
// the two halves of each block: a password would be stored as good as in clear.
const CBlowfish* FieldContext(int security, const CBlowfish* masterContext,
                              const QString& scrambleKey) {
    if (masterContext == nullptr)
        return nullptr;
    if (security == 0)
        return &ScrambleContext(scrambleKey);
    return masterContext->IsKeyed() ? masterContext : nullptr;
}

} // namespace

QString DefaultScrambleKey() {
    return QString::fromUtf16(DefaultScrambleKeyText);
}

bool EncodeField(const QString& text, int security, const CBlowfish* masterContext, QByteArray& out,
                 const QString& scrambleKey) {
    const CBlowfish* context = FieldContext(security, masterContext, scrambleKey);
    if (context == nullptr)
        return false;
    if (text.isEmpty()) {
        out.clear();
        return true;
    }
    QByteArray bytes = text.toUtf8();
    bytes.append('\0');
    CBlowfish::PadWithZeros(bytes);
    context->EncipherBlocks(bytes);
    out = bytes;
    return true;
}

bool DecodeField(const QByteArray& data, int security, const CBlowfish* masterContext, QString& out,
                 const QString& scrambleKey) {
    const CBlowfish* context = FieldContext(security, masterContext, scrambleKey);
    if (context == nullptr)
        return false;
    if (data.isEmpty()) {
        out.clear();
        return true;
    }
    if (data.size() % CBlowfish::BlockSize != 0)
        return false;
    QByteArray bytes(data.constData(), data.size());
    context->DecipherBlocks(bytes);
    qsizetype length = bytes.indexOf('\0');
    if (length < 0)
        length = bytes.size();
    out = QString::fromUtf8(bytes.constData(), length);
    SecureZero(bytes.data(), size_t(bytes.size()));
    return true;
}
