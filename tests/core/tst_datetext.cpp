/*
 * Checks that DateText reads the many ways a date can be written and turns down text that names no
 * real day. The checks cover Western years with punctuation, the kanji form, full-width
 * characters, Japanese eras given by kanji or by initial, and the display format. They also check
 * mayFallOn, which asks whether stored UTF-8 text can be a given month and day. Each accepted row
 * must give the same date through parse and through both parseParts overloads.
 */
#include "core/DateText.h"

#include <QTest>

class TstDateText : public QObject
{
    Q_OBJECT

private slots:
    void acceptsWrittenDates_data();
    void acceptsWrittenDates();
    void refusesTextThatNamesNoDate_data();
    void refusesTextThatNamesNoDate();
    void formatsForDisplay_data();
    void formatsForDisplay();
    void storedTextMayFallOnTheDayItNames_data();
    void storedTextMayFallOnTheDayItNames();
    void storedTextOfAnotherDayIsRuledOut_data();
    void storedTextOfAnotherDayIsRuledOut();
};

// Each row pairs written text with the date it must give.
void TstDateText::acceptsWrittenDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");

    // Western year, punctuation separators
    QTest::newRow("slash") << u"1980/3/25"_qs << QDate(1980, 3, 25);
    QTest::newRow("slash padded") << u"1980/03/05"_qs << QDate(1980, 3, 5);
    QTest::newRow("hyphen") << u"1980-3-25"_qs << QDate(1980, 3, 25);
    QTest::newRow("dot") << u"1980.3.25"_qs << QDate(1980, 3, 25);
    QTest::newRow("surrounding blanks") << u"  1980/3/25\t"_qs << QDate(1980, 3, 25);
    QTest::newRow("blanks between parts") << u"1980 / 3 / 25"_qs << QDate(1980, 3, 25);
    // Both ends of the accepted year range. Years 0 and 10000 are among the refused rows.
    QTest::newRow("year 1") << u"0001/01/01"_qs << QDate(1, 1, 1);
    QTest::newRow("year 9999") << u"9999/12/31"_qs << QDate(9999, 12, 31);

    // Leap days
    QTest::newRow("leap day 2024") << u"2024/02/29"_qs << QDate(2024, 2, 29);
    QTest::newRow("leap day 2000") << u"2000/2/29"_qs << QDate(2000, 2, 29);

    // Kanji form
    QTest::newRow("kanji") << u"1980年3月25日"_qs << QDate(1980, 3, 25);
    // The closing 日 may be left out, both here and after an era.
    QTest::newRow("kanji without 日") << u"1980年3月25"_qs << QDate(1980, 3, 25);
    QTest::newRow("kanji with blanks") << u"1980 年 3 月 25 日"_qs << QDate(1980, 3, 25);

    // Full-width input
    QTest::newRow("full-width slash") << u"１９８０／０３／２５"_qs << QDate(1980, 3, 25);
    QTest::newRow("full-width hyphen") << u"１９８０－３－２５"_qs << QDate(1980, 3, 25);
    QTest::newRow("full-width dot") << u"１９８０．３．２５"_qs << QDate(1980, 3, 25);
    QTest::newRow("full-width kanji") << u"１９８０年３月２５日"_qs << QDate(1980, 3, 25);
    QTest::newRow("ideographic space")
        << u"\u3000１９８０年\u3000３月２５日\u3000"_qs << QDate(1980, 3, 25);
    // Characters that look like a hyphen also count as one.
    QTest::newRow("long-vowel mark as hyphen") << u"1980ー3ー25"_qs << QDate(1980, 3, 25);
    QTest::newRow("minus sign as hyphen") << u"1980−3−25"_qs << QDate(1980, 3, 25);

    // Eras in kanji
    QTest::newRow("明治") << u"明治45年7月29日"_qs << QDate(1912, 7, 29);
    QTest::newRow("大正") << u"大正15年12月24日"_qs << QDate(1926, 12, 24);
    QTest::newRow("昭和") << u"昭和55年3月25日"_qs << QDate(1980, 3, 25);
    // Showa 64 exists only in its first week. Showa 65 is refused below, and 元年 stands for year 1.
    QTest::newRow("昭和 last day") << u"昭和64年1月7日"_qs << QDate(1989, 1, 7);
    QTest::newRow("平成元年") << u"平成元年1月8日"_qs << QDate(1989, 1, 8);
    QTest::newRow("令和元年") << u"令和元年5月1日"_qs << QDate(2019, 5, 1);
    QTest::newRow("令和 year 6") << u"令和6年2月29日"_qs << QDate(2024, 2, 29);
    QTest::newRow("era with slashes") << u"昭和55/3/25"_qs << QDate(1980, 3, 25);
    QTest::newRow("era with blanks") << u"昭和 55 年 3 月 25 日"_qs << QDate(1980, 3, 25);
    QTest::newRow("era without 日") << u"平成2年4月1"_qs << QDate(1990, 4, 1);
    QTest::newRow("era full-width") << u"昭和５５年３月２５日"_qs << QDate(1980, 3, 25);
    QTest::newRow("era sign ㍼") << u"㍼55年3月25日"_qs << QDate(1980, 3, 25);

    // Leniency at the changeover: the day after the era ended still reads as the Western date
    QTest::newRow("昭和64 after changeover") << u"昭和64年1月8日"_qs << QDate(1989, 1, 8);
    QTest::newRow("平成元年 before changeover") << u"平成元年1月1日"_qs << QDate(1989, 1, 1);

    // Era initials
    QTest::newRow("S slash") << u"S55/3/25"_qs << QDate(1980, 3, 25);
    QTest::newRow("S dot") << u"S55.3.25"_qs << QDate(1980, 3, 25);
    QTest::newRow("S hyphen") << u"S55-3-25"_qs << QDate(1980, 3, 25);
    QTest::newRow("s lower case") << u"s55.3.25"_qs << QDate(1980, 3, 25);
    QTest::newRow("H1") << u"H1/1/8"_qs << QDate(1989, 1, 8);
    QTest::newRow("h padded") << u"h01/01/08"_qs << QDate(1989, 1, 8);
    QTest::newRow("M") << u"M1/10/23"_qs << QDate(1868, 10, 23);
    QTest::newRow("T") << u"T12.9.1"_qs << QDate(1923, 9, 1);
    QTest::newRow("R") << u"R2-4-1"_qs << QDate(2020, 4, 1);
    QTest::newRow("initial with kanji") << u"S55年3月25日"_qs << QDate(1980, 3, 25);
    QTest::newRow("initial with blank") << u"S 55/3/25"_qs << QDate(1980, 3, 25);
    QTest::newRow("full-width initial") << u"Ｓ５５／３／２５"_qs << QDate(1980, 3, 25);
}

