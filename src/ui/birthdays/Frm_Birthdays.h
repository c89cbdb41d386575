#pragma once

#include "core/ContactId.h"

#include <QDate>
#include <QDialog>

class BirthdayList;
class ContactDb;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The people whose birthday comes within the next 30 days, today's first, with the day, the
// days left and the age they turn. Choosing one reports them to whoever opened the window,
// which stays open for the next. Birthdays that name no date are only counted. The window is
// not modal; whoever opens it owns it.
class Frm_Birthdays : public QDialog
{
    Q_OBJECT

public:
    Frm_Birthdays(ContactDb& db, const QDate& today, QWidget* parent = nullptr);
    ~Frm_Birthdays() override;

    QTreeWidget* Lst_Birthdays = nullptr;
    QLabel* Lab_Nobody = nullptr;
    QLabel* Lab_Unreadable = nullptr;
    QPushButton* Cmd_Close = nullptr;

signals:
    // A person was clicked, or chosen by Enter or by the accessibility's action on their row.
    void personChosen(ContactId id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void fill(ContactDb& db, const QDate& today);
    void choose(const QTreeWidgetItem* item);

    BirthdayList* m_list = nullptr;
};
