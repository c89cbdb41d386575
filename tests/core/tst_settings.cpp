/*
 * Checks that the startup settings are read into a fresh AppState with fallbacks for missing or
 * unusable values, and that the save routines write their keys back. Each test builds its own
 * AppFixture, fills keys through it or copies in a fixture file, then calls readStartupSettings or
 * one of the Save routines. What was written is checked either through the fixture's setting
 * lookup or through plainIni. plainIni reads the file as bare text, so the layout on disk is
 * checked without going through the program's own reader.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTest>

namespace
{

// An INI file read as plain text, without the program's reader: section → key → value.
QMap<QString, QMap<QString, QString>> plainIni(const QString& path)
{
    QMap<QString, QMap<QString, QString>> sections;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return sections;
    // Keys that come before any header land under the empty section name.
    QString section;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // The header must fill the whole line, so "[Startup] " with a trailing space is not taken
        // as a header.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            // Touching the entry records a section even if it has no keys, so the section still
            // shows in keys().
            sections[section];
        } else if (const qsizetype eq = line.indexOf(u'='); eq > 0) {
            // An empty value, as in "MailAdd=", is kept as an empty string rather than dropped.
            // Spaces are not trimmed from keys or values.
            sections[section].insert(line.left(eq), line.mid(eq + 1));
        }
    }
    return sections;
}

} // namespace

class TstSettings : public QObject
{
    Q_OBJECT

private slots:
    void emptyStoreGivesDefaults()
    {
        AppFixture f;
        AppState s;
        readStartupSettings(f.settings, s);
        QCOMPARE(s.SexFilter, qint16(1));
        QCOMPARE(s.StartTop, qint16(0));
        QCOMPARE(s.StartLeft, qint16(0));
        QCOMPARE(s.SecurityLocked, qint16(0));
        // The lock switch is kept as text, and "0" stands in when the key is absent.
        QCOMPARE(s.SeqText, QStringLiteral("0"));
        QVERIFY(s.Password.isEmpty());
        QVERIFY(s.MailFPath.isEmpty() && s.MailFName.isEmpty() && s.MailAdd.isEmpty());
        QVERIFY(s.WWWFPath.isEmpty() && s.WWWFName.isEmpty());
        // Reading creates nothing.
        QVERIFY(!f.setting(QStringLiteral("Startup"), QStringLiteral("Sex")));
    }

    void numbersReadAsSixteenBit_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("top");
        QTest::addColumn<qint16>("sexFilter");
        QTest::addColumn<qint16>("startTop");
        // Sex falls back to 1 unless it parses to 1, 2 or 3. Top and Left fall back to 0 unless
        // they parse into a qint16. Both limits, -32768 and 32767, are kept as they are.
        QTest::newRow("women, negative top") << "2"
                                             << "-1500" << qint16(2) << qint16(-1500);
        QTest::newRow("everybody, limits") << "3"
                                           << "32767" << qint16(3) << qint16(32767);
        QTest::newRow("sex outside 1..3") << "4"
                                          << "-32768" << qint16(1) << qint16(-32768);
        QTest::newRow("sex zero") << "0"
                                  << "0" << qint16(1) << qint16(0);
        QTest::newRow("not numbers") << "men"
                                     << "top" << qint16(1) << qint16(0);
        // Here 65537 fails as a sex, and 40000 is past 32767, so both fall back.
        QTest::newRow("beyond 16 bits") << "65537"
                                        << "40000" << qint16(1) << qint16(0);
        // A single space is not read as zero. It takes the fallback, the same as any text that is
        // not a number.
        QTest::newRow("blank text") << ""
                                    << " " << qint16(1) << qint16(0);
    }
    void numbersReadAsSixteenBit()
    {
        QFETCH(QString, sex);
        QFETCH(QString, top);
        AppFixture f;
        f.setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), sex);
        f.setSetting(QStringLiteral("Startup"), QStringLiteral("Top"), top);
        // Left gets the same text as Top, so the one startTop column checks both fields.
        f.setSetting(QStringLiteral("Startup"), QStringLiteral("Left"), top);
        AppState s;
        readStartupSettings(f.settings, s);
        QTEST(s.SexFilter, "sexFilter");
        QTEST(s.StartTop, "startTop");
        QTEST(s.StartLeft, "startTop");
    }

    void lockStateFromSwitch_data()
    {
        QTest::addColumn<QString>("seq");
        QTest::addColumn<qint16>("locked");
        QTest::newRow("on") << "-1" << qint16(-1);
        QTest::newRow("off") << "0" << qint16(0);
        // A number is kept as it is and not turned into -1. Only -1 and the word True give the
        // locked value -1.
        QTest::newRow("one reads true but is not -1") << "1" << qint16(1);
        QTest::newRow("the word for true") << "True" << qint16(-1);
        QTest::newRow("the word for false") << "False" << qint16(0);
        // Text that is neither a number nor the word True or False gives 0.
        QTest::newRow("garbage") << "yes please" << qint16(0);
        QTest::newRow("empty") << "" << qint16(0);
    }
    void lockStateFromSwitch()
    {
        QFETCH(QString, seq);
        AppFixture f;
        f.setSetting(QStringLiteral("Security"), QStringLiteral("Seq"), seq);
        AppState s;
        readStartupSettings(f.settings, s);
        // The raw text is kept next to the derived lock state, even when that text is garbage.
        QCOMPARE(s.SeqText, seq);
        QTEST(s.SecurityLocked, "locked");
    }

    void textsKeptAsStored()
    {
        AppFixture f;
        const QString folder = QStringLiteral("/opt/メール ソフト");
        f.setSetting(QStringLiteral("Startup"), QStringLiteral("MailFPath"), folder);
        f.setSetting(QStringLiteral("Startup"), QStringLiteral("MailAdd"),
                     QStringLiteral(" mailto: "));
        // Spaces, ';', '=' and a backslash must come back as they were stored.
        f.setSetting(QStringLiteral("Security"), QStringLiteral("Pass"),
                     QStringLiteral("秘密 ;=\\"));
        AppState s;
        readStartupSettings(f.settings, s);
        QCOMPARE(s.MailFPath, folder);
        QCOMPARE(s.MailAdd, QStringLiteral(" mailto: "));
        QCOMPARE(s.Password, QStringLiteral("秘密 ;=\\"));
    }

    // A settings file as earlier versions of the program left it is read as it stands; what
    // the program writes goes into the same two sections, in the same plain layout, and keeps
    // what it does not write.
    void earlierSettingsFileReadAndWrittenAlike()
    {
        AppFixture f;
        const QString fixture = QFINDTESTDATA("fixtures/settings/PP.ini");
        QVERIFY(!fixture.isEmpty());
        // The fixture may already have made the file, and QFile::copy does not overwrite an
        // existing file.
        QFile::remove(SettingsStore::filePath());
        QVERIFY(QDir().mkpath(QFileInfo(SettingsStore::filePath()).absolutePath()));
        QVERIFY(QFile::copy(fixture, SettingsStore::filePath()));
        // Gives the copy owner read and write, so the saves below can rewrite it.
        QVERIFY(
            QFile::setPermissions(SettingsStore::filePath(), QFile::ReadOwner | QFile::WriteOwner));
        AppState s;
        readStartupSettings(f.settings, s);
        QCOMPARE(s.SexFilter, qint16(2));
        QCOMPARE(s.StartTop, qint16(-120));
        QCOMPARE(s.StartLeft, qint16(4500));
        QCOMPARE(s.SecurityLocked, qint16(-1));
        QCOMPARE(s.Password, QStringLiteral("ひみつ"));
        QCOMPARE(s.MailFPath, QStringLiteral("/opt/メール ソフト"));
        QCOMPARE(s.MailFName, QStringLiteral("mutt"));
        QCOMPARE(s.MailAdd, QStringLiteral("mailto:"));
        QCOMPARE(s.WWWFPath, QStringLiteral("/usr/bin"));
        QCOMPARE(s.WWWFName, QStringLiteral("firefox"));

        // The first argument goes to Top and the second to Left: 300 and -45 here.
        f.settings.SaveWindowPosition(300, -45);
        f.settings.SaveSexFilter(3);
        // The whole file is compared, so these saves must add no key or section. Keys they do not
        // touch, such as Pass and the mail and browser entries, must survive.
        const QMap<QString, QMap<QString, QString>> expected = {
            {QStringLiteral("Security"),
             {{QStringLiteral("Pass"), QStringLiteral("ひみつ")},
              {QStringLiteral("Seq"), QStringLiteral("-1")}}},
            {QStringLiteral("Startup"),
             {{QStringLiteral("Left"), QStringLiteral("-45")},
              {QStringLiteral("MailAdd"), QStringLiteral("mailto:")},
              {QStringLiteral("MailFName"), QStringLiteral("mutt")},
              {QStringLiteral("MailFPath"), QStringLiteral("/opt/メール ソフト")},
              {QStringLiteral("Sex"), QStringLiteral("3")},
              {QStringLiteral("Top"), QStringLiteral("300")},
              {QStringLiteral("WWWFName"), QStringLiteral("firefox")},
              {QStringLiteral("WWWFPath"), QStringLiteral("/usr/bin")}}},
        };
        QCOMPARE(plainIni(SettingsStore::filePath()), expected);

        // Seq 0 turns the lock off, and an empty mailPrefix must still be written as the key with
        // an empty value.
        QVERIFY(f.settings.SavePreferences({.securityOnOff = 0,
                                            .password = QStringLiteral("ひみつ"),
                                            .mailFolder = QStringLiteral("/usr/bin"),
                                            .mailFile = QStringLiteral("mutt"),
                                            .mailPrefix = QString(),
                                            .browserFolder = QStringLiteral("/usr/bin"),
                                            .browserFile = QStringLiteral("firefox")}));
        const auto written = plainIni(SettingsStore::filePath());
        // QMap keeps its keys sorted, so this also checks that no third section appeared.
        QCOMPARE(written.keys(),
                 (QStringList{QStringLiteral("Security"), QStringLiteral("Startup")}));
        QCOMPARE(written[QStringLiteral("Security")][QStringLiteral("Seq")], QStringLiteral("0"));
        QCOMPARE(written[QStringLiteral("Startup")][QStringLiteral("MailFPath")],
                 QStringLiteral("/usr/bin"));
        QCOMPARE(written[QStringLiteral("Startup")][QStringLiteral("MailAdd")], QStringLiteral(""));
        // Saving the preferences leaves the window position as it was.
        QCOMPARE(written[QStringLiteral("Startup")][QStringLiteral("Top")], QStringLiteral("300"));
    }

    void saveRoutinesWriteTheirKeys()
    {
        AppFixture f;
        f.settings.SaveWindowPosition(-120, 4500);
        f.settings.SaveSexFilter(3);
        QVERIFY(f.settings.SavePreferences({.securityOnOff = -1,
                                            .password = QStringLiteral("pw"),
                                            .mailFolder = QStringLiteral("/usr/bin"),
                                            .mailFile = QStringLiteral("mutt"),
                                            .mailPrefix = QStringLiteral("mailto:"),
                                            .browserFolder = QStringLiteral("/usr/bin"),
                                            .browserFile = QStringLiteral("firefox")}));
        // Each save routine is expected to write its values as plain decimal text under these
        // sections.
        const QList<std::tuple<QString, QString, QString>> expected = {
            {QStringLiteral("Startup"), QStringLiteral("Top"), QStringLiteral("-120")},
            {QStringLiteral("Startup"), QStringLiteral("Left"), QStringLiteral("4500")},
            {QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("3")},
            {QStringLiteral("Security"), QStringLiteral("Seq"), QStringLiteral("-1")},
            {QStringLiteral("Security"), QStringLiteral("Pass"), QStringLiteral("pw")},
            {QStringLiteral("Startup"), QStringLiteral("MailFPath"), QStringLiteral("/usr/bin")},
            {QStringLiteral("Startup"), QStringLiteral("MailFName"), QStringLiteral("mutt")},
            {QStringLiteral("Startup"), QStringLiteral("MailAdd"), QStringLiteral("mailto:")},
            {QStringLiteral("Startup"), QStringLiteral("WWWFPath"), QStringLiteral("/usr/bin")},
            {QStringLiteral("Startup"), QStringLiteral("WWWFName"), QStringLiteral("firefox")},
        };
        // Every expected key is checked on its own, so one that is missing shows up as an empty
        // optional.
        for (const auto& [section, key, value] : expected)
            QCOMPARE(f.setting(section, key), std::optional<QString>(value));
        // The store is an INI file under the application name PP.
        QVERIFY(SettingsStore::filePath().endsWith(QStringLiteral("/PP.ini")));
        QVERIFY(QFile::exists(SettingsStore::filePath()));
    }
};

// QTEST_MAIN makes the application object and runs every private slot in turn.
QTEST_MAIN(TstSettings)
#include "tst_settings.moc"
