// Draws the splash picture of tesselbox: the program icon with the program's name and what it
// is, on white, 400 x 200 pixels, written as a BMP (the file tss.dat beside the programs).
//
//   make_splash <icon.svg> <out.bmp> [version]

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstdio>

namespace {

// Builds the splash picture without a display. main switches to the offscreen Qt platform when
// none is set, reads the icon already scaled to IconSide pixels square, and passes it with an
// optional version to Draw; it then saves the result as a BMP. Draw lays everything out from fixed
// constants: the icon on the left, the name, description and version stacked to its right, and a
// two-colour band along the bottom. Exit status 2 means too few arguments, and 1 means a read or
// write failure.
constexpr int Width = 400;
constexpr int Height = 200;
constexpr int IconSide = 104;
const QColor Blue(0x2f, 0x6f, 0x9f);
const QColor Gold(0xf4, 0xc5, 0x42);
const QColor Grey(0x5a, 0x66, 0x70);

QFont Font(int pixelSize, int weight) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QImage Draw(const QImage& icon, const QString& version) {
    QImage picture(Width, Height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // The 12 rows of the bottom band are left out before centring: (200 - 12 - 104) / 2 = 42, so
    // the icon covers rows 42 to 145.
    const int iconTop = (Height - 12 - IconSide) / 2;
    p.drawImage(QRect(36, iconTop, IconSide, IconSide), icon);

    // The text starts 24 pixels right of the icon, at 36 + 104 + 24 = 164, and each text box is
    // 400 - 164 - 16 = 220 pixels wide.
    const int textLeft = 36 + IconSide + 24;
    p.setPen(Blue);
    p.setFont(Font(46, QFont::Bold));
    // The three text rows follow one another: 4 + 56 = 60, 60 + 26 = 86 and 86 + 18 = 104. The
    // version line therefore ends level with the bottom of the icon.
    p.drawText(QRect(textLeft, iconTop + 4, Width - textLeft - 16, 56),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tessel"));
    p.setPen(Grey);
    p.setFont(Font(19, QFont::Normal));
    p.drawText(QRect(textLeft, iconTop + 60, Width - textLeft - 16, 26),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Bookmark manager"));
    if (!version.isEmpty()) {
        p.setFont(Font(12, QFont::Normal));
        p.drawText(QRect(textLeft, iconTop + 86, Width - textLeft - 16, 18),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Version %1").arg(version));
    }

    // A band along the bottom edge in the colours of the icon.
    p.fillRect(QRect(0, Height - 12, Width, 8), Blue);
    // Blue fills rows 188 to 195 and gold fills the last rows, 196 to 199.
    p.fillRect(QRect(0, Height - 4, Width, 4), Gold);
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    // Runs during the build, with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: make_splash <icon.svg> <out.bmp> [version]\n");
        return 2;
    }
    QImageReader reader(args[1]);
    // Setting the size before read makes the reader deliver a 104 x 104 image, which is the size
    // Draw places it at.
    reader.setScaledSize(QSize(IconSide, IconSide));
    const QImage icon = reader.read();
    if (icon.isNull()) {
        std::fprintf(stderr, "make_splash: cannot read %s: %s\n", qPrintable(args[1]),
                     qPrintable(reader.errorString()));
        return 1;
    }
    // value(3) gives an empty string when no version argument is given, and Draw then leaves out
    // the version line.
    const QImage picture = Draw(icon, args.value(3));
    if (!picture.save(args[2], "BMP")) {
        std::fprintf(stderr, "make_splash: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
