#include "ui/places/Frm_ContactPosition.h"
#include "ui/Named.h"

#include "core/StorableText.h"
#include "db/ContactDb.h"
#include "db/Listing.h"
#include "db/PlaceStore.h"
#include "platform/Dialogs.h"
#include "platform/Twips.h"
#include "ui/AppState.h"
#include "ui/Artwork.h"
#include "ui/CentreOverMain.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <functional>

namespace
{

// A button with its picture above its caption. A push button rather than a tool button: only
// a push button can be the dialog's default button, which Enter presses.
class PictureButton : public QPushButton
{
public:
    PictureButton(Artwork::Picture picture, const QString& text, QWidget* parent)
        : QPushButton(Artwork::icon(picture), text, parent)
    {
        setIconSize(QSize(28, 28));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, option);

        QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        if (isDown())
            area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
        const int textHeight = fontMetrics().height();
        const QSize picture = iconSize();
        const int top = area.top() + (area.height() - picture.height() - textHeight) / 2;
        const QRect pictureRect(area.left() + (area.width() - picture.width()) / 2, top,
                                picture.width(), picture.height());
        painter.drawPixmap(pictureRect,
                           icon().pixmap(picture, isEnabled() ? QIcon::Normal : QIcon::Disabled));
        const QRect textRect(area.left(), pictureRect.bottom() + 1, area.width(), textHeight);
        painter.drawItemText(textRect, Qt::AlignHCenter | Qt::AlignTop, palette(), isEnabled(),
                             caption, QPalette::ButtonText);
    }
};

// The place list tells which mouse button went down once the press has moved the selection.
// Only the left button moves it: as in the desktop's own list boxes, another button leaves
// the selection where it was. Neither does a press below the last place (or anywhere no place
// is drawn): the list would otherwise drop its selection when the button is released there,
// and 修正 and 削除 would then do nothing. The press is still reported: the place that stays
// selected is picked, as a press over the list picks the selected place.
class PlaceList : public QListWidget
{
public:
    using QListWidget::QListWidget;
    std::function<void(Qt::MouseButton)> mouseDown;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_leftSwallowed = !indexAt(event->position().toPoint()).isValid();
        if (event->button() == Qt::LeftButton && !m_leftSwallowed)
            QListWidget::mousePressEvent(event);
        else
            event->accept();
        if (mouseDown)
            mouseDown(event->button());
    }
    // The moves and the release that belong to a press kept from the list go with it.
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if ((event->buttons() & Qt::LeftButton) && m_leftSwallowed)
            event->accept();
        else
            QListWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && !m_leftSwallowed) {
            QListWidget::mouseReleaseEvent(event);
            return;
        }
        if (event->button() == Qt::LeftButton)
            m_leftSwallowed = false;
        event->accept();
    }

private:
    bool m_leftSwallowed = false;
};

// Only the blank U+0020 is trimmed: a full-width blank at either end is part of the name.
QString trimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

QString itemQuestion(const QString& name)
{
    return QStringLiteral("項目［ ") + name + QStringLiteral(" ］");
}

} // namespace

Frm_ContactPosition::Frm_ContactPosition(AppState& state, QWidget& main, QWidget* parent)
    : QDialog(parent), m_state(state), m_main(main)
{
    setObjectName(QStringLiteral("Frm_ContactPosition"));
    // A fixed border with neither minimise nor maximise button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(Artwork::icon(Artwork::Picture::AppIcon));
    buildWindow();
    Form_Load();
}

Frm_ContactPosition::~Frm_ContactPosition() = default;

