// The main window's search field, its index of kana rows, the list's order and the coming
// birthdays: ways to find a person in the list.
#include "core/Clock.h"
#include "core/Log.h"
#include "core/SearchText.h"
#include "core/Settings.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "ui/AppState.h"
#include "ui/Named.h"
#include "ui/birthdays/Frm_Birthdays.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// The index's rows, in SearchText's section order, and what a screen reader says of each.
constexpr const char16_t* kIndexLabels[SearchText::SectionCount] = {
    u"あ", u"か", u"さ", u"た", u"な", u"は", u"ま", u"や", u"ら", u"わ", u"AZ", u"他"};
// Spoken by screen readers and used to begin each button's tooltip; must keep the same order and
// count as kIndexLabels, one entry per SearchText section.
constexpr const char16_t* kIndexNames[SearchText::SectionCount] = {
    u"あ行", u"か行", u"さ行", u"た行", u"な行", u"は行",
    u"ま行", u"や行", u"ら行", u"わ行", u"A–Z",  u"その他"};

} // namespace

void Frm_Main::buildSearch()
{
    Txt_Search = named(new QLineEdit, "Txt_Search");
    Txt_Search->setFixedWidth(196);
    Txt_Search->setPlaceholderText(QStringLiteral("検索 (Ctrl+F)"));
    Txt_Search->setClearButtonEnabled(true);
    Txt_Search->setToolTip(QStringLiteral("入力した文字を含む人だけを一覧に表示します。"));
    Txt_Search->setAccessibleName(QStringLiteral("検索"));
    Txt_Search->setAccessibleDescription(Txt_Search->toolTip());
    // Names are typed in Japanese.
    Txt_Search->setAttribute(Qt::WA_InputMethodEnabled, true);
    // Lets this window's eventFilter() see the field's events as well as the list's.
    Txt_Search->installEventFilter(this);
    // Only committed text changes the field's text: an input method's unfinished text does not
    // narrow the list.
    connect(Txt_Search, &QLineEdit::textChanged, this, &Frm_Main::Txt_Search_Change);
    // Ctrl+F belongs to the whole window, not the field. It does nothing while locked, and
    // selectAll() makes the next typed text replace the old search words.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        if (isLocked())
            return;
        Txt_Search->setFocus(Qt::ShortcutFocusReason);
        Txt_Search->selectAll();
    });
}

QWidget* Frm_Main::buildIndex()
{
    auto* index = new QWidget;
    index->setObjectName(QStringLiteral("Fra_Index"));
    auto* column = new QVBoxLayout(index);
    column->setContentsMargins(1, 0, 0, 0);
    column->setSpacing(0);
    // A copy of the window's font at 10 px, so that twelve buttons fit down the column beside the
    // list.
    QFont small = font();
    small.setPixelSize(10);
    for (int section = 0; section < SearchText::SectionCount; ++section) {
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("Cmd_Index%1").arg(section));
        b->setText(QString::fromUtf16(kIndexLabels[section]));
        b->setFont(small);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::TabFocus);
        // A fixed width with an expanding height and a stretch of 1 makes the twelve buttons share
        // the column's height equally, each at least 10 px tall.
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setFixedWidth(17);
        b->setMinimumHeight(10);
        const QString name = QString::fromUtf16(kIndexNames[section]);
        b->setToolTip(name + QStringLiteral("の最初の人へ移ります。"));
        b->setAccessibleName(name);
        b->setAccessibleDescription(b->toolTip());
        // `section` is captured by value, so each button reports its own kana row.
        connect(b, &QToolButton::clicked, this, [this, section] { Cmd_Index_Click(section); });
        column->addWidget(b, 1);
        Cmd_Index[size_t(section)] = b;
    }
    return index;
}

void Frm_Main::setListViewsEnabled(bool enabled)
{
    Txt_Search->setEnabled(enabled);
    for (QToolButton* b : Cmd_Index)
        b->setEnabled(enabled);
    Mnu_OrderByNickname->setEnabled(enabled);
    Mnu_OrderByReading->setEnabled(enabled);
    Mnu_Birthdays->setEnabled(enabled);
    // Turning the views off also closes the birthdays window, since choosing a person there would
    // change the list's selection.
    if (!enabled && m_birthdays)
        m_birthdays->close();
}

void Frm_Main::peopleChanged()
{
    // Once cleared, the index counts as not built, so prepareSearch() reads it again before the
    // next search.
    m_searchIndex.clear();
}

