/*
 * Fills the table in the constructor, before the window is shown: one row per person the contact
 * store returns, with a tick, the nickname and name (read-only) and an editable reading holding
 * the first suggestion. store() takes the ticked rows that have a non-empty reading, checks each
 * against the furigana field's length limit, and writes them all in one setReadings call stamped
 * with today's text. The count that call returns goes out in readingsStored. When the list cannot
 * be loaded, the window stays empty and only Cancel does anything useful.
 */
#include "ui/readings/Frm_Readings.h"

#include "core/Clock.h"
#include "core/NameReadings.h"
#include "core/PersonFields.h"
#include "db/ContactStore.h"
#include "db/ReadingSuggester.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "ui/DialogButtons.h"
#include "ui/Named.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// Column indexes of the table. TakeColumn holds the checkbox and, under Qt::UserRole, the person's
// id that store() reads back.
enum Column { TakeColumn, NickNameColumn, NameColumn, ReadingColumn };

} // namespace

Frm_Readings::Frm_Readings(ContactDb& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("Frm_Readings"));
    setWindowTitle(QStringLiteral("ふりがなの一括入力"));
    auto* all = new QVBoxLayout(this);
    auto* help = new QLabel(
        QStringLiteral("名前に漢字があり、ふりがなのない人です。登録する人にチェックを付け、"
                       "ふりがなを確かめて（ダブルクリックで直せます）「登録」を押してください。"));
    help->setWordWrap(true);
    all->addWidget(help);

    Lst_Readings = named(new QTableWidget(0, 4), "Lst_Readings");
    Lst_Readings->setAccessibleName(QStringLiteral("ふりがなのない人"));
    Lst_Readings->setHorizontalHeaderLabels({QStringLiteral("登録"), QStringLiteral("ニックネーム"),
                                             QStringLiteral("名前"), QStringLiteral("ふりがな")});
    Lst_Readings->verticalHeader()->hide();
    Lst_Readings->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lst_Readings->setSelectionMode(QAbstractItemView::SingleSelection);
    Lst_Readings->setEditTriggers(QAbstractItemView::DoubleClicked |
                                  QAbstractItemView::EditKeyPressed);
    Lst_Readings->horizontalHeader()->setSectionResizeMode(ReadingColumn, QHeaderView::Stretch);
    all->addWidget(Lst_Readings, 1);

    const DialogButtons buttons = dialogButtons(QStringLiteral("登録"));
    Cmd_OK = buttons.ok;
    Cmd_Cancel = buttons.cancel;
    all->addLayout(buttons.row);
    connect(Cmd_OK, &QPushButton::clicked, this, &Frm_Readings::store);
    connect(Cmd_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 420);

    BusyCursor::on();
    const auto people = ContactStore(m_db).peopleWithoutReading();
    // The busy cursor is turned off before the notice on this path, and after filling on the
    // other, so it is never left on.
    if (!people) {
        BusyCursor::off();
        Dialogs::notice(this, QStringLiteral("一覧を読み込めませんでした。\n") + people.error());
        return;
    }
    // Every suggestion needs the dictionaries: wait for them here, once.
    ReadingSuggester::dictionaries().waitUntilLoaded(30000);
    ReadingSuggester suggester(m_db);
    Lst_Readings->setRowCount(int(people->size()));
    for (int row = 0; row < people->size(); ++row) {
        const ContactStore::Unread& p = (*people)[row];
        // value(0) gives an empty string when no suggestion comes back. That row is then unticked
        // and its reading blank, so the user must type one and tick it.
        const QString first = suggester.suggest(p.name, QString(), 1).value(0);
        auto* take = new QTableWidgetItem;
        take->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        take->setCheckState(first.isEmpty() ? Qt::Unchecked : Qt::Checked);
        // The id is kept as qlonglong and read back with toLongLong in store(), so rows can be
        // matched to people in any order.
        take->setData(Qt::UserRole, QVariant(qlonglong(p.id)));
        Lst_Readings->setItem(row, TakeColumn, take);
        for (const auto& [column, text] :
             {std::pair{NickNameColumn, p.nickName}, std::pair{NameColumn, p.name}}) {
            auto* item = new QTableWidgetItem(text);
            // These items lack ItemIsEditable. Only the reading item, left with default flags, can
            // be changed by double-click or the edit key.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            Lst_Readings->setItem(row, column, item);
        }
        Lst_Readings->setItem(row, ReadingColumn, new QTableWidgetItem(first));
    }
    Lst_Readings->resizeColumnsToContents();
    BusyCursor::off();
}

void Frm_Readings::store()
{
    QList<std::pair<ContactId, QString>> readings;
    const FieldInfo& field = fieldInfo(Field::Furigana);
    for (int row = 0; row < Lst_Readings->rowCount(); ++row) {
        const QTableWidgetItem* take = Lst_Readings->item(row, TakeColumn);
        const QString reading = Lst_Readings->item(row, ReadingColumn)->text().trimmed();
        // Unticked rows and blank or all-space readings are skipped without a word. A ticked row
        // whose reading was cleared is simply not stored.
        if (take->checkState() != Qt::Checked || reading.isEmpty())
            continue;
        // The first over-long reading stops everything before the store is called: its row is
        // selected and nothing is written, so the store is all or none.
        if (reading.size() > field.maxLength) {
            Lst_Readings->selectRow(row);
            Dialogs::notice(this, QString::fromUtf16(field.tooLong));
            return;
        }
        readings.append({take->data(Qt::UserRole).toLongLong(), reading});
    }
    // Nothing to store closes the window as cancelled, with no database call and no signal.
    if (readings.isEmpty()) {
        reject();
        return;
    }
    const auto stored = ContactStore(m_db).setReadings(readings, Clock::todayText());
    // On failure the window stays open with the user's ticks and edits, so they can try again.
    if (!stored) {
        Dialogs::notice(this,
                        QStringLiteral("ふりがなを登録できませんでした。\n") + stored.error());
        return;
    }
    // The number emitted is what setReadings returns, not readings.size().
    emit readingsStored(*stored);
    accept();
}