void Frm_ContactPosition::buildWindow()
{
    setFixedSize(Twips::size(6210, 4080));

    auto* places = named(new PlaceList(this), "Lst_ContactPosition");
    places->mouseDown = [this](Qt::MouseButton button) { Lst_ContactPosition_MouseDown(button); };
    Lst_ContactPosition = places;
    Lst_ContactPosition->setGeometry(Twips::rect(45, 45, 3030, 2760));
    Lst_ContactPosition->setSelectionMode(QAbstractItemView::SingleSelection);

    // The codes, row for row with the names: never shown.
    Lst_ContactPositionCD = named(new QListWidget(this), "Lst_ContactPositionCD");
    Lst_ContactPositionCD->setGeometry(Twips::rect(2565, 45, 510, 2760));
    Lst_ContactPositionCD->hide();

    Lst_Name = named(new QListWidget(this), "Lst_Name");
    Lst_Name->setGeometry(Twips::rect(3150, 45, 3030, 2760));
    Lst_Name->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette grey = Lst_Name->palette();
    grey.setColor(QPalette::Base, QColor(192, 192, 192));
    Lst_Name->setPalette(grey);

    Lab_ContactPosition =
        named(new QLabel(QStringLiteral("出会った場所："), this), "Lab_ContactPosition");
    Lab_ContactPosition->setGeometry(Twips::rect(90, 2970, 1320, 195));
    Lab_ContactPosition->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont labelFont = Lab_ContactPosition->font();
    labelFont.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("Noto Sans CJK JP")});
    labelFont.setPointSize(9);
    labelFont.setItalic(true);
    Lab_ContactPosition->setFont(labelFont);

    Txt_Contactposition = named(new QLineEdit(this), "Txt_Contactposition");
    Txt_Contactposition->setGeometry(Twips::rect(1440, 2925, 4695, 270));

    auto button = [this](const char* name, Artwork::Picture picture, const QString& text,
                         int left) {
        auto* b = named(new PictureButton(picture, text, this), name);
        b->setGeometry(Twips::rect(left, 3285, 825, 780));
        return b;
    };
    Cmd_Clear = button("Cmd_Clear", Artwork::Picture::Clear, QStringLiteral("クリア"), 90);
    Cmd_Add = button("Cmd_Add", Artwork::Picture::Add, QStringLiteral("追加"), 945);
    Cmd_Upd = button("Cmd_Upd", Artwork::Picture::Modify, QStringLiteral("修正"), 1980);
    Cmd_Del = button("Cmd_Del", Artwork::Picture::Delete, QStringLiteral("削除"), 3015);
    Cmd_Close = button("Cmd_Close", Artwork::Picture::Close, QStringLiteral("閉じる"), 5310);
    Cmd_Add->setDefault(true);

    connect(Cmd_Clear, &QPushButton::clicked, this, &Frm_ContactPosition::Cmd_Clear_Click);
    connect(Cmd_Add, &QPushButton::clicked, this, &Frm_ContactPosition::Cmd_Add_Click);
    connect(Cmd_Upd, &QPushButton::clicked, this, &Frm_ContactPosition::Cmd_Upd_Click);
    connect(Cmd_Del, &QPushButton::clicked, this, &Frm_ContactPosition::Cmd_Del_Click);
    connect(Cmd_Close, &QPushButton::clicked, this, &Frm_ContactPosition::Cmd_Close_Click);

    // The user mostly comes to type a new place: the text box has the focus at first.
    Txt_Contactposition->setFocus();
}

void Frm_ContactPosition::Form_Load()
{
    CentreOverMain(this, &m_main);
    setWindowTitle(m_state.AppTitle + QStringLiteral("　～　出会った場所の追加・変更・削除　～"));
    FillPlaceManagerList();
}

bool Frm_ContactPosition::FillPlaceManagerList()
{
    const bool ok =
        Listing::forEachPlace(*m_state.ContactDb, [this](const QString& name, const QString& code) {
            Lst_ContactPosition->addItem(name);
            Lst_ContactPositionCD->addItem(code);
        });
    if (!ok) {
        Dialogs::notice(this,
                        QStringLiteral("出会った場所の一覧を読み込めませんでした。\n") +
                            m_state.ContactDb->lastError(),
                        Dialogs::Icon::Critical);
    }
    return ok;
}

