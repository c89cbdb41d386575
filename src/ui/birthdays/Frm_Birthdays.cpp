#include "ui/birthdays/Frm_Birthdays.h"

#include "db/ContactStore.h"
#include "platform/Dialogs.h"
#include "ui/CentreOverMain.h"
#include "ui/Named.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace
{

enum Column { DateColumn, DaysColumn, NickNameColumn, AgeColumn };

const QString Nobody = QStringLiteral("30日以内に誕生日を迎える人はいません。");

QString dateText(const ComingBirthday& b)
{
    // "MM/dd", made by hand: a date's own formatting reads a locale and a pattern per row.
    auto twoDigits = [](int n) -> QString {
        return QString(QChar(char16_t(u'0' + n / 10))) + QChar(char16_t(u'0' + n % 10));
    };
    QString text = twoDigits(b.celebrated.month()) + u'/' + twoDigits(b.celebrated.day());
    // The day stands in for a 29 February the year has not got: the birthday itself is shown
    // beside it.
    if (b.celebrated.month() != b.born.month() || b.celebrated.day() != b.born.day())
        text += QStringLiteral(" (") + QString::number(b.born.month()) + u'/' +
                QString::number(b.born.day()) + u')';
    return text;
}

} // namespace

// The list, telling its owner of a click on a row: the left button pressed and released on the
// same row, whichever of its cells. It also says whether it is handling the mouse, so that the
// activation a double click (or, on some desktops, a single click) brings is not reported a
// second time.
class BirthdayList : public QTreeWidget
{
public:
    std::function<void(QTreeWidgetItem*)> rowClicked;
    bool handlingMouse() const { return m_handlingMouse; }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed = nullptr;
        if (event->button() == Qt::LeftButton)
            m_pressed = itemAt(event->position().toPoint());
        QScopedValueRollback handling(m_handlingMouse, true);
        QTreeWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QTreeWidgetItem* pressed = std::exchange(m_pressed, nullptr);
        {
            QScopedValueRollback handling(m_handlingMouse, true);
            QTreeWidget::mouseReleaseEvent(event);
        }
        if (event->button() == Qt::LeftButton && pressed &&
            itemAt(event->position().toPoint()) == pressed && rowClicked)
            rowClicked(pressed);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // The second press of a double click: its click was the first one.
        m_pressed = nullptr;
        QScopedValueRollback handling(m_handlingMouse, true);
        QTreeWidget::mouseDoubleClickEvent(event);
    }

private:
    QTreeWidgetItem* m_pressed = nullptr;
    bool m_handlingMouse = false;
};

Frm_Birthdays::Frm_Birthdays(ContactDb& db, const QDate& today, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_Birthdays"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    setWindowTitle(QStringLiteral("近日の誕生日"));
    buildWindow();
    fill(db, today);
    if (parent)
        CentreOverMain(this, parent);
}

Frm_Birthdays::~Frm_Birthdays() = default;