void TstDateText::acceptsWrittenDates()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);

    // The test stops at the first text that fails to parse, and the text itself is the failure
    // message.
    const std::optional<QDate> date = DateText::parse(text);
    QVERIFY2(date.has_value(), qPrintable(text));
    QCOMPARE(*date, expected);
    // The same date read as numbers, from the text and from its stored bytes.
    const QByteArray stored = text.toUtf8();
    for (const auto& parts :
         {DateText::parseParts(text), DateText::parseParts(stored.toStdString())}) {
        QVERIFY(parts.has_value());
        QCOMPARE(QDate(parts->year, parts->month, parts->day), expected);
    }
}

void TstDateText::refusesTextThatNamesNoDate_data()
{
    QTest::addColumn<QString>("text");

    // Not a date at all
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks only") << u"  \u3000 "_qs;
    QTest::newRow("letters") << u"abc"_qs;

    // Dates that do not exist
    QTest::newRow("month 13") << u"1970/13/01"_qs;
    QTest::newRow("month 0") << u"1970/0/01"_qs;
    QTest::newRow("day 0") << u"1970/1/0"_qs;
    QTest::newRow("day 32") << u"1970/1/32"_qs;
    QTest::newRow("April 31") << u"1970/4/31"_qs;
    QTest::newRow("Feb 29 common year") << u"2023/02/29"_qs;
    QTest::newRow("Feb 29 1900") << u"1900/02/29"_qs;
    QTest::newRow("Feb 30 kanji") << u"2024年2月30日"_qs;

    // Wrong shape
    QTest::newRow("two parts") << u"1970/1"_qs;
    QTest::newRow("four parts") << u"1970/1/2/3"_qs;
    // Without separators, the digits are not split into year, month and day.
    QTest::newRow("digits run together") << u"19700102"_qs;
    QTest::newRow("mixed separators") << u"1970/1-2"_qs;
    QTest::newRow("kanji then slash") << u"1970年1/2"_qs;
    QTest::newRow("kanji without 月") << u"1970年1 2日"_qs;
    QTest::newRow("three-digit month") << u"1970/001/02"_qs;
    QTest::newRow("trailing garbage") << u"1970/1/2x"_qs;
    QTest::newRow("trailing weekday") << u"1970/1/2(金)"_qs;
    QTest::newRow("leading garbage") << u"x1970/1/2"_qs;
    QTest::newRow("trailing separator") << u"1970/1/2/"_qs;
    QTest::newRow("signed month") << u"1970/+1/2"_qs;

    // Years out of range, or not written in full
    QTest::newRow("year 0") << u"0000/01/01"_qs;
    QTest::newRow("year 10000") << u"10000/01/01"_qs;
    QTest::newRow("negative year") << u"-1970/01/01"_qs;
    QTest::newRow("two-digit year") << u"85/3/25"_qs;
    QTest::newRow("one-digit year") << u"1/1/1"_qs;

    // Eras
    QTest::newRow("era year 0") << u"昭和0年1月1日"_qs;
    QTest::newRow("initial year 0") << u"H0/1/1"_qs;
    QTest::newRow("era negative year") << u"平成-1年1月1日"_qs;
    // Each era stops at its last year. Meiji 46, Taisho 16, Showa 65 and Heisei 32 all lie past
    // their era's end.
    QTest::newRow("明治 past its end") << u"明治46年1月1日"_qs;
    QTest::newRow("大正 past its end") << u"大正16年1月1日"_qs;
    QTest::newRow("昭和 past its end") << u"昭和65年1月1日"_qs;
    QTest::newRow("平成 past its end") << u"H32/1/1"_qs;
    QTest::newRow("era without year") << u"昭和年3月25日"_qs;
    QTest::newRow("unknown initial") << u"X55/3/25"_qs;
    QTest::newRow("unknown era") << u"慶応3年1月1日"_qs;
    // 元 counts only when an era comes before it and 年 after it.
    QTest::newRow("元 without 年") << u"平成元/1/8"_qs;
    QTest::newRow("元 without era") << u"元年1月1日"_qs;
    QTest::newRow("era date that does not exist") << u"S55/2/30"_qs;
    // An era year does not take a Western year in its place.
    QTest::newRow("era and Western year") << u"昭和1980年3月25日"_qs;
}

