#include "TestSupport.h"

#include "db/ContactDb.h"
#include "db/CsvExport.h"

#include <QFile>
#include <QStringDecoder>
#include <QTest>

// The export's bytes, read back as a spreadsheet on a Japanese desktop reads them.
class TstCsvExport : public QObject
{
    Q_OBJECT

private slots:
    // Characters that Linux input methods type but that Shift_JIS knows only in the Windows
    // forms are written as Windows writes them, not as "?"; only characters with no form there
    // become "?" and are counted.
    void windowsFormsOfJisMarks_data()
    {
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("unmappable");
        QTest::newRow("wave dash") << QStringLiteral("〜よろしく")
                                   << QByteArray("\x81\x60\x82\xe6\x82\xeb\x82\xb5\x82\xad") << 0;
        QTest::newRow("minus sign") << QStringLiteral("−") << QByteArray("\x81\x7c") << 0;
        QTest::newRow("double vertical line") << QStringLiteral("‖") << QByteArray("\x81\x61") << 0;
        QTest::newRow("cent, pound, not")
            << QStringLiteral("¢£¬") << QByteArray("\x81\x91\x81\x92\x81\xca") << 0;
        QTest::newRow("em dash") << QStringLiteral("—") << QByteArray("\x81\x5c") << 0;
        QTest::newRow("the Windows forms themselves")
            << QStringLiteral("～－∥￠￡￢―")
            << QByteArray("\x81\x60\x81\x7c\x81\x61\x81\x91\x81\x92\x81\xca\x81\x5c") << 0;
        QTest::newRow("no form anywhere")
            << QStringLiteral("a😀¥〜") << QByteArray("a??\x81\x60") << 2;
    }
    void windowsFormsOfJisMarks()
    {
        QFETCH(QString, remark);
        QFETCH(QByteArray, bytes);
        QFETCH(int, unmappable);
        AppFixture f;
        f.addPlace(1, QStringLiteral("駅前"));
        f.addContact({.id = 1,
                      .nickName = QStringLiteral("x"),
                      .other = {{QStringLiteral("Bikou"), remark}}});
        ContactDb db;
        QCOMPARE(db.open(f.path(QStringLiteral("Memora.mdb"))), ContactDb::OpenStatus::Ok);
        const CsvExport::Result result = CsvExport::build(db);
        QVERIFY(result.ok);
        QCOMPARE(result.unmappable, unmappable);
        const QList<QByteArray> lines = result.bytes.split('\n');
        QCOMPARE(lines.size(), 3);
        // The remark is the eighteenth field.
        const QByteArray field = QByteArray(",\"\",\"") + bytes + QByteArray("\",");
        QVERIFY2(lines[1].contains(field), lines[1].constData());
    }

    // A person whose place code names no place is written too, with an empty place.
    void personWithoutAPlaceIsExported()
    {
        AppFixture f;
        f.addPlace(1, QStringLiteral("駅前"));
        f.addContact({.id = 1, .nickName = QStringLiteral("いる"), .place = 1});
        f.addContact({.id = 2, .nickName = QStringLiteral("場所なし"), .place = 8});
        ContactDb db;
        QCOMPARE(db.open(f.path(QStringLiteral("Memora.mdb"))), ContactDb::OpenStatus::Ok);
        const CsvExport::Result result = CsvExport::build(db);
        QVERIFY(result.ok);
        QCOMPARE(result.people, 2);
        const QString text = QStringDecoder("Shift_JIS").decode(result.bytes);
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4); // header, two people, and the end of the last line
        QVERIFY2(lines[1].startsWith(QStringLiteral("\"いる\",\"男\",\"\",\"駅前\",")),
                 qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith(QStringLiteral("\"場所なし\",\"男\",\"\",\"\",")),
                 qPrintable(lines[2]));
    }
};

QTEST_MAIN(TstCsvExport)
#include "tst_csvexport.moc"
