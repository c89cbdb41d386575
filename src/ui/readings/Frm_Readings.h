#pragma once

#include "core/ContactId.h"

#include <QDialog>

class ContactDb;
class QPushButton;
class QTableWidget;

// Readings for the people already in the book: everyone whose name holds kanji and who has no
// reading, with the first suggestion for each. The user ticks, corrects and stores them in
// one step, all or none.
class Frm_Readings : public QDialog
{
    Q_OBJECT

public:
    Frm_Readings(ContactDb& db, QWidget* parent = nullptr);

    QTableWidget* Lst_Readings = nullptr;
    QPushButton* Cmd_OK = nullptr;
    QPushButton* Cmd_Cancel = nullptr;

signals:
    // Readings were stored for this many people.
    void readingsStored(int people);

private:
    void store();

    ContactDb& m_db;
};
