#pragma once

#include "exchange/TransferFormats.h"

class QMimeData;

// Between the core's data objects and Qt's: the formats the transfer readers know are taken
// from a QMimeData (text through QMimeData::text, whatever the platform's text target was).
namespace MimeTransfer {
CTransferData FromMime(const QMimeData* mime);
// Whether the data offers a format the readers know (without reading any of it).
bool HasKnownFormat(const QMimeData* mime);
// A new QMimeData with every format of the data (the caller owns it).
QMimeData* ToMime(const CTransferData& data);
} // namespace MimeTransfer
