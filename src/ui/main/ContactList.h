#pragma once

#include "core/TextRows.h"

#include <QListView>
#include <QStringList>

class ContactListModel;

// The list of people: texts kept end to end in a model of its own rather than one item object
// or one string per row, since it is refilled with tens of thousands of rows at a press of the
// sex button.
class ContactList : public QListView
{
    Q_OBJECT

public:
    explicit ContactList(QWidget* parent = nullptr);

    // Replaces every row; afterwards no row is current or selected.
    void setTexts(TextRows texts);
    QStringList texts() const;
    int count() const;
    QString text(int row) const;

    int currentRow() const;
    // Makes a row current and selected, as a click on it does.
    void setCurrentRow(int row);
    bool isRowSelected(int row) const;
    // The selected row, or -1. In this list the selection, not the current (focused) row, is
    // the person the user chose: a row can be current without being selected, after Tab.
    int selectedRow() const;
    QRect rowRect(int row) const;
    // What an empty, enabled list says inside itself.
    static QString emptyHint();

protected:
    void paintEvent(QPaintEvent* event) override;

signals:
    void currentRowChanged(int row);
    // A row became the selected one, by a click, the keys or code.
    void rowSelected(int row);

private:
    ContactListModel* m_model;
};
