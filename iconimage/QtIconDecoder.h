#pragma once

#include "siteicons/SiteIcon.h"

class QImage;

// The icon decoder of the window and tesselcli, over Qt GUI's image readers (no display
// needed). The bytes pass IconBytes::Admit first (size, a raster format by its first bytes; SVG
// is never rendered); the header's image size is checked against IconBytes::MaxSide and
// MaxPixels before any pixel is decoded, Qt's allocation limit bounds what a reader may take,
// and of a multi-image file at most IconBytes::MaxFrames frames are looked at. A damaged image
// gives nothing.
class CQtIconDecoder : public IIconDecoder {
public:
    // Lowers Qt's allocation limit of image readers to 16 MiB for the process (when higher).
    CQtIconDecoder();
    std::optional<SIconImages> Decode(const QByteArray& bytes) const override;

    // The image scaled into a square of `side` pixels (kept in proportion, centred on
    // transparency) as PNG bytes.
    static QByteArray ScaledPng(const QImage& image, int side);
};