void TstDateText::refusesTextThatNamesNoDate()
{
    QFETCH(QString, text);

    const std::optional<QDate> date = DateText::parse(text);
    // The message shows the date that was wrongly read, in ISO form. Both parseParts overloads
    // must refuse as well.
    QVERIFY2(!date.has_value(), qPrintable(date ? date->toString(Qt::ISODate) : QString()));
    QVERIFY(!DateText::parseParts(text));
    QVERIFY(!DateText::parseParts(text.toUtf8().toStdString()));
}

void TstDateText::formatsForDisplay_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");

    QTest::newRow("padded month and day") << QDate(1980, 3, 5) << u"1980/03/05"_qs;
    QTest::newRow("two-digit month and day") << QDate(2024, 12, 31) << u"2024/12/31"_qs;
    // Year 85 is padded to four digits, so it parses back to the same date.
    QTest::newRow("padded year") << QDate(85, 7, 1) << u"0085/07/01"_qs;
}

void TstDateText::formatsForDisplay()
{
    QFETCH(QDate, date);
    QFETCH(QString, expected);

    QCOMPARE(DateText::format(date), expected);
    // The editor shows the formatted text and later reads it back.
    QCOMPARE(DateText::parse(expected).value_or(QDate()), date);
}

void TstDateText::storedTextMayFallOnTheDayItNames_data()
{
    // Reuses every accepted row, so mayFallOn must agree with parse for all of them.
    acceptsWrittenDates_data();
    // Characters that only the folding turns into digits.
    QTest::newRow("circled month") << u"1980/⑫/13"_qs << QDate(1980, 12, 13);
    // A superscript two after 1 folds into 12, so parse reads December 13.
    QTest::newRow("superscript digit") << u"1980/1²/13"_qs << QDate(1980, 12, 13);
}

void TstDateText::storedTextMayFallOnTheDayItNames()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);

    QCOMPARE(DateText::parse(text), std::optional<QDate>(expected));
    const QByteArray stored = text.toUtf8();
    // mayFallOn gets only the stored bytes and the expected month and day, never the parsed date.
    QVERIFY(DateText::mayFallOn(stored.toStdString(), expected.month(), expected.day()));
}

void TstDateText::storedTextOfAnotherDayIsRuledOut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("mayFallOn");

    const QDate dec13(2026, 12, 13);
    QTest::newRow("the day") << u"1980/12/13"_qs << dec13 << true;
    QTest::newRow("another day") << u"1980/3/25"_qs << dec13 << false;
    // The digits 12 inside the year 2012 do not count as the month.
    QTest::newRow("month and day inside the year") << u"2012/03/13"_qs << dec13 << false;
    // Digits run together are not split, so they never match a day.
    QTest::newRow("digits run together") << u"19801213"_qs << dec13 << false;
    QTest::newRow("full-width, the day") << u"１９８０／１２／１３"_qs << dec13 << true;
    QTest::newRow("full-width, another day") << u"１９８０年３月２５日"_qs << dec13 << false;
    QTest::newRow("era, another day") << u"昭和55年3月25日"_qs << dec13 << false;
    QTest::newRow("era, the day") << u"平成元年12月13日"_qs << dec13 << true;
    QTest::newRow("folded into digits") << u"1980/⑫/13"_qs << dec13 << true;
    QTest::newRow("no digits") << u"not a date"_qs << dec13 << false;
    QTest::newRow("empty") << QString() << dec13 << false;
}

void TstDateText::storedTextOfAnotherDayIsRuledOut()
{
    QFETCH(QString, text);
    QFETCH(QDate, today);
    QFETCH(bool, mayFallOn);

    const QByteArray stored = text.toUtf8();
    QCOMPARE(DateText::mayFallOn(stored.toStdString(), today.month(), today.day()), mayFallOn);
}

// Builds a main function that creates no Qt application object.
QTEST_APPLESS_MAIN(TstDateText)
#include "tst_datetext.moc"
