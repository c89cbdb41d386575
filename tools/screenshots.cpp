// Renders every window of the program with sample data into PNG files for the README.
// Usage: screenshots OUTPUT_FOLDER
#include "TestSupport.h"
#include "ui/main/Frm_Main.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QListWidget>
#include <QTextStream>
#include <QTranslator>
#include <QLibraryInfo>

namespace {

void addSampleData(const AppFixture& f)
{
    f.addPlace(1, QStringLiteral("大学のサークル"));
    f.addPlace(2, QStringLiteral("前の職場"));
    f.addPlace(3, QStringLiteral("オンラインゲーム"));
    f.addPlace(4, QStringLiteral("英会話教室"));
    struct Person {
        int id;
        const char* nick;
        int sex;
        int place;
        const char* name;
        const char* furigana;
        const char* birthday;
    };
    const Person people[] = {
        {1, "みか", 0, 1, "佐藤 美香", "さとう みか", "1985/03/25"},
        {2, "ケンジ", 1, 2, "鈴木 健二", "すずき けんじ", "1979/11/02"},
        {3, "ゆうき", 1, 3, "", "", ""},
        {4, "あきら", 1, 1, "高橋 明", "たかはし あきら", "1990/07/14"},
        {5, "なおみ", 0, 4, "田中 直美", "たなか なおみ", "1988/01/30"},
        {6, "たくや", 1, 2, "伊藤 拓也", "いとう たくや", "1983/05/05"},
        {7, "Tom", 1, 4, "トム・ブラウン", "とむ ぶらうん", ""},
        {8, "しょうた", 1, 3, "渡辺 翔太", "わたなべ しょうた", "1995/09/09"},
    };
    for (const Person& p : people) {
        ContactRow c;
        c.id = p.id;
        c.nickName = QString::fromUtf8(p.nick);
        c.sex = p.sex;
        c.place = p.place;
        c.name = QString::fromUtf8(p.name);
        c.birthday = QString::fromUtf8(p.birthday);
        c.other[QStringLiteral("Furigana")] = QString::fromUtf8(p.furigana);
        c.other[QStringLiteral("InsertTime")] = QStringLiteral("2024/04/01");
        f.addContact(c);
    }
}

bool save(QWidget* w, const QDir& out, const char* name)
{
    w->ensurePolished();
    const bool ok = w->grab().save(out.filePath(QString::fromLatin1(name)));
    if (!ok)
        QTextStream(stderr) << "cannot write " << name << '\n';
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTranslator qtJapanese;
    if (qtJapanese.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);
    if (app.arguments().size() != 2) {
        QTextStream(stderr) << "usage: screenshots FOLDER\n";
        return 2;
    }
    const QDir out(app.arguments().at(1));

    AppFixture f(QDate(2026, 12, 13));
    addSampleData(f);
    f.setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("3"));
    Frm_Main* w = f.start();
    if (!w)
        return 1;
    w->show();
    w->Lst_Name->setCurrentRow(0);
    QApplication::processEvents();
    bool ok = save(w, out, "main.png");
    w->hide();
    return ok ? 0 : 1;
}
