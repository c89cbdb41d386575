// Where the address book's files live: beside a portable program, else in the per-user data
// folder that the first start of an installed copy makes.
#include "core/FileOps.h"
#include "platform/DataLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace
{

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int modeOf(const QString& path)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class TstDataLocation : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    QString prefix; // an installation: prefix/bin/pipora, prefix/share/pipora/
    QString dataHome;

private slots:
    void init()
    {
        prefix = root.filePath(QStringLiteral("usr"));
        dataHome = root.filePath(QStringLiteral("home/.local/share"));
        QDir(root.path()).removeRecursively();
        QDir().mkpath(prefix + QStringLiteral("/bin"));
        writeFile(prefix + QStringLiteral("/share/pipora/Memora.mdb"), "empty database");
        writeFile(prefix + QStringLiteral("/share/pipora/Misc26.ico"), "icon");
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
    }
    void cleanup() { qunsetenv("XDG_DATA_HOME"); }

    // A database or a backup beside the program keeps the data there, as it always was.
    void portableBesideTheProgram_data()
    {
        QTest::addColumn<QString>("besideIt");
        QTest::addColumn<bool>("portable");
        QTest::newRow("the database") << u"Memora.mdb"_qs << true;
        QTest::newRow("only the backup") << u"Memora.bak"_qs << true;
        QTest::newRow("only the export") << u"Memora.csv"_qs << false;
        QTest::newRow("nothing") << QString() << false;
    }
    void portableBesideTheProgram()
    {
        QFETCH(QString, besideIt);
        QFETCH(bool, portable);
        const QString bin = prefix + QStringLiteral("/bin");
        if (!besideIt.isEmpty())
            writeFile(QDir(bin).filePath(besideIt), "data");
        const DataLocation::Places places = DataLocation::resolve(bin);
        QCOMPARE(places.portable, portable);
        QCOMPARE(places.dataDir, portable ? bin : dataHome + QStringLiteral("/pipora"));
        QCOMPARE(places.resourceDir, prefix + QStringLiteral("/share/pipora"));
        QCOMPARE(DataLocation::prepare(places), QString());
        // A portable copy makes no data folder; an installed one makes it on its first start.
        QCOMPARE(QFileInfo::exists(dataHome + QStringLiteral("/pipora")), !portable);
    }

    // The first start makes the folder for its owner alone with the shipped empty database;
    // a later start leaves the folder as it is, even without a database in it: a missing
    // database is then reported, never silently made anew.
    void firstStartMakesTheDataFolder()
    {
        const QString bin = prefix + QStringLiteral("/bin");
        const DataLocation::Places places = DataLocation::resolve(bin);
        QCOMPARE(DataLocation::prepare(places), QString());
        const QString folder = dataHome + QStringLiteral("/pipora");
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(readFile(folder + QStringLiteral("/Memora.mdb")), QByteArray("empty database"));
        QCOMPARE(modeOf(folder + QStringLiteral("/Memora.mdb")), 0600);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{u"Memora.mdb"_qs});

        writeFile(folder + QStringLiteral("/Memora.mdb"), "the user's book");
        QCOMPARE(DataLocation::prepare(places), QString());
        QCOMPARE(readFile(folder + QStringLiteral("/Memora.mdb")), QByteArray("the user's book"));
        QFile::remove(folder + QStringLiteral("/Memora.mdb"));
        QCOMPARE(DataLocation::prepare(places), QString());
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Memora.mdb")));
    }

    // Without the shipped database, or without a folder it may make, nothing is made and the
    // user is told why.
    void firstStartThatCannotBeDone()
    {
        const QString bin = prefix + QStringLiteral("/bin");
        QFile::remove(prefix + QStringLiteral("/share/pipora/Memora.mdb"));
        const DataLocation::Places places = DataLocation::resolve(bin);
        QCOMPARE(
            DataLocation::prepare(places),
            u"空のデータベース「"_qs + prefix +
                u"/share/pipora/Memora.mdb」がありません。プログラムを入れ直してください。"_qs);
        QVERIFY(!QFileInfo::exists(dataHome + QStringLiteral("/pipora")));

        writeFile(prefix + QStringLiteral("/share/pipora/Memora.mdb"), "empty database");
        // The data home is a file: no folder can be made below it.
        QDir().mkpath(QFileInfo(dataHome).path());
        writeFile(dataHome, "not a folder");
        QCOMPARE(DataLocation::prepare(DataLocation::resolve(bin)),
                 u"データのフォルダ「"_qs + dataHome + u"/pipora」を作れませんでした。"_qs);
    }

    // $XDG_DATA_HOME unset or relative means ~/.local/share, as the desktop's rule says.
    void userDataDirFollowsTheDesktopsRule()
    {
        QCOMPARE(DataLocation::userDataDir(), dataHome + QStringLiteral("/pipora"));
        qputenv("XDG_DATA_HOME", "relative/path");
        QCOMPARE(DataLocation::userDataDir(),
                 QDir::homePath() + QStringLiteral("/.local/share/pipora"));
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(DataLocation::userDataDir(),
                 QDir::homePath() + QStringLiteral("/.local/share/pipora"));
    }

    // The icon files beside the program win over the installed ones.
    void programFilesBesideOrInstalled()
    {
        const QString bin = prefix + QStringLiteral("/bin");
        const QString share = prefix + QStringLiteral("/share/pipora");
        QCOMPARE(DataLocation::programFile(bin, share, u"Misc26.ico"_qs),
                 share + QStringLiteral("/Misc26.ico"));
        writeFile(bin + QStringLiteral("/Misc26.ico"), "icon beside");
        QCOMPARE(DataLocation::programFile(bin, share, u"Misc26.ico"_qs),
                 bin + QStringLiteral("/Misc26.ico"));
        QCOMPARE(DataLocation::programFile(bin, share, u"Misc27.ico"_qs),
                 bin + QStringLiteral("/Misc27.ico"));
    }
};

QTEST_MAIN(TstDataLocation)
#include "tst_datalocation.moc"
