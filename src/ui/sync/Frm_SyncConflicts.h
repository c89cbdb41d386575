#pragma once

#include "sync/SyncEngine.h"

#include <QDialog>
#include <QList>

class ContactDb;
class QButtonGroup;
class QPushButton;
class QTableWidget;

// The people a sync found changed in the same field both here and on the server: each field
// with the book's value and the server's side by side, and for each person the user's choice
// of which to keep. OK applies the choices: the person as merged, with the chosen side's values
// in the conflicting fields, is stored and marked, over the server's card it was merged with,
// so that the next sync sends it and neither side's other changes are lost. A person left
// unchosen, or キャンセル, leaves everything for the next sync, which finds the conflict again.
class Frm_SyncConflicts : public QDialog
{
    Q_OBJECT

public:
    // The columns of the table.
    enum Column { PersonColumn, FieldColumn, LocalColumn, ServerColumn, ChoiceColumn };

    Frm_SyncConflicts(ContactDb& db, QList<SyncEngine::PersonConflict> conflicts, QString today,
                      QWidget* parent = nullptr);
    ~Frm_SyncConflicts() override;

    QTableWidget* Tbl_SyncConflicts = nullptr;
    QPushButton* Cmd_OK = nullptr;
    QPushButton* Cmd_Cancel = nullptr;

signals:
    // Some choice was written into the book.
    void peopleChanged();

private:
    enum Choice { Local = 1, Server = 2 };
    QString shown(Field field, const QString& value) const;
    void Cmd_OK_Click();

    ContactDb& m_db;
    QList<SyncEngine::PersonConflict> m_conflicts;
    QString m_today;
    // One group per person, in the order of m_conflicts: このパソコンの値 / サーバーの値.
    QList<QButtonGroup*> m_choices;
    QHash<QString, QString> m_placeNames;
};
