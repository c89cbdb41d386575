/*
 * Shows each person whose card conflicts after a sync, one table row per conflicting field. The
 * person and choice cells span those rows, with values shown through shown(). Each person gets a
 * pair of radio buttons in its own QButtonGroup; m_choices[n] belongs to m_conflicts[n]. OK walks
 * the people in order, skips those with no choice, builds the person to keep and stores it with
 * the conflict's href, etag and card through SyncState::keepChosen. peopleChanged is emitted once
 * when anything was stored.
 */
#include "ui/sync/Frm_SyncConflicts.h"

#include "core/PersonFields.h"
#include "db/ContactDb.h"
#include "db/Listing.h"
#include "db/SyncState.h"
#include "platform/Dialogs.h"
#include "ui/DialogButtons.h"
#include "ui/Named.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// Sex and the three image fields get fixed labels. Any other field uses its label when the first
// unit is non-zero, and its column name otherwise.
QString fieldLabel(Field field)
{
    switch (field) {
    case Field::Sex:
        return QStringLiteral("性別");
    case Field::Image0:
    case Field::Image1:
    case Field::Image2:
        return QStringLiteral("写真");
    default:
        break;
    }
    const FieldInfo& info = fieldInfo(field);
    return info.label[0] ? QString::fromUtf16(info.label) : QString::fromLatin1(info.column);
}

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

