#include "ui/main/ContactList.h"

#include <QItemSelectionModel>
#include <QStringListModel>

ContactList::ContactList(QWidget* parent) : QListView(parent), m_model(new QStringListModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { emit currentRowChanged(current.row()); });
}

void ContactList::setTexts(const QStringList& texts)
{
    m_model->setStringList(texts);
}

QStringList ContactList::texts() const
{
    return m_model->stringList();
}

int ContactList::count() const
{
    return m_model->rowCount();
}

QString ContactList::text(int row) const
{
    return m_model->index(row).data().toString();
}

int ContactList::currentRow() const
{
    return currentIndex().row();
}

void ContactList::setCurrentRow(int row)
{
    selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
}

bool ContactList::isRowSelected(int row) const
{
    return row >= 0 && selectionModel()->isRowSelected(row, QModelIndex());
}

QRect ContactList::rowRect(int row) const
{
    return visualRect(m_model->index(row));
}
