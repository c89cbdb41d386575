/*
 * Checks NameReadings: the kana readings suggested for names in kanji, and katakana turned into
 * hiragana. One set of Dictionaries with default paths is loaded once and shared by the tests that
 * need MeCab and ENAMDICT. The ranking tests instead build their own Dictionaries, which read only
 * a small EUC-JP ENAMDICT file written into the temporary folder. Every set of Dictionaries must
 * finish loading before its results mean anything.
 */
#include "core/NameReadings.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using NameReadings::Dictionaries;
using NameReadings::Paths;

class TstNameReadings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsNamesWithTheSystemDictionaries_data();
    void readsNamesWithTheSystemDictionaries();
    void suggestsNothingForNamesWithoutKanji_data();
    void suggestsNothingForNamesWithoutKanji();
    void ranksEnamdictReadings_data();
    void ranksEnamdictReadings();
    void missingDictionariesSuggestNothing();
    void nothingBeforeTheLoadEnds();
    void katakanaBecomesHiragana_data();
    void katakanaBecomesHiragana();

private:
    static void waitForLoad(Dictionaries& dictionaries);

    Dictionaries system;
    QTemporaryDir dir;
};

// Loading runs apart from the caller. The loop keeps waiting in steps of 1000 until
// waitUntilLoaded returns true, with no upper bound.
void TstNameReadings::waitForLoad(Dictionaries& dictionaries)
{
    dictionaries.startLoading();
    while (!dictionaries.waitUntilLoaded(1000)) {
    }
}

void TstNameReadings::initTestCase()
{
    QVERIFY(dir.isValid());
    // The test case fails at once if either system dictionary could not be loaded.
    waitForLoad(system);
    QVERIFY2(system.hasMecab() && system.hasEnamdict(),
             "needs mecab-naist-jdic and enamdict (scripts/setup-deps)");
}

void TstNameReadings::readsNamesWithTheSystemDictionaries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("among");

    QTest::newRow("family and given name") << u"佐藤花子"_qs << u"さとう はなこ"_qs << QString();
    QTest::newRow("typed with a blank") << u"山田 太郎"_qs << u"やまだ たろう"_qs << QString();
    QTest::newRow("typed with an ideographic blank")
        << u"山田\u3000太郎"_qs << u"やまだ たろう"_qs << QString();
    // The blank says where the family name ends, against MeCab's own cut.
    QTest::newRow("blank against MeCab's cut")
        << u"佐 藤花子"_qs << u"さ ふじはなこ"_qs << QString();
    QTest::newRow("iteration mark") << u"佐々木健太"_qs << u"ささき けんた"_qs << QString();
    // MeCab reads the given name たかしいちろう, which ENAMDICT does not have: it goes last.
    QTest::newRow("MeCab misreads")
        << u"岡部敬一郎"_qs << u"おかべ けいいちろう"_qs << u"おかべ たかしいちろう"_qs;
}

void TstNameReadings::readsNamesWithTheSystemDictionaries()
{
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, among);
    // Asks for at most five readings. The first must match exactly, and the optional one only has
    // to be among them.
    const QStringList readings = system.candidates(name, 5);
    QCOMPARE(readings.value(0), first);
    if (!among.isEmpty())
        QVERIFY2(readings.contains(among), qPrintable(readings.join(u", ")));
}

void TstNameReadings::suggestsNothingForNamesWithoutKanji_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Latin") << u"Tom"_qs;
    QTest::newRow("hiragana") << u"さとう はなこ"_qs;
    QTest::newRow("katakana") << u"サトウ"_qs;
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << u" \u3000 "_qs;
}

void TstNameReadings::suggestsNothingForNamesWithoutKanji()
{
    QFETCH(QString, name);
    QCOMPARE(system.candidates(name), QStringList());
    QCOMPARE(system.mecabReading(name), QString());
}

void TstNameReadings::ranksEnamdictReadings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    // The file's entries for the family name carry (p,s) and (s), and the (p,s) reading comes
    // first. Each family reading is paired with every given reading, and the family reading is the
    // outer loop.
    QTest::newRow("family (place name first) x given")
        << u"佐藤花子"_qs
        << QStringList{u"さとう はなこ"_qs, u"さとう かこ"_qs, u"さいとう はなこ"_qs,
                       u"さいとう かこ"_qs};
    // The whole-name entry (h) and the entry tagged only (p) give no reading.
    QTest::newRow("a whole person's name and a place are no family names")
        << u"山田花子"_qs << QStringList();
    QTest::newRow("one name alone") << u"佐藤"_qs << QStringList{u"さとう"_qs, u"さいとう"_qs};
    // A given name already in kana is kept as typed.
    QTest::newRow("given name in kana")
        << u"佐藤 はな"_qs << QStringList{u"さとう はな"_qs, u"さいとう はな"_qs};
    // The (u) entry is used as a given name, and its katakana reading comes out in hiragana.
    QTest::newRow("katakana reading, unclassified name")
        << u"佐藤直美"_qs << QStringList{u"さとう なおみ"_qs, u"さいとう なおみ"_qs};
    QTest::newRow("iteration mark")
        << u"佐々木花子"_qs << QStringList{u"ささき はなこ"_qs, u"ささき かこ"_qs};
    // The blank puts the cut after 佐, which the file has only as (p), so nothing is suggested.
    QTest::newRow("blank fixes the split") << u"佐 藤花子"_qs << QStringList();
    QTest::newRow("limit") << u"佐藤花子"_qs << QStringList{u"さとう はなこ"_qs};
}

