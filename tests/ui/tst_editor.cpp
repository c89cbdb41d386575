#include "TestSupport.h"

#include "db/ContactDb.h"
#include "ui/editor/Frm_R.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace
{

using Fields = QList<std::pair<QString, QString>>;

const QStringList TextColumns = {
    "NickName", "ContactEtc", "Name",        "Furigana",     "Tel", "PHS", "PB",       "Handy",
    "Yubin",    "Address",    "MailAddress", "MailAddress2", "HP",  "HP2", "Birthday", "Bikou"};

void setField(Frm_R& ed, const QString& name, const QString& value)
{
    QWidget* w = ed.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    if (auto* line = qobject_cast<QLineEdit*>(w))
        line->setText(value);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
        text->setPlainText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setEditText(value);
}

// The next widget the Tab key reaches from `w`.
QWidget* nextTabStop(QWidget* w)
{
    QWidget* next = w->nextInFocusChain();
    while (next != w && (!(next->focusPolicy() & Qt::TabFocus) || w->isAncestorOf(next) ||
                         !next->isVisibleTo(w->window())))
        next = next->nextInFocusChain();
    return next;
}

QString fieldOf(const QString& column)
{
    return column == u"Birthday" ? QStringLiteral("Txt_Birth") : QStringLiteral("Txt_") + column;
}

} // namespace

class TstEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;
    Frm_Main* w = nullptr;

    std::unique_ptr<Frm_R> open(int mode)
    {
        f->state.EditMode = qint16(mode);
        auto ed = std::make_unique<Frm_R>(f->state, *w, w);
        ed->show();
        return ed;
    }

    void selectInMain(qint16 id)
    {
        for (int row = 0; row < w->Lst_ID.size(); ++row) {
            if (w->Lst_ID.at(row) == QString::number(id))
                w->Lst_Name->setCurrentRow(row);
        }
        QCOMPARE(w->selectedContactId(), std::optional<qint16>(id));
    }

