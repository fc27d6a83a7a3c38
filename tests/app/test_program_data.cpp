#include "app/ProgramData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void Touch(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ProgramData, SharedFolderIsShareTesselBesideTheProgramFolder) {
    EXPECT_EQ(ProgramData::SharedFolder(u"/usr/bin"_s), u"/usr/share/tessel"_s);
    EXPECT_EQ(ProgramData::SharedFolder(u"/opt/x/bin/"_s), u"/opt/x/share/tessel"_s);
}

// An installed tree (prefix/bin, prefix/share/tessel) and a build or portable folder (the file
// beside the program) are both found; the program's own folder comes first.
TEST(ProgramData, FindsTheFileBesideTheProgramFirstThenInTheSharedFolder) {
    struct Case {
        const char* name;
        bool beside;       // prefix/bin/stock.dat is a file
        bool besideFolder; // prefix/bin/stock.dat is a folder
        bool shared;       // prefix/share/tessel/stock.dat is a file
        const char* found; // relative to the prefix
    };
    const Case cases[] = {
        {"beside only", true, false, false, "bin/stock.dat"},
        {"shared only", false, false, true, "share/tessel/stock.dat"},
        {"both: beside wins", true, false, true, "bin/stock.dat"},
        {"a folder of that name is no file", false, true, true, "share/tessel/stock.dat"},
        {"neither: the absent file beside", false, false, false, "bin/stock.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir prefix;
        ASSERT_TRUE(prefix.isValid());
        const QString bin = prefix.path() + u"/bin"_s;
        QDir().mkpath(bin);
        if (c.beside)
            Touch(bin + u"/stock.dat"_s, "beside");
        if (c.besideFolder)
            QDir().mkpath(bin + u"/stock.dat"_s);
        if (c.shared)
            Touch(prefix.path() + u"/share/tessel/stock.dat"_s, "shared");
        EXPECT_EQ(ProgramData::FindFile(bin, u"stock.dat"_s),
                  prefix.path() + u'/' + QString::fromLatin1(c.found));
    }
}