void Frm_ContactPosition::refillPlaceLists()
{
    Lst_ContactPosition->clear();
    Lst_ContactPositionCD->clear();
    FillPlaceManagerList();
}

void Frm_ContactPosition::reportFailure(const QString& what, const QString& engineText)
{
    Dialogs::notice(this, what + u'\n' + engineText, Dialogs::Icon::Critical);
    // Whatever the lists showed before may no longer be what is stored: show the stored places
    // afresh, and no people until a place is picked again.
    Lst_Name->clear();
    refillPlaceLists();
}

int Frm_ContactPosition::selectedPlaceRow() const
{
    // The place the list shows selected, wherever its current (focus) row is: the selection
    // can be set apart from the current row, by the accessibility interface for one.
    const QList<QListWidgetItem*> selected = Lst_ContactPosition->selectedItems();
    return selected.size() == 1 ? Lst_ContactPosition->row(selected.first()) : -1;
}

QVariant Frm_ContactPosition::placeCodeAt(int row) const
{
    const QListWidgetItem* item = Lst_ContactPositionCD->item(row);
    const QString text = item ? item->text() : QString();
    bool ok = false;
    const qlonglong code = text.toLongLong(&ok);
    return ok ? QVariant(code) : QVariant(text);
}

bool Frm_ContactPosition::refuseUnfitName()
{
    const QString text = Txt_Contactposition->text();
    if (text.size() <= MaxNameLength && storableText(text))
        return false;
    Dialogs::notice(this,
                    text.size() > MaxNameLength
                        ? QStringLiteral("出会った場所は５０文字までです。")
                        : QStringLiteral("出会った場所に保存できない文字が含まれています。"),
                    Dialogs::Icon::Critical);
    Txt_Contactposition->setFocus();
    return true;
}

void Frm_ContactPosition::Lst_ContactPosition_MouseDown(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    const int row = selectedPlaceRow();
    if (row < 0)
        return;
    const auto found = PlaceStore(*m_state.ContactDb).peopleOf(placeCodeAt(row));
    if (!found) {
        reportFailure(QStringLiteral("この出会った場所の人を読み込めませんでした。"),
                      found.error());
        return;
    }
    QStringList people;
    for (const PlaceStore::Person& person : *found)
        people << Listing::contactText(person.nickName, person.name);
    Lst_Name->clear();
    Lst_Name->addItems(people);
    Txt_Contactposition->setText(trimBlanks(Lst_ContactPosition->item(row)->text()));
    Txt_Contactposition->setFocus();
}

std::optional<qint16> Frm_ContactPosition::NextPlaceCode(QString* problem)
{
    const auto code = PlaceStore(*m_state.ContactDb).nextCode();
    if (!code) {
        if (problem)
            *problem = QStringLiteral("出会った場所を追加できませんでした。\n") + code.error();
        return std::nullopt;
    }
    if (!*code && problem)
        *problem = QStringLiteral("出会った場所の番号が上限（３２７６７）に達しているため、"
                                  "これ以上追加できません。");
    return *code;
}

void Frm_ContactPosition::Cmd_Add_Click()
{
    if (refuseUnfitName())
        return;
    const QString name = trimBlanks(Txt_Contactposition->text());
    if (name.isEmpty())
        return;
    for (int i = 0; i < Lst_ContactPosition->count(); ++i) {
        if (Lst_ContactPosition->item(i)->text() == name)
            return;
    }
    if (!Dialogs::askYesNo(this,
                           itemQuestion(name) + QStringLiteral("を追加しますがよろしいですか？"),
                           Dialogs::Icon::Information, Dialogs::Answer::Yes))
        return;

    QString problem;
    const std::optional<qint16> code = NextPlaceCode(&problem);
    if (!code) {
        Dialogs::notice(this, problem, Dialogs::Icon::Critical);
        refillPlaceLists();
        return;
    }
    if (const DbStatus added = PlaceStore(*m_state.ContactDb).add(*code, name); !added) {
        reportFailure(QStringLiteral("出会った場所を追加できませんでした。"), added.error());
        return;
    }
    Txt_Contactposition->clear();
    refillPlaceLists();
}

