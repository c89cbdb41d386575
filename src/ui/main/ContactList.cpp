#include "ui/main/ContactList.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QPainter>

class ContactListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setTexts(TextRows texts)
    {
        beginResetModel();
        m_texts = std::move(texts);
        endResetModel();
    }
    const TextRows& texts() const { return m_texts; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_texts.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || index.row() >= m_texts.size() ||
            (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return m_texts.at(index.row()).toString();
    }

private:
    TextRows m_texts;
};

ContactList::ContactList(QWidget* parent) : QListView(parent), m_model(new ContactListModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { emit currentRowChanged(current.row()); });
    // A mouse press makes the row current before it selects it, and Space or a click on the
    // row that Tab made current selects it without changing the current row: the selection
    // is what tells that a person was chosen.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const int row = selectedRow();
        if (row >= 0)
            emit rowSelected(row);
    });
}

void ContactList::setTexts(TextRows texts)
{
    m_model->setTexts(std::move(texts));
}

QStringList ContactList::texts() const
{
    return m_model->texts().toStringList();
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

int ContactList::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QRect ContactList::rowRect(int row) const
{
    return visualRect(m_model->index(row));
}

void ContactList::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    // A new book shows an empty list, and adding is only in the list's pop-up menu: say how
    // to reach it. Drawn, not an item, so that the list's rows stay the people alone. A locked
    // (disabled) list offers nothing to add.
    if (count() > 0 || !isEnabled())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    const QRect area = viewport()->rect().adjusted(8, 8, -8, -8);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, emptyHint());
}

QString ContactList::emptyHint()
{
    return QStringLiteral("一覧に表示する人がいません。\n\n"
                          "人を追加するには、ここを右クリックするか、メニューキーを押して"
                          "「追加」を選んでください。");
}
