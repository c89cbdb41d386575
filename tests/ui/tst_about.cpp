#include "TestSupport.h"

#include "platform/Launcher.h"
#include "ui/about/AboutInfo.h"
#include "ui/about/Frm_About.h"
#include "ui/main/Frm_Main.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

// The About window's address labels start the mail program and the browser on a click, as a
// button takes it: the left button pressed and released on the same label.
class TstAbout : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;
    std::unique_ptr<Frm_About> about;
    QList<Launcher::Call> launched;

    void open()
    {
        Frm_Main* w = f->start();
        QVERIFY(w);
        f->state.MailFPath = QStringLiteral("/usr/bin");
        f->state.MailFName = QStringLiteral("mailer");
        f->state.MailAdd = QStringLiteral("mailto:");
        f->state.WWWFPath = QStringLiteral("/opt/web");
        f->state.WWWFName = QStringLiteral("browser");
        about = std::make_unique<Frm_About>(f->state, w, w);
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about.get()));
    }

    QLabel* label(const QString& name) const
    {
        auto* found = about->findChild<QLabel*>(name);
        if (!found)
            qFatal("no label %s", qPrintable(name));
        return found;
    }

    // The call the label's click makes.
    static Launcher::Call expectedCall(const QString& name)
    {
        if (name == u"lblMail")
            return {Launcher::Call::Kind::Start,
                    QStringLiteral("/usr/bin/mailer"),
                    {QStringLiteral("mailto:") + AboutInfo::mailAddress()}};
        return {Launcher::Call::Kind::Start,
                QStringLiteral("/opt/web/browser"),
                {AboutInfo::homepage()}};
    }

    void verifyOneLaunch(const QString& name)
    {
        QCOMPARE(launched.size(), 1);
        const Launcher::Call expected = expectedCall(name);
        QCOMPARE(launched[0].kind, expected.kind);
        QCOMPARE(launched[0].program, expected.program);
        QCOMPARE(launched[0].arguments, expected.arguments);
    }

    static void addLabels()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("mail address") << "lblMail";
        QTest::newRow("homepage") << "lblHP";
    }