void Frm_ContactPosition::Cmd_Upd_Click()
{
    if (refuseUnfitName())
        return;
    const QString name = trimBlanks(Txt_Contactposition->text());
    const int row = selectedPlaceRow();
    if (row < 0)
        return;
    const QString current = Lst_ContactPosition->item(row)->text();
    if (name == current)
        return;
    if (!Dialogs::askYesNo(this,
                           itemQuestion(current) + QStringLiteral("の名称を\n") +
                               itemQuestion(name) +
                               QStringLiteral("に変更しますがよろしいですか？"),
                           Dialogs::Icon::Information, Dialogs::Answer::No))
        return;
    if (const DbStatus renamed = PlaceStore(*m_state.ContactDb).rename(placeCodeAt(row), name);
        !renamed) {
        reportFailure(QStringLiteral("出会った場所の名称を変更できませんでした。"),
                      renamed.error());
        return;
    }
    Txt_Contactposition->clear();
    Lst_Name->clear();
    refillPlaceLists();
}

void Frm_ContactPosition::Cmd_Del_Click()
{
    const int row = selectedPlaceRow();
    if (row < 0)
        return;
    // The question counts the people of the place that is selected, which is the place that
    // goes: asked of the database now, not taken from the list of people, which shows the
    // place last picked with the mouse (moving the selection with the keys picks nothing).
    const QVariant code = placeCodeAt(row);
    PlaceStore places(*m_state.ContactDb);
    const DbResult<int> people = places.countPeople(code);
    if (!people) {
        reportFailure(QStringLiteral("この出会った場所の人を読み込めませんでした。"),
                      people.error());
        return;
    }
    QString question = itemQuestion(Lst_ContactPosition->item(row)->text()) +
                       QStringLiteral("を削除しますがよろしいですか？\n");
    if (*people > 0)
        question += QStringLiteral("また、この項目を削除すると") + QString::number(*people) +
                    QStringLiteral("人のデータも削除されます。");
    if (!Dialogs::askYesNo(this, question, Dialogs::Icon::Warning, Dialogs::Answer::No))
        return;

    const auto removal = places.removeWithPeople(code, *people);
    if (!removal) {
        reportFailure(QStringLiteral("出会った場所を削除できませんでした。"
                                     "場所も人のデータも元のままです。"),
                      removal.error());
        return;
    }
    if (*removal == PlaceStore::Removal::CountChanged) {
        Dialogs::notice(this,
                        QStringLiteral("確認の後にこの出会った場所の人数が変わったため、"
                                       "削除しませんでした。場所も人のデータも元のままです。"),
                        Dialogs::Icon::Critical);
        Lst_Name->clear();
        refillPlaceLists();
        return;
    }
    Txt_Contactposition->clear();
    Lst_Name->clear();
    refillPlaceLists();
    emit peopleRemoved();
}

void Frm_ContactPosition::Cmd_Clear_Click()
{
    Txt_Contactposition->clear();
    Txt_Contactposition->setFocus();
}

void Frm_ContactPosition::Cmd_Close_Click()
{
    close();
}

void Frm_ContactPosition::done(int result)
{
    Form_Unload();
    QDialog::done(result);
}

void Frm_ContactPosition::Form_Unload()
{
    // The main list must reflect every change made here, and a filter row may name a place
    // that is gone: rebuild the filter and list everybody of the current sex filter.
    emit closed();
}

void Frm_ContactPosition::keyPressEvent(QKeyEvent* event)
{
    // The window closes by its close button or its close box only; Escape is not a way out.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
