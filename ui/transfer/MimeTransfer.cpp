/*
 * Converts between Qt's QMimeData and CTransferData. FromMime copies the known formats, the
 * carried ids and any text, storing the text as UTF-8. HasKnownFormat gives a cheap yes or no.
 * ToMime writes every format except the two text ones, whose content becomes the mime text.
 */
#include "ui/transfer/MimeTransfer.h"

#include "ui/transfer/CarriedIds.h"

#include <QMimeData>

namespace MimeTransfer {

CTransferData FromMime(const QMimeData* mime) {
    CTransferData data;
    if (!mime)
        return data;
    // The carried-ids format is read here but not counted in HasKnownFormat, so ids alone do not
    // make data droppable.
    for (const char* format :
         {TransferFormat::Folder, TransferFormat::Item, TransferFormat::MozUrl,
          TransferFormat::NetscapeUrl, TransferFormat::UriList, CarriedIds::Format}) {
        const QString name = QString::fromLatin1(format);
        if (mime->hasFormat(name))
            data.Set(name, mime->data(name));
    }
    // Text is stored as UTF-8 whatever the source's text format was.
    if (mime->hasText())
        data.Set(QString::fromLatin1(TransferFormat::Utf8Text), mime->text().toUtf8());
    return data;
}

bool HasKnownFormat(const QMimeData* mime) {
    if (!mime)
        return false;
    for (const char* format : {TransferFormat::Folder, TransferFormat::Item, TransferFormat::MozUrl,
                               TransferFormat::NetscapeUrl, TransferFormat::UriList})
        if (mime->hasFormat(QString::fromLatin1(format)))
            return true;
    return mime->hasText();
}

QMimeData* ToMime(const CTransferData& data) {
    // The caller owns the result; RunDrag hands it on to the drag.
    auto* mime = new QMimeData;
    const QString plain = QString::fromLatin1(TransferFormat::PlainText);
    const QString utf8 = QString::fromLatin1(TransferFormat::Utf8Text);
    for (const QString& format : data.Formats())
        if (format != plain && format != utf8)
            mime->setData(format, data.Get(format));
    // Text as text, so that the platform offers it under every text target.
    if (data.Has(utf8) || data.Has(plain))
        mime->setText(QString::fromUtf8(data.Has(utf8) ? data.Get(utf8) : data.Get(plain)));
    return mime;
}

} // namespace MimeTransfer