private slots:
    void init()
    {
        f = std::make_unique<AppFixture>(QDate(1999, 4, 13));
        f->addPlace(3, QStringLiteral("駅前"));
        f->addPlace(4, QStringLiteral("カフェ"));
        f->addPlace(5, QStringLiteral("カフェ")); // two places may share a name
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("1"));
        w = f->start();
        QVERIFY(w);
    }
    void cleanup()
    {
        verifyNothingLeftOver(*f);
        f.reset();
    }

    void addModeLayout()
    {
        auto ed = open(1);
        QCOMPARE(ed->windowTitle(), QStringLiteral("ピポラ帳　Ver2.00　～　新規追加　～"));
        QCOMPARE(ed->Cmd_OK->text(), QStringLiteral("追　加"));
        QVERIFY(!ed->Cmd_Back->isVisible());
        QVERIFY(!ed->Frm_Date->isVisible());
        QVERIFY(ed->Op_1->isChecked()); // men-only filter
        QCOMPARE(ed->Cmb_ContactPosition->count(), 3);
        QCOMPARE(ed->Cmb_ContactPosition->itemText(0), QStringLiteral("カフェ"));
        QCOMPARE(ed->Cmb_ContactPosition->currentText(), QString());
        QVERIFY(!ed->WK_Up);
        QVERIFY(!ed->Txt_Birth->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(ed->Txt_NickName->testAttribute(Qt::WA_InputMethodEnabled));
        QCOMPARE(ed->Txt_NickName->toolTip(), QStringLiteral("ニックネームを入力してください。"));
        // The name comes before its reading in the keyboard order.
        QCOMPARE(nextTabStop(ed->Txt_Name), ed->Txt_Furigana);
        QCOMPARE(nextTabStop(ed->Txt_Bikou), ed->Cmd_OK);
        QCOMPARE(nextTabStop(ed->Cmd_OK), ed->Txt_NickName);
        ed->close();
    }

    void validation_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("message"); // empty: passes
        QTest::addColumn<QString>("focus");
        const QString s20 = QString(20, u'あ'), s21 = QString(21, u'あ');
        QTest::newRow("all fine") << Fields{} << ""
                                  << "";
        QTest::newRow("nickname empty, place empty")
            << Fields{{"Txt_NickName", ""}, {"Cmb_ContactPosition", ""}}
            << "ニックネームが入力されていません。"
            << "Txt_NickName";
        QTest::newRow("one blank is a nickname") << Fields{{"Txt_NickName", " "}} << ""
                                                 << "";
        QTest::newRow("place empty")
            << Fields{{"Cmb_ContactPosition", ""}} << "出会った場所が選択されていません。"
            << "Cmb_ContactPosition";
        QTest::newRow("birthday not a date")
            << Fields{{"Txt_Birth", "abc"}}
            << "誕生日が不正です。\n****/**/**　の形式で入力してください。"
            << "Txt_Birth";
        QTest::newRow("no 29 Feb 2023")
            << Fields{{"Txt_Birth", "2023/02/29"}}
            << "誕生日が不正です。\n****/**/**　の形式で入力してください。"
            << "Txt_Birth";
        QTest::newRow("birthday 1970/1/2") << Fields{{"Txt_Birth", "1970/1/2"}} << ""
                                           << "";
        QTest::newRow("date checked before lengths")
            << Fields{{"Txt_NickName", s21}, {"Txt_Birth", "x"}}
            << "誕生日が不正です。\n****/**/**　の形式で入力してください。"
            << "Txt_Birth";
        QTest::newRow("nickname 20") << Fields{{"Txt_NickName", s20}} << ""
                                     << "";
        QTest::newRow("nickname 21")
            << Fields{{"Txt_NickName", s21}} << "ニックネームは２０文字までです。"
            << "Txt_NickName";
        QTest::newRow("note 21") << Fields{{"Txt_ContactEtc", s21}}
                                 << "出会った場所の追記項目は２０文字までです。"
                                 << "Txt_ContactEtc";
        QTest::newRow("name 51") << Fields{{"Txt_Name", QString(51, u'x')}}
                                 << "名前は５０文字までです。"
                                 << "Txt_Name";
        QTest::newRow("reading 51")
            << Fields{{"Txt_Furigana", QString(51, u'x')}} << "ふりがなは５０文字までです。"
            << "Txt_Furigana";
        QTest::newRow("tel 13") << Fields{{"Txt_Tel", QString(13, u'1')}} << ""
                                << "";
        QTest::newRow("tel 14") << Fields{{"Txt_Tel", QString(14, u'1')}}
                                << "電話番号は１３文字までです。"
                                << "Txt_Tel";
        QTest::newRow("pager before PHS")
            << Fields{{"Txt_PHS", QString(14, u'1')}, {"Txt_PB", QString(14, u'1')}}
            << "ポケットベル番号は１３文字までです。"
            << "Txt_PB";
        QTest::newRow("PHS 14") << Fields{{"Txt_PHS", QString(14, u'1')}}
                                << "ＰＨＳ番号は１３文字までです。"
                                << "Txt_PHS";
        QTest::newRow("mobile 14")
            << Fields{{"Txt_Handy", QString(14, u'1')}} << "携帯電話番号は１３文字までです。"
            << "Txt_Handy";
        QTest::newRow("mail 127") << Fields{{"Txt_MailAddress", QString(127, u'm')}} << ""
                                  << "";
        QTest::newRow("both mails 128") << Fields{{"Txt_MailAddress", QString(128, u'm')},
                                                  {"Txt_MailAddress2", QString(128, u'm')}}
                                        << "メールアドレスは１２７文字までです。"
                                        << "Txt_MailAddress";
        QTest::newRow("second mail 128") << Fields{{"Txt_MailAddress2", QString(128, u'm')}}
                                         << "メールアドレスは１２７文字までです。"
                                         << "Txt_MailAddress2";
        QTest::newRow("homepage 128") << Fields{{"Txt_HP", QString(128, u'h')}}
                                      << "ホームページアドレスは１２７文字までです。"
                                      << "Txt_HP";
        QTest::newRow("second homepage 128") << Fields{{"Txt_HP2", QString(128, u'h')}}
                                             << "ホームページアドレスは１２７文字までです。"
                                             << "Txt_HP2";
        QTest::newRow("postal 8") << Fields{{"Txt_Yubin", "123-4567"}} << ""
                                  << "";
        QTest::newRow("postal 9") << Fields{{"Txt_Yubin", "123-45678"}}
                                  << "郵便番号は８文字までです。"
                                  << "Txt_Yubin";
        QTest::newRow("address 32767") << Fields{{"Txt_Address", QString(32767, u'a')}} << ""
                                       << "";
        QTest::newRow("address 32768")
            << Fields{{"Txt_Address", QString(32768, u'a')}} << "住所は３２７６７文字までです。"
            << "Txt_Address";
        QTest::newRow("remarks 32768")
            << Fields{{"Txt_Bikou", QString(32768, u'a')}} << "備考は３２７６７文字までです。"
            << "Txt_Bikou";
        QTest::newRow("a NUL in the remarks")
            << Fields{{"Txt_Bikou", QStringLiteral("a") + QChar(0) + QStringLiteral("b")}}
            << "備考に保存できない文字が含まれています。"
            << "Txt_Bikou";
        QTest::newRow("an unpaired surrogate in the name")
            << Fields{{"Txt_Name", QString(QChar(0xD842))}}
            << "名前に保存できない文字が含まれています。"
            << "Txt_Name";
        QTest::newRow("a typed place passes") << Fields{{"Cmb_ContactPosition", "どこか"}} << ""
                                              << "";
    }
    void validation()
    {
        QFETCH(Fields, fields);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        auto ed = open(1);
        ed->activateWindow();
        setField(*ed, "Txt_NickName", "なまえ");
        setField(*ed, "Cmb_ContactPosition", "駅前");
        for (const auto& [name, value] : fields)
            setField(*ed, name, value);
        if (!message.isEmpty())
            f->dialogs.answer(QMessageBox::Ok);
        QCOMPARE(ed->ValidateContactInput(), !message.isEmpty());
        if (!message.isEmpty()) {
            QCOMPARE(f->dialogs.boxes.size(), 1);
            verifyBox(f->dialogs.boxes[0], message, QMessageBox::Critical);
            QWidget* focused = ed->focusWidget();
            QVERIFY(focused);
            if (focused->parentWidget() == ed->Cmb_ContactPosition)
                focused = ed->Cmb_ContactPosition;
            QCOMPARE(focused->objectName(), focus);
        } else {
            QVERIFY(f->dialogs.boxes.isEmpty());
        }
        ed->close();
    }

    void hostileTextRoundTrip()
    {
        const QStringList hostile = {
            "O'Brien",   "';DROP TABLE TB_MstData;--", "a\\b%_c", "😀𠮷", "x\"y", "行1\n行2",
            "  blanks  "};
        auto ed = open(1);
        QHash<QString, QString> typed;
        int i = 0;
        for (const QString& column : TextColumns) {
            QString value = hostile[i++ % hostile.size()];
            if (column == u"Birthday")
                value = QStringLiteral("昭和55年3月25日");
            else if (column == u"Tel" || column == u"PHS" || column == u"PB" ||
                     column == u"Handy" || column == u"Yubin")
                value = value.left(8);
            else if (column != u"Address" && column != u"Bikou")
                value.remove(u'\n');
            if (column == u"NickName" || column == u"ContactEtc")
                value = value.left(20);
            setField(*ed, fieldOf(column), value);
            typed[column] = value;
        }
        ed->Op_0->setChecked(true);
        setField(*ed, "Cmb_ContactPosition", "駅前");
        f->dialogs.answer(QMessageBox::Yes);
        ed->Cmd_OK_Click();
        verifyBox(f->dialogs.boxes.value(0),
                  QStringLiteral("データを新規作成しますがよろしいですか？"), QMessageBox::Question,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        QVERIFY(!ed->isVisible());
        QCOMPARE(f->scalar("SELECT COUNT(*) FROM TB_MstData").toInt(), 1);
        const auto row = f->rows(
            "SELECT " + TextColumns.join(u',') +
            ", ID, Sex, ContactPositionCD, InsertTime, LastUpdateTime, Image0 FROM TB_MstData")[0];
        for (int c = 0; c < TextColumns.size(); ++c)
            QCOMPARE(row[c].toString(), typed[TextColumns[c]]);
        QCOMPARE(row[16].toInt(), 1);
        QCOMPARE(row[17].toInt(), 0);
        QCOMPARE(row[18].toInt(), 3);
        QCOMPARE(row[19].toString(), QStringLiteral("1999/04/13"));
        QCOMPARE(row[20], QVariant(QString()));
        QCOMPARE(row[21], QVariant(QString()));
        // Shown on the card although the men-only list leaves her out.
        QCOMPARE(w->Lab_NickName->text(), typed["NickName"]);
        QCOMPARE(w->Lst_Name->count(), 0);

        // Modify: everything loads back exactly, and is rewritten exactly.
        ed.reset();
        f->closeWindow();
        f->setSetting("Startup", "Sex", "3");
        w = f->start();
        QVERIFY(w);
        selectInMain(1);
        auto mod = open(2);
        QCOMPARE(mod->windowTitle(), QStringLiteral("ピポラ帳　Ver2.00　～　データ修正　～"));
        QCOMPARE(mod->Cmd_OK->text(), QStringLiteral("修　正"));
        QVERIFY(mod->Cmd_Back->isVisible());
        QVERIFY(mod->Frm_Date->isVisible());
        QCOMPARE(mod->Lab_InsertTime->text(), QStringLiteral("データ作成日：1999/04/13"));
        QVERIFY(mod->Lab_LastUpdateTime->text().isEmpty());
        QCOMPARE(mod->Cmb_ContactPosition->currentText(), QStringLiteral("駅前"));
        QCOMPARE(mod->Txt_Birth->text(), QStringLiteral("1980/03/25")); // shown as a date
        for (const QString& column : TextColumns) {
            if (column == u"Birthday")
                continue;
            QWidget* field = mod->findChild<QWidget*>(fieldOf(column));
            const QString shown = qobject_cast<QLineEdit*>(field)
                                      ? qobject_cast<QLineEdit*>(field)->text()
                                      : qobject_cast<QPlainTextEdit*>(field)->toPlainText();
            QCOMPARE(shown, typed[column]);
        }
        QVERIFY(mod->Op_0->isChecked());
        QVERIFY(!mod->WK_Up);
        QTest::keyClick(mod->Txt_Name, Qt::Key_End);
        QVERIFY(mod->WK_Up);
        setField(*mod, "Txt_Name", "新しい名前");
        f->dialogs.answer(QMessageBox::Yes);
        mod->Cmd_OK_Click();
        verifyBox(f->dialogs.boxes.value(1), QStringLiteral("データを修正しますがよろしいですか？"),
                  QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        const auto after = f->rows("SELECT Name, Bikou, Birthday, LastUpdateTime, InsertTime, "
                                   "ContactPositionCD FROM TB_MstData")[0];
        QCOMPARE(after[0].toString(), QStringLiteral("新しい名前"));
        QCOMPARE(after[1].toString(), typed["Bikou"]);
        QCOMPARE(after[2].toString(), QStringLiteral("1980/03/25"));
        QCOMPARE(after[3].toString(), QStringLiteral("1999/04/13"));
        QCOMPARE(after[4].toString(), QStringLiteral("1999/04/13"));
        QCOMPARE(after[5].toInt(), 3);
        QCOMPARE(w->Lab_Name->text(), QStringLiteral("新しい名前"));
    }

    void nextId_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("next"); // 0: refused
        QTest::newRow("empty table") << QList<int>{} << 1;
        QTest::newRow("after 41, lower ones free") << QList<int>{3, 41} << 42;
        QTest::newRow("at 32767") << QList<int>{1, 2, 4, 32767} << 3;
        QTest::newRow("at 32767, 1 free") << QList<int>{2, 32767} << 1;
    }
    void nextId()
    {
        QFETCH(QList<int>, ids);
        for (int id : ids)
            f->addContact({.id = id, .place = 3});
        auto ed = open(1);
        setField(*ed, "Txt_NickName", "あたらしい");
        setField(*ed, "Cmb_ContactPosition", "駅前");
        f->dialogs.answer(QMessageBox::Yes);
        ed->Cmd_OK_Click();
        QFETCH(int, next);
        QCOMPARE(f->scalar("SELECT ID FROM TB_MstData WHERE NickName = 'あたらしい'").toInt(),
                 next);
    }

    void everyIdTaken()
    {
        f->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32767) "
                "INSERT INTO TB_MstData (ID, NickName, Sex, ContactPositionCD) SELECT i, 'p', 1, 3 "
                "FROM n");
        auto ed = open(1);
        setField(*ed, "Txt_NickName", "あふれる");
        setField(*ed, "Cmb_ContactPosition", "駅前");
        f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        ed->Cmd_OK_Click();
        verifyBox(f->dialogs.boxes.value(1),
                  QStringLiteral(
                      "登録できる人数（３２７６７人）に達しているため、データを追加できません。"),
                  QMessageBox::Warning);
        QVERIFY(ed->isVisible()); // nothing typed is lost
        QCOMPARE(ed->Txt_NickName->text(), QStringLiteral("あふれる"));
        QCOMPARE(f->scalar("SELECT COUNT(*) FROM TB_MstData").toInt(), 32767);
        ed->close();
    }

    void placeInAddMode()
    {
        auto ed = open(1);
        setField(*ed, "Txt_NickName", "a");
        // Picked from the list: that row's code, also when another place shares the name.
        ed->Cmb_ContactPosition->setCurrentIndex(1);
        emit ed->Cmb_ContactPosition->activated(1);
        QCOMPARE(ed->Cmb_ContactPosition->currentText(), QStringLiteral("カフェ"));
        f->dialogs.answer(QMessageBox::Yes);
        ed->Cmd_OK_Click();
        QCOMPARE(f->scalar("SELECT ContactPositionCD FROM TB_MstData").toInt(), 5);

        // Typed and naming no place: refused, the focus in the box.
        auto again = open(1);
        again->activateWindow();
        setField(*again, "Txt_NickName", "b");
        setField(*again, "Cmb_ContactPosition", "どこにもない");
        f->dialogs.answer(QMessageBox::Ok);
        again->Cmd_OK_Click();
        verifyBox(f->dialogs.boxes.value(1),
                  QStringLiteral("出会った場所が一覧にありません。一覧から選択してください。"),
                  QMessageBox::Critical);
        QCOMPARE(f->scalar("SELECT COUNT(*) FROM TB_MstData").toInt(), 1);
        QVERIFY(again->isVisible());
        // Typed exactly as a listed name: that place.
        setField(*again, "Cmb_ContactPosition", "駅前");
        f->dialogs.answer(QMessageBox::Yes);
        again->Cmd_OK_Click();
        QCOMPARE(f->scalar("SELECT ContactPositionCD FROM TB_MstData WHERE NickName = 'b'").toInt(),
                 3);
        QCOMPARE(f->scalar("SELECT COUNT(*) FROM TB_MstData WHERE ContactPositionCD = 999").toInt(),
                 0);
    }

    void typedPlaceInModifyModeKeepsTheStoredOne()
    {
        f->addContact({.id = 8, .nickName = "はち", .sex = 1, .place = 5});
        w->Cmb_ContactPosition_Click();
        selectInMain(8);
        auto ed = open(2);
        QCOMPARE(ed->Cmb_ContactPosition->currentText(), QStringLiteral("カフェ"));
        setField(*ed, "Cmb_ContactPosition", "どこにもない");
        f->dialogs.answer(QMessageBox::Yes);
        ed->Cmd_OK_Click();
        QCOMPARE(f->scalar("SELECT ContactPositionCD FROM TB_MstData WHERE ID = 8").toInt(), 5);
        QCOMPARE(f->scalar("SELECT LastUpdateTime FROM TB_MstData WHERE ID = 8").toString(),
                 QStringLiteral("1999/04/13"));
    }

    void backCancelAndClear()
    {
        f->addContact({.id = 8, .nickName = "はち", .sex = 1, .place = 3, .name = "八郎"});
        w->Cmb_ContactPosition_Click();
        selectInMain(8);
        auto ed = open(2);
        QTest::keyClicks(ed->Txt_Name, "X");
        QVERIFY(ed->WK_Up);

        f->dialogs.answer(QMessageBox::No);
        ed->Cmd_Back_Click();
        QCOMPARE(ed->Txt_Name->text(), QStringLiteral("八郎X"));
        f->dialogs.answer(QMessageBox::Yes);
        ed->Cmd_Back_Click();
        verifyBox(f->dialogs.boxes.value(1),
                  QStringLiteral("データの再読み込みを行いますがよろしいですか？"),
                  QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        QCOMPARE(ed->Txt_Name->text(), QStringLiteral("八郎"));
        QVERIFY(!ed->WK_Up);

        // OK with no change after Back: no question, no statement.
        ed->Cmd_OK_Click();
        QCOMPARE(f->dialogs.boxes.size(), 2);
        QVERIFY(!ed->isVisible());
        QVERIFY(
            f->scalar("SELECT LastUpdateTime FROM TB_MstData WHERE ID = 8").toString().isEmpty());

        // Clear keeps the dates; Cancel then asks.
        auto again = open(2);
        f->dialogs.answer(QMessageBox::Yes);
        again->Cmd_Clear_Click();
        verifyBox(f->dialogs.boxes.value(2), QStringLiteral("項目をクリアしますがよろしいですか？"),
                  QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        QVERIFY(again->Txt_Name->text().isEmpty());
        QVERIFY(again->Frm_Date->isVisible());
        QVERIFY(again->WK_Up);
        f->dialogs.answer(QMessageBox::No);
        again->Cmd_Cancel_Click();
        QVERIFY(again->isVisible());
        f->dialogs.answer(QMessageBox::Yes);
        again->Cmd_Cancel_Click();
        verifyBox(f->dialogs.boxes.value(4),
                  QStringLiteral("データは変更されませんがよろしいですか？"), QMessageBox::Warning,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        QVERIFY(!again->isVisible());
        QCOMPARE(w->Lab_Name->text(), QStringLiteral("八郎"));

        // Add mode: Cancel with nothing changed closes without a question.
        auto add = open(1);
        add->Cmd_Cancel_Click();
        QVERIFY(!add->isVisible());
        QCOMPARE(f->dialogs.boxes.size(), 5);
    }

    void missingPhotosOnOpeningAndASlotPress()
    {
        const QString kept = f->path("kept.bmp");
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(kept));
        f->addContact({.id = 8,
                       .nickName = "はち",
                       .sex = 1,
                       .place = 3,
                       .other = {{"Image0", f->path("gone1.jpg")},
                                 {"Image1", kept},
                                 {"Image2", f->path("gone2.jpg")}}});
        // The files are there while the card shows them, and gone when the editor opens.
        QVERIFY(img.save(f->path("gone1.jpg")) && img.save(f->path("gone2.jpg")));
        w->Cmb_ContactPosition_Click();
        selectInMain(8);
        QVERIFY(QFile::remove(f->path("gone1.jpg")) && QFile::remove(f->path("gone2.jpg")));
        f->dialogs.answer(QMessageBox::Ok);
        f->dialogs.answer(QMessageBox::Ok);
        auto ed = open(2);
        QCOMPARE(f->dialogs.boxes.size(), 2);
        for (const RecordedBox& b : f->dialogs.boxes)
            verifyBox(
                b,
                QStringLiteral("ファイルが削除されているか移動しています。\nデータを修正します。"),
                QMessageBox::Warning);
        // The stored row is corrected at once, whether or not the user saves.
        const auto row = f->rows(
            "SELECT Image0, Image1, Image2, LastUpdateTime FROM TB_MstData WHERE ID = 8")[0];
        QCOMPARE(row, (QVariantList{QString(""), kept, QString(""), QStringLiteral("1999/04/13")}));
        QCOMPARE(f->state.PhotoPath[1], kept);
        QVERIFY(!ed->Ima_Syasin[1]->pixmap().isNull());
        QVERIFY(!ed->WK_Up);

        whenOpens<QDialog>([](QDialog* picker) {
            QCOMPARE(picker->objectName(), QStringLiteral("Frm_Setting"));
            picker->reject();
        });
        QTest::mouseClick(ed->Ima_Syasin[2], Qt::RightButton);
        QCOMPARE(f->state.PhotoIndex, qint16(2));
        QVERIFY(ed->WK_Up);
        ed->close();
    }

    void menuOpensTheEditor()
    {
        whenOpens<Frm_R>([](Frm_R* ed) {
            QCOMPARE(ed->Cmd_OK->text(), QStringLiteral("追　加"));
            ed->Cmd_Cancel_Click();
        });
        w->Mnu_Ins->trigger();
        QCOMPARE(f->state.EditMode, qint16(1));
    }
};

QTEST_MAIN(TstEditor)
#include "tst_editor.moc"