void Frm_Birthdays::buildWindow()
{
    m_list = named(new BirthdayList, "Lst_Birthdays");
    Lst_Birthdays = m_list;
    Lst_Birthdays->setAccessibleName(QStringLiteral("近日の誕生日の一覧"));
    Lst_Birthdays->setRootIsDecorated(false);
    Lst_Birthdays->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lst_Birthdays->setSelectionMode(QAbstractItemView::SingleSelection);
    Lst_Birthdays->setSortingEnabled(false);
    Lst_Birthdays->setUniformRowHeights(true);
    Lst_Birthdays->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lst_Birthdays->setHeaderLabels({QStringLiteral("日付"), QStringLiteral("あと"),
                                    QStringLiteral("ニックネーム"), QStringLiteral("年齢")});
    QHeaderView* header = Lst_Birthdays->header();
    header->setAccessibleName(QStringLiteral("列の見出し"));
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    // Widths from the widest text each column can hold, so that no row needs measuring.
    const QFontMetrics metrics(Lst_Birthdays->font());
    const int padding = 2 * metrics.horizontalAdvance(u'0');
    header->resizeSection(DateColumn,
                          metrics.horizontalAdvance(QStringLiteral("00/00 (0/00)")) + padding);
    header->resizeSection(DaysColumn, metrics.horizontalAdvance(QStringLiteral("00日")) + padding);
    header->resizeSection(AgeColumn, metrics.horizontalAdvance(QStringLiteral("000歳")) + padding);
    header->setSectionResizeMode(NickNameColumn, QHeaderView::Stretch);
    Lst_Birthdays->headerItem()->setTextAlignment(DaysColumn, Qt::AlignRight | Qt::AlignVCenter);
    Lst_Birthdays->headerItem()->setTextAlignment(AgeColumn, Qt::AlignRight | Qt::AlignVCenter);

    Lab_Nobody = named(new QLabel(Nobody), "Lab_Nobody");
    Lab_Nobody->setTextFormat(Qt::PlainText);
    Lab_Nobody->setAlignment(Qt::AlignCenter);
    Lab_Nobody->setWordWrap(true);
    Lab_Nobody->hide();
    Lab_Unreadable = named(new QLabel, "Lab_Unreadable");
    Lab_Unreadable->setTextFormat(Qt::PlainText);
    Lab_Unreadable->setWordWrap(true);
    Lab_Unreadable->hide();

    Cmd_Close = named(new QPushButton(QStringLiteral("閉じる")), "Cmd_Close");
    // Enter chooses the current person; it closes the window only from this button.
    Cmd_Close->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_Close);
    auto* all = new QVBoxLayout(this);
    all->addWidget(Lst_Birthdays, 1);
    all->addWidget(Lab_Nobody, 1);
    all->addWidget(Lab_Unreadable);
    all->addLayout(buttons);
    resize(header->sectionSize(DateColumn) + header->sectionSize(DaysColumn) +
               header->sectionSize(AgeColumn) + 20 * metrics.horizontalAdvance(u'あ'),
           24 * metrics.height());

    m_list->rowClicked = [this](QTreeWidgetItem* item) { choose(item); };
    connect(Lst_Birthdays, &QTreeWidget::activated, this, [this](const QModelIndex& index) {
        if (!m_list->handlingMouse())
            choose(Lst_Birthdays->topLevelItem(index.row()));
    });
    connect(Cmd_Close, &QPushButton::clicked, this, &QDialog::reject);
}

void Frm_Birthdays::fill(ContactDb& db, const QDate& today)
{
    const auto coming = ContactStore(db).comingBirthdays(today);
    if (!coming) {
        Dialogs::notice(this, QStringLiteral("誕生日を読み込めませんでした。\n") + coming.error());
        return;
    }
    QList<QTreeWidgetItem*> rows;
    rows.reserve(coming->people.size());
    for (const ComingBirthday& b : coming->people) {
        auto* row = new QTreeWidgetItem;
        row->setText(DateColumn, dateText(b));
        row->setText(DaysColumn, b.daysLeft == 0 ? QStringLiteral("今日")
                                                 : QString::number(b.daysLeft) + u'日');
        row->setText(NickNameColumn, b.nickName);
        row->setText(AgeColumn, QString::number(b.turning) + u'歳');
        row->setTextAlignment(DaysColumn, Qt::AlignRight | Qt::AlignVCenter);
        row->setTextAlignment(AgeColumn, Qt::AlignRight | Qt::AlignVCenter);
        row->setData(DateColumn, Qt::UserRole, QVariant(qlonglong(b.id)));
        rows << row;
    }
    Lst_Birthdays->addTopLevelItems(rows);
    if (rows.isEmpty()) {
        Lst_Birthdays->hide();
        Lab_Nobody->show();
    }
    if (coming->unreadable > 0) {
        Lab_Unreadable->setText(QStringLiteral("日付として読めない誕生日が ") +
                                QString::number(coming->unreadable) +
                                QStringLiteral(" 件あり、一覧には入っていません。"));
        Lab_Unreadable->show();
    }
}

void Frm_Birthdays::choose(const QTreeWidgetItem* item)
{
    if (item)
        emit personChosen(item->data(DateColumn, Qt::UserRole).toLongLong());
}

void Frm_Birthdays::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The list has reported its current person already; only the button closes.
        if (focusWidget() == Cmd_Close)
            Cmd_Close->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event); // Esc closes
    }
}

void Frm_Birthdays::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred again now that the frame around the window is known.
    if (!event->spontaneous() && parentWidget())
        CentreOverMain(this, parentWidget());
}
