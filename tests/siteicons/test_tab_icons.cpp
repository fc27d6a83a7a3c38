// The icons of browser tabs that tesselbridge hands to tesselbox with the add-on's pages.

#include "IconTestImages.h"
#include "iconimage/QtIconDecoder.h"
#include "siteicons/SiteIconCache.h"
#include "siteicons/TabIcons.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Builds the object the reader parses: an `icons` array of url/data pairs. Data is any JSON value,
// so tests can pass numbers as well as text.
QByteArray ListOf(const QList<QPair<QString, QJsonValue>>& entries) {
    QJsonArray icons;
    for (const auto& [url, data] : entries) {
        QJsonObject entry;
        entry.insert(QStringLiteral("url"), url);
        entry.insert(QStringLiteral("data"), data);
        icons.append(entry);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("icons"), icons}}).toJson();
}

// Base64 text without line breaks, wrapped as a JSON string.
QJsonValue Base64(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

TEST(TabIcons, ReadsTheEntriesThatCarryAnIconWithinTheBound) {
    const QByteArray png = IconTestImages::Png(16);
    const QByteArray list = ListOf({
        {QStringLiteral("https://a.example/"), Base64(png)},
        {QStringLiteral(""), Base64(png)},                                     // no page
        {QStringLiteral("https://b.example/"), QStringLiteral("not base64!")}, // bad base64
        {QStringLiteral("https://c.example/"), QJsonValue(5)},                 // not a text
        {QStringLiteral("https://d.example/"), QStringLiteral("")},            // empty
        {QStringLiteral("https://e.example/"),
         Base64(QByteArray(TabIcons::MaxIconBytes + 1, 'x'))}, // over the bound
        {QStringLiteral("https://f.example/"), Base64(QByteArray(TabIcons::MaxIconBytes, 'x'))},
    });
    // Only the first and last entries survive. An entry needs a non-empty url and data that is a
    // string, is valid base64 and decodes to between 1 and `MaxIconBytes` bytes. Exactly
    // `MaxIconBytes` is accepted and one more is refused, and the entries keep their input order.
    const std::vector<TabIcons::STabIcon> icons = TabIcons::Read(list);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].Url, QStringLiteral("https://a.example/"));
    EXPECT_EQ(icons[0].Bytes, png);
    EXPECT_EQ(icons[1].Url, QStringLiteral("https://f.example/"));
    // Bytes that are not JSON, a top-level array, an `icons` value that is not an array, and empty
    // input all give an empty list rather than an error.
    for (const QByteArray& garbage :
         {QByteArray("not json"), QByteArray("[]"), QByteArray(R"({"icons":5})"), QByteArray()})
        EXPECT_TRUE(TabIcons::Read(garbage).empty()) << garbage.toStdString();
}

TEST(TabIcons, ReadsTheDescriptorOnlyWhenItIsARegularFile) {
    const QByteArray list = ListOf({{QStringLiteral("https://a.example/"), Base64("x")}});
    // `memfd_create` gives an anonymous in-memory regular file, which passes the regular-file
    // check.
    const int file = memfd_create("tab-icons-test", MFD_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, list.constData(), size_t(list.size())), list.size());
    // The write left the offset at the end. Rewinding lets the read see what was written.
    lseek(file, 0, SEEK_SET);
    EXPECT_EQ(TabIcons::ReadDescriptor(file), list);
    close(file);
    // A pipe without a writer that would never end is not read.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The write end is still open, so a read would wait forever. The call must return empty
    // without blocking.
    EXPECT_TRUE(TabIcons::ReadDescriptor(pipeFds[0]).isEmpty());
    close(pipeFds[0]);
    close(pipeFds[1]);
    // A negative descriptor and one that is not open also give empty bytes.
    EXPECT_TRUE(TabIcons::ReadDescriptor(-1).isEmpty());
    EXPECT_TRUE(TabIcons::ReadDescriptor(9999).isEmpty());
}

// Each page's icon is decoded and kept as the browser's; a damaged or hostile icon gives no entry
// (the page shows the globe) and does not keep the others from being stored.
TEST(TabIcons, StoresTheDecodedIconsAsTheBrowsersAndLeavesOutTheHostileOnes) {
    QTemporaryDir dir;
    CSiteIconCache cache;
    ASSERT_TRUE(cache.Open(dir.filePath(QStringLiteral("site-icons.sqlite"))));
    // Keeping the first half of a valid PNG gives data that starts correctly but cannot be decoded
    // in full.
    QByteArray truncated = IconTestImages::Png(32, Qt::blue);
    truncated.truncate(truncated.size() / 2);
    // A PNG signature and a header chunk followed by zeros, with no image data.
    QByteArray huge("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x01\x86\xa0\x00\x01\x86\xa0", 24);
    huge += QByteArray(40, '\0');
    const QByteArray list = ListOf({
        {QStringLiteral("https://red.example/page#top"), Base64(IconTestImages::Png(48, Qt::red))},
        {QStringLiteral("https://truncated.example/"), Base64(truncated)},
        {QStringLiteral("https://huge.example/"), Base64(huge)},
        {QStringLiteral("https://svg.example/"),
         Base64("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"/>")},
        {QStringLiteral("https://html.example/"), Base64("<!DOCTYPE html><title>404</title>")},
        {QStringLiteral("https://green.example/"), Base64(IconTestImages::Png(16, Qt::green))},
    });
    const CQtIconDecoder decoder;
    // `Store` decodes each entry with the decoder and returns how many it stored: here red and
    // green. The four bad entries do not stop the later green one.
    EXPECT_EQ(TabIcons::Store(cache, decoder, TabIcons::Read(list)), 2);
    EXPECT_EQ(cache.Count(), 2);
    // Looked up without its `#top` fragment, the red page's entry is still found.
    const auto red = cache.Lookup(QStringLiteral("https://red.example/page"));
    ASSERT_TRUE(red);
    // `BySite` is false: the icon belongs to this page, unlike the job's icons, which answer for
    // every page of a site.
    EXPECT_FALSE(red->BySite);
    EXPECT_EQ(red->Source, ESiteIconSource::Browser);
    // The 48-pixel source yields both a 16-pixel and a 32-pixel rendition, each still red at its
    // centre.
    const QImage red16 = QImage::fromData(red->Images.Png16, "png");
    const QImage red32 = QImage::fromData(red->Images.Png32, "png");
    ASSERT_EQ(red16.size(), QSize(16, 16));
    ASSERT_EQ(red32.size(), QSize(32, 32));
    EXPECT_EQ(red16.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(red32.pixelColor(16, 16), QColor(Qt::red));
    const auto green = cache.Lookup(QStringLiteral("https://green.example/"));
    ASSERT_TRUE(green);
    EXPECT_EQ(QImage::fromData(green->Images.Png16, "png").pixelColor(8, 8), QColor(Qt::green));
    // None of the damaged, SVG or HTML entries leaves a row, which agrees with `Count() == 2`.
    for (const char* page : {"https://truncated.example/", "https://huge.example/",
                             "https://svg.example/", "https://html.example/"})
        EXPECT_FALSE(cache.Lookup(QString::fromLatin1(page))) << page;
}

} // namespace