void TstNameReadings::ranksEnamdictReadings()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    const QString path = dir.filePath(u"enamdict"_qs);
    // The file is written once, on the first data row; later rows find it in the shared temporary
    // folder.
    if (!QFile::exists(path)) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QStringEncoder eucJp("EUC-JP");
        QVERIFY(eucJp.isValid());
        file.write(eucJp.encode(u"　？？？ /ENAMDICT/\n"
                                u"佐藤 [さいとう] /(s) Saitou/\n"
                                u"佐藤 [さとう] /(p,s) Satou/\n"
                                u"佐 [さ] /(p) Sa/\n"
                                u"佐々木 [ささき] /(p,s) Sasaki/\n"
                                u"山田 [やまだ] /(p) Yamada/\n"
                                u"山田花子 [やまだはなこ] /(h) Yamada Hanako (1975-)/\n"
                                u"花子 [はなこ] /(f) Hanako/\n"
                                u"花子 [かこ] /(f) Kako/\n"
                                u"直美 [ナオミ] /(u) Naomi/\n"
                                u"藤花子 [ふじかこ] /(f) Fujikako/\n"));
    }
    // The MeCab path does not exist, so every reading in this test comes from ENAMDICT alone.
    Dictionaries dictionaries(Paths{u"/nonexistent/mecab"_qs, path});
    waitForLoad(dictionaries);
    QVERIFY(!dictionaries.hasMecab());
    QVERIFY(dictionaries.hasEnamdict());
    // Only the row tagged "limit" asks for one reading. The others ask for up to eight, more than
    // any row expects.
    const int limit = QByteArrayView(QTest::currentDataTag()) == "limit" ? 1 : 8;
    QCOMPARE(dictionaries.candidates(name, limit), expected);
}

void TstNameReadings::missingDictionariesSuggestNothing()
{
    // With neither dictionary present, the loading still ends, and every request gives empty
    // results.
    Dictionaries dictionaries(Paths{dir.filePath(u"no-mecab"_qs), dir.filePath(u"no-enamdict"_qs)});
    waitForLoad(dictionaries);
    QVERIFY(dictionaries.isLoaded());
    QVERIFY(!dictionaries.hasMecab());
    QVERIFY(!dictionaries.hasEnamdict());
    QCOMPARE(dictionaries.candidates(u"佐藤花子"_qs), QStringList());
    QCOMPARE(dictionaries.mecabReading(u"佐藤花子"_qs), QString());
}

void TstNameReadings::nothingBeforeTheLoadEnds()
{
    // Default paths, as the shared set uses. Until loading ends, candidates gives an empty list.
    Dictionaries dictionaries;
    QVERIFY(!dictionaries.isLoaded());
    QCOMPARE(dictionaries.candidates(u"佐藤花子"_qs), QStringList());
    waitForLoad(dictionaries);
    QCOMPARE(dictionaries.candidates(u"佐藤花子"_qs).value(0), u"さとう はなこ"_qs);
}

void TstNameReadings::katakanaBecomesHiragana_data()
{
    QTest::addColumn<QString>("katakana");
    QTest::addColumn<QString>("hiragana");
    QTest::newRow("plain") << u"サトウ ハナコ"_qs << u"さとう はなこ"_qs;
    // The first and last characters of the block that is turned into hiragana.
    QTest::newRow("edges of the block") << u"ァヴヵヶ"_qs << u"ぁゔゕゖ"_qs;
    QTest::newRow("iteration marks") << u"ヽヾ"_qs << u"ゝゞ"_qs;
    // The long-vowel mark, the middle dot, Latin letters and kanji are left unchanged.
    QTest::newRow("long vowel and others kept") << u"ルーシー・A漢"_qs << u"るーしー・A漢"_qs;
}

void TstNameReadings::katakanaBecomesHiragana()
{
    QFETCH(QString, katakana);
    QFETCH(QString, hiragana);
    QCOMPARE(NameReadings::toHiragana(katakana), hiragana);
}

QTEST_GUILESS_MAIN(TstNameReadings)
#include "tst_namereadings.moc"