void Frm_Main::showListed()
{
    // With no search words, the whole filter is shown. The texts, the IDs and the section bytes
    // always stay parallel, row for row.
    if (m_searchWords.isEmpty()) {
        Lst_Name->setTexts(m_listed.texts);
        Lst_ID = m_listed.ids;
        m_shownSections = m_listed.sections;
        return;
    }
    prepareSearch();
    TextRows texts;
    QList<ContactId> ids;
    QByteArray sections;
    // Keeps or drops a row's text, ID and section together, so Lst_ID and m_shownSections still
    // match the rows of Lst_Name.
    for (qsizetype row = 0; row < m_listed.ids.size(); ++row) {
        if (!m_searchIndex.matches(m_listed.ids[row], m_searchWords))
            continue;
        texts.append(m_listed.texts.at(row));
        ids.append(m_listed.ids[row]);
        sections.append(m_listed.sections[row]);
    }
    Lst_Name->setTexts(std::move(texts));
    Lst_ID = std::move(ids);
    m_shownSections = std::move(sections);
}

void Frm_Main::prepareSearch()
{
    if (m_searchIndex.isBuilt())
        return;
    BusyCursor::on();
    // A failed read is only logged, and the busy cursor is turned off either way.
    if (const DbStatus built = m_searchIndex.build(*m_state.ContactDb); !built)
        qCWarning(lcWindows) << "search not read:" << built.error();
    BusyCursor::off();
}

void Frm_Main::Txt_Search_Change()
{
    if (isLocked())
        return;
    const QStringList words = SearchText::words(Txt_Search->text());
    // When the same words come out again, the list is not refilled.
    if (words == m_searchWords)
        return;
    m_searchWords = words;
    showListed();
}

void Frm_Main::Cmd_Index_Click(int section)
{
    if (isLocked())
        return;
    // The first person of the row, else of the next row that has anybody.
    for (int s = section; s < SearchText::SectionCount; ++s) {
        // m_shownSections holds each shown row's section number as one byte, so indexOf() finds
        // the row's first person. For example, a click on さ (2) with nobody under さ but somebody
        // under た scrolls to the first た row at s = 3. When no later row has anybody either,
        // nothing moves.
        const qsizetype row = m_shownSections.indexOf(char(s));
        if (row >= 0) {
            Lst_Name->setCurrentRow(int(row));
            Lst_Name->scrollTo(Lst_Name->model()->index(int(row), 0),
                               QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void Frm_Main::Mnu_Order_Click(Listing::ListOrder order)
{
    // A refused or repeated choice puts the two check marks back to the order in force.
    if (isLocked() || order == m_state.ListOrder) {
        Mnu_OrderByNickname->setChecked(m_state.ListOrder == Listing::ListOrder::ByNickname);
        Mnu_OrderByReading->setChecked(m_state.ListOrder == Listing::ListOrder::ByReading);
        return;
    }
    m_state.ListOrder = order;
    // The order is stored as "1" for by reading and "0" otherwise.
    m_settings.write(SettingsStore::startupSection(), QStringLiteral("Order"),
                     order == Listing::ListOrder::ByReading ? QStringLiteral("1")
                                                            : QStringLiteral("0"));
    BusyCursor::on();
    FillContactList(m_state.SexFilter, selectedPlaceCode());
    BusyCursor::off();
}

void Frm_Main::Mnu_Birthdays_Click()
{
    if (isLocked())
        return;
    if (m_birthdays) {
        m_birthdays->raise();
        m_birthdays->activateWindow();
        return;
    }
    // Only one birthdays window exists at a time. It deletes itself on close, and the QPointer
    // then becomes null, so the next click makes a new one.
    m_birthdays = new Frm_Birthdays(*m_state.ContactDb, Clock::today(), this);
    m_birthdays->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_birthdays, &Frm_Birthdays::personChosen, this, [this](ContactId id) {
        // The lock may have come on while the birthdays window was open.
        if (!isLocked())
            selectPerson(id);
    });
    m_birthdays->show();
}

bool Frm_Main::selectPerson(ContactId id)
{
    qsizetype row = Lst_ID.indexOf(id);
    // The search is cleared only when the person is not already in the list. Clearing it refills
    // the list through Txt_Search_Change().
    if (row < 0 && !Txt_Search->text().isEmpty()) {
        Txt_Search->clear();
        row = Lst_ID.indexOf(id);
    }
    if (row < 0) {
        // Hidden by the filters: everybody at every place, as the sex button's third press
        // and 全て show them.
        if (m_state.SexFilter != 3) {
            m_state.SexFilter = 3;
            setSexPicture(m_state.SexFilter);
            m_settings.SaveSexFilter(m_state.SexFilter);
        }
        // Index 0 is 全て. Setting it may itself refill the list through the combo's handler, and
        // the explicit FillContactList() makes sure the wider sex filter is applied.
        Cmb_ContactPosition->setCurrentIndex(0);
        FillContactList(m_state.SexFilter, selectedPlaceCode());
        row = Lst_ID.indexOf(id);
    }
    // The person is not found even with everybody at every place shown, so they are not stored.
    if (row < 0)
        return false;
    Lst_Name->setCurrentRow(int(row));
    // EnsureVisible scrolls only as far as needed, unlike the index, which puts its row at the
    // top.
    Lst_Name->scrollTo(Lst_Name->model()->index(int(row), 0), QAbstractItemView::EnsureVisible);
    return true;
}