private slots:
    void init()
    {
        f = std::make_unique<AppFixture>();
        launched.clear();
        Launcher::setHook([this](const Launcher::Call& call) {
            launched << call;
            return true;
        });
    }
    void cleanup()
    {
        if (about)
            about->close();
        about.reset();
        verifyNothingLeftOver(*f);
        f.reset();
    }

    void clickStartsTheProgram_data() { addLabels(); }
    void clickStartsTheProgram()
    {
        QFETCH(QString, name);
        open();
        QTest::mouseClick(label(name), Qt::LeftButton);
        verifyOneLaunch(name);
        QVERIFY(f->dialogs.boxes.isEmpty());
    }

    // Pressed on the label, released outside it (the label still gets the release: the
    // button went down over it): no click, nothing starts.
    void releasedOutsideStartsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("where");
        for (const char* name : {"lblMail", "lblHP"}) {
            for (const char* where : {"below the label", "left of the label", "off the window"})
                QTest::addRow("%s, %s", name, where) << name << where;
        }
    }
    void releasedOutsideStartsNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, where);
        open();
        QLabel* l = label(name);
        QPoint outside;
        if (where == u"below the label")
            outside = QPoint(l->width() / 2, l->height() + 5);
        else if (where == u"left of the label")
            outside = QPoint(-5, l->height() / 2);
        else
            outside = l->mapFrom(about.get(), QPoint(-50, -50));
        QVERIFY(!l->rect().contains(outside));
        QTest::mousePress(l, Qt::LeftButton, {}, l->rect().center());
        QTest::mouseMove(l, outside);
        QTest::mouseRelease(l, Qt::LeftButton, {}, outside);
        QVERIFY(launched.isEmpty());

        // The next click is a click again.
        QTest::mouseClick(l, Qt::LeftButton);
        verifyOneLaunch(name);
    }

    // As with a button, leaving the label with the button down and coming back before
    // releasing it is still a click.
    void releasedBackOnTheLabelStarts_data() { addLabels(); }
    void releasedBackOnTheLabelStarts()
    {
        QFETCH(QString, name);
        open();
        QLabel* l = label(name);
        QTest::mousePress(l, Qt::LeftButton, {}, l->rect().center());
        QTest::mouseMove(l, QPoint(l->width() / 2, l->height() + 20));
        QTest::mouseMove(l, l->rect().center());
        QTest::mouseRelease(l, Qt::LeftButton, {}, l->rect().center());
        verifyOneLaunch(name);
    }

    // A press that began elsewhere and a release over the label is no click of the label.
    void pressedElsewhereStartsNothing_data() { addLabels(); }
    void pressedElsewhereStartsNothing()
    {
        QFETCH(QString, name);
        open();
        QLabel* l = label(name);
        QLabel* title = label(QStringLiteral("lblTitle"));
        QTest::mousePress(title, Qt::LeftButton, {}, title->rect().center());
        QTest::mouseRelease(l, Qt::LeftButton, {}, l->rect().center());
        QVERIFY(launched.isEmpty());
        // Pressed on the other address label and released on this one: nothing either.
        QLabel* other =
            label(name == u"lblMail" ? QStringLiteral("lblHP") : QStringLiteral("lblMail"));
        QTest::mousePress(other, Qt::LeftButton, {}, other->rect().center());
        QTest::mouseRelease(l, Qt::LeftButton, {}, l->rect().center());
        QVERIFY(launched.isEmpty());
    }

    void otherButtonsStartNothing_data() { addLabels(); }
    void otherButtonsStartNothing()
    {
        QFETCH(QString, name);
        open();
        QTest::mouseClick(label(name), Qt::RightButton);
        QTest::mouseClick(label(name), Qt::MiddleButton);
        QVERIFY(launched.isEmpty());
    }

    // A double click, as the windowing system delivers it (press, release, press, double
    // click, release), starts one program: its first click.
    void doubleClickStartsOneProgram_data() { addLabels(); }
    void doubleClickStartsOneProgram()
    {
        QFETCH(QString, name);
        open();
        QLabel* l = label(name);
        QTest::mouseClick(l, Qt::LeftButton);
        QTest::mousePress(l, Qt::LeftButton);
        QTest::mouseDClick(l, Qt::LeftButton);
        QTest::mouseRelease(l, Qt::LeftButton);
        verifyOneLaunch(name);
    }

    // Without a program chosen a click does nothing; a program that cannot start is reported.
    void withoutAProgramNothingStarts_data() { addLabels(); }
    void withoutAProgramNothingStarts()
    {
        QFETCH(QString, name);
        open();
        f->state.MailFName.clear();
        f->state.WWWFName.clear();
        QTest::mouseClick(label(name), Qt::LeftButton);
        QVERIFY(launched.isEmpty());
        QVERIFY(f->dialogs.boxes.isEmpty());
    }
    void aProgramThatCannotStartIsReported_data() { addLabels(); }
    void aProgramThatCannotStartIsReported()
    {
        QFETCH(QString, name);
        open();
        Launcher::setHook([this](const Launcher::Call& call) {
            launched << call;
            return false;
        });
        f->dialogs.answer(QMessageBox::Ok);
        QTest::mouseClick(label(name), Qt::LeftButton);
        QCOMPARE(launched.size(), 1);
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0],
                  name == u"lblMail" ? QStringLiteral("なんらかの理由で起動できません。"
                                                      "メーラーの設定をもう一度行ってください。")
                                     : QStringLiteral("なんらかの理由で起動できません。"
                                                      "ブラウザの設定をもう一度行ってください。"),
                  QMessageBox::Warning);
    }
};

QTEST_MAIN(TstAbout)
#include "tst_about.moc"