Frm_SyncConflicts::Frm_SyncConflicts(ContactDb& db, QList<SyncEngine::PersonConflict> conflicts,
                                     QString today, QWidget* parent)
    : QDialog(parent), m_db(db), m_conflicts(std::move(conflicts)), m_today(std::move(today))
{
    setObjectName(QStringLiteral("Frm_SyncConflicts"));
    setWindowTitle(QStringLiteral("同期で食い違った値"));
    // Place names are loaded before the rows are built, because shown() looks them up while
    // filling the value cells.
    Listing::forEachPlace(m_db, [this](const QString& name, const QString& code) {
        m_placeNames.insert(code, name);
    });

    auto* all = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("次の人は、このパソコンとサーバーの両方で同じ項目が別の値に変えられて"
                       "います。人ごとに、残す値を選んでください。選ばなかった人は、"
                       "次の同期でもう一度ここに出ます。"));
    intro->setWordWrap(true);
    all->addWidget(intro);

    Tbl_SyncConflicts = named(new QTableWidget, "Tbl_SyncConflicts");
    Tbl_SyncConflicts->setAccessibleName(QStringLiteral("食い違った値"));
    Tbl_SyncConflicts->setColumnCount(5);
    Tbl_SyncConflicts->setHorizontalHeaderLabels(
        {QStringLiteral("人"), QStringLiteral("項目"), QStringLiteral("このパソコンの値"),
         QStringLiteral("サーバーの値"), QStringLiteral("残す値")});
    Tbl_SyncConflicts->verticalHeader()->hide();
    Tbl_SyncConflicts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tbl_SyncConflicts->setSelectionMode(QAbstractItemView::NoSelection);
    Tbl_SyncConflicts->setWordWrap(true);
    all->addWidget(Tbl_SyncConflicts, 1);

    int row = 0;
    for (int n = 0; n < m_conflicts.size(); ++n) {
        const SyncEngine::PersonConflict& person = m_conflicts[n];
        const int first = row;
        // A person with no conflicting fields still gets one row, so their choice buttons have a
        // cell. That row's person cell stays empty. With three fields, rows is 3 and the next
        // person starts three rows down.
        const int rows = int(std::max<qsizetype>(person.fields.size(), 1));
        Tbl_SyncConflicts->setRowCount(row + rows);
        for (const CardMerge::Conflict& c : person.fields) {
            Tbl_SyncConflicts->setItem(row, PersonColumn, cell(person.nickName));
            Tbl_SyncConflicts->setItem(row, FieldColumn, cell(fieldLabel(c.field)));
            Tbl_SyncConflicts->setItem(row, LocalColumn, cell(shown(c.field, c.local)));
            Tbl_SyncConflicts->setItem(row, ServerColumn, cell(shown(c.field, c.server)));
            ++row;
        }
        // Setting row from first and rows also covers the empty case, where the loop did not
        // advance it.
        row = first + rows;
        // Spans are set only for more than one row. With rows 3, the person and choice cells cover
        // rows first to first+2.
        if (rows > 1) {
            Tbl_SyncConflicts->setSpan(first, PersonColumn, rows, 1);
            Tbl_SyncConflicts->setSpan(first, ChoiceColumn, rows, 1);
        }
        // One choice for the whole person: a card is sent whole.
        auto* choice = new QWidget;
        auto* buttons = new QHBoxLayout(choice);
        buttons->setContentsMargins(4, 0, 4, 0);
        auto* local = new QRadioButton(QStringLiteral("このパソコンの値"));
        auto* server = new QRadioButton(QStringLiteral("サーバーの値"));
        local->setObjectName(QStringLiteral("Op_SyncLocal%1").arg(n));
        server->setObjectName(QStringLiteral("Op_SyncServer%1").arg(n));
        local->setAccessibleName(person.nickName + QStringLiteral("：このパソコンの値"));
        server->setAccessibleName(person.nickName + QStringLiteral("：サーバーの値"));
        buttons->addWidget(local);
        buttons->addWidget(server);
        // No button starts checked, so checkedId() is -1 until the user picks a side.
        auto* group = new QButtonGroup(this);
        group->addButton(local, Local);
        group->addButton(server, Server);
        // Appended in the same order as m_conflicts, which Cmd_OK_Click relies on when it indexes
        // both with n.
        m_choices << group;
        Tbl_SyncConflicts->setCellWidget(first, ChoiceColumn, choice);
    }
    Tbl_SyncConflicts->resizeColumnsToContents();
    Tbl_SyncConflicts->resizeRowsToContents();
    Tbl_SyncConflicts->horizontalHeader()->setStretchLastSection(true);

    const DialogButtons buttons = dialogButtons(QStringLiteral("OK"));
    Cmd_OK = buttons.ok;
    Cmd_Cancel = buttons.cancel;
    all->addLayout(buttons.row);
    resize(720, 420);

    connect(Cmd_OK, &QPushButton::clicked, this, &Frm_SyncConflicts::Cmd_OK_Click);
    connect(Cmd_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

Frm_SyncConflicts::~Frm_SyncConflicts() = default;

// Sex "0" shows as 女 and any other non-empty value as 男. A place code shows its name, or the code
// itself when it is not listed. Empty values and other fields pass through unchanged.
QString Frm_SyncConflicts::shown(Field field, const QString& value) const
{
    if (field == Field::Sex && !value.isEmpty())
        return value == u"0" ? QStringLiteral("女") : QStringLiteral("男");
    if (field == Field::Place && !value.isEmpty())
        return m_placeNames.value(value, value);
    return value;
}

void Frm_SyncConflicts::Cmd_OK_Click()
{
    bool changed = false;
    for (int n = 0; n < m_conflicts.size(); ++n) {
        const SyncEngine::PersonConflict& conflict = m_conflicts[n];
        const int chosen = m_choices[n]->checkedId();
        // A person with neither side chosen is skipped and nothing of theirs is stored.
        if (chosen != Server && chosen != Local)
            continue;
        // The merged person (the other side's changes that did not conflict are in it), with
        // the chosen side's values in the conflicting fields; the server's card it was merged
        // with becomes the one the next sync sends over, so nothing of either side is lost.
        Person person = conflict.merged;
        // When the local side is chosen, no field of the merged person is overwritten.
        if (chosen == Server) {
            for (const CardMerge::Conflict& c : conflict.fields) {
                // INTEGER fields get a number or, when empty, a null QVariant. For example "12"
                // becomes 12. Other fields get the server's text as it is.
                const bool number = QByteArray(fieldInfo(c.field).type) == "INTEGER";
                person.set(c.field,
                           number ? (c.server.isEmpty() ? QVariant() : QVariant(c.server.toInt()))
                                  : QVariant(c.server));
            }
        }
        const DbStatus done = SyncState::keepChosen(m_db, conflict.id, person, m_today,
                                                    conflict.href, conflict.etag, conflict.card);
        // People stored before this failure stay stored and are reported through peopleChanged
        // before the notice. The window stays open, and pressing OK again stores those people once
        // more.
        if (!done) {
            if (changed)
                emit peopleChanged();
            Dialogs::notice(this, QStringLiteral("「") + conflict.nickName +
                                      QStringLiteral("」さんの値を保存できませんでした。\n") +
                                      done.error());
            return;
        }
        changed = true;
    }
    // One signal for all stored people, and none when nothing was chosen.
    if (changed)
        emit peopleChanged();
    accept();
}
