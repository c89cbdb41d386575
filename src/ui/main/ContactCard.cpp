// The card of one person on the main window.
#include "core/Clock.h"
#include "core/DateText.h"
#include "core/Log.h"
#include "db/ContactDb.h"
#include "db/ContactStore.h"
#include "ui/AppState.h"
#include "ui/PhotoRepair.h"
#include "ui/main/Frm_Main.h"
#include "ui/main/Frm_View.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace
{

// Whole years from a birthday to a day; on the birthday itself the new year counts.
int ageOn(const QDate& birthday, const QDate& today)
{
    int age = today.year() - birthday.year();
    // The plain year difference is one too many until this year's birthday is reached. For
    // example, born 2000-05-20 and today 2024-05-19 gives 24, then 23; on 2024-05-20 it stays 24.
    if (today.month() < birthday.month() ||
        (today.month() == birthday.month() && today.day() < birthday.day()))
        --age;
    return age;
}

} // namespace

void Frm_Main::boldenCardHeadings()
{
    // The fonts are made bold once, on the first card shown; the flag stops later cards from
    // rebuilding them.
    if (m_cardHeadingsBold)
        return;
    m_cardHeadingsBold = true;
    for (QLabel* l : {Lab_NickName, Lab_Age, Lab_SEX, Lab_ContactPosition, Lab_ContactEtc}) {
        QFont font = l->font();
        font.setBold(true);
        l->setFont(font);
    }
}

void Frm_Main::ShowContactCard(ContactId id)
{
    // The lookup can fail, which is logged, or find nobody, which is silent. Either way the card
    // stays empty, because it is cleared first.
    const auto found = ContactStore(*m_state.ContactDb).person(id);
    ClearContactCard();
    if (!found) {
        qCWarning(lcWindows) << "card not read:" << found.error();
        return;
    }
    if (!*found)
        return;
    const Person& person = **found;
    // The id is kept only once a person was read, so ClearCardIfGone and the list's click handler
    // compare against the person really shown.
    m_cardId = id;
    boldenCardHeadings();

    auto prefixed = [](const QString& prefix, const QString& value) {
        return value.isEmpty() ? QString() : prefix + value;
    };

    Lab_NickName->setText(person.text(Field::NickName));
    const QVariant sex = person.value(Field::Sex);
    // Only a stored "0" shows ♀; a null, empty or any other value shows ♂.
    Lab_SEX->setText(!sex.isNull() && sex.toString() == u"0" ? QStringLiteral("♀")
                                                             : QStringLiteral("♂"));
    Lab_InsertTime->setText(
        prefixed(QStringLiteral("データ作成日："), person.text(Field::InsertTime)));
    Lab_Birth->setText(prefixed(QStringLiteral("誕生日："), person.text(Field::Birthday)));
    Lab_LastUpdateTime->setText(
        prefixed(QStringLiteral("最終更新日："), person.text(Field::LastUpdateTime)));
    // The colon is added only to a place name, so with no place the label stays empty.
    Lab_ContactPosition->setText(
        person.placeName.isEmpty() ? QString() : person.placeName + QStringLiteral("："));
    const std::pair<QLabel*, Field> plain[] = {
        {Lab_Furigana, Field::Furigana},
        {Lab_Name, Field::Name},
        {Lab_ContactEtc, Field::ContactEtc},
        {Lab_Tel, Field::Tel},
        {Lab_PHS, Field::PHS},
        {Lab_PB, Field::PB},
        {Lab_Handy, Field::Handy},
        {Lab_MailAddress, Field::MailAddress},
        {Lab_MailAddress2, Field::MailAddress2},
        {Lab_HP, Field::HP},
        {Lab_HP2, Field::HP2},
    };
    for (const auto& [label, field] : plain)
        label->setText(person.text(field));

    QString address;
    // With a postcode the box reads "〒 postcode address"; without one, the address alone.
    if (const QString yubin = person.text(Field::Yubin); !yubin.isEmpty())
        address = QStringLiteral("〒 ") + yubin + u' ';
    address += person.text(Field::Address);
    Txt_Address->setPlainText(linesForTheBox(address));
    Txt_Bikou->setPlainText(linesForTheBox(person.text(Field::Bikou)));

    // A birthday that reads as no date gives no age.
    const QString birthdayText = person.text(Field::Birthday);
    if (const auto birthday =
            birthdayText.isEmpty() ? std::nullopt : DateText::parse(birthdayText)) {
        // An age of zero or less shows nothing. That covers a birthday this year or later than
        // today.
        const int age = ageOn(*birthday, Clock::today());
        if (age > 0)
            Lab_Age->setText(QString::number(age) + QStringLiteral("歳"));
    }

    // ClearContactCard emptied every slot, so a slot without a path stays empty. LoadCardPhotos
    // then skips it and a click on it opens nothing.
    for (int i = 0; i < 3; ++i) {
        if (const QString path = person.text(photoField(i)); !path.isEmpty())
            m_state.PhotoPath[size_t(i)] = path;
    }
    LoadCardPhotos(id);
}

void Frm_Main::LoadCardPhotos(ContactId id)
{
    for (int i = 0; i < 3; ++i) {
        const QString path = m_state.PhotoPath[size_t(i)];
        if (path.isEmpty())
            continue;
        const QImage picture = PhotoRepair::load(path, photoBoxSize());
        // A slot whose picture does not load keeps its cleared box. When the path is gone, a
        // repair is offered for that slot; otherwise the user is told the file cannot be shown.
        if (picture.isNull()) {
            if (PhotoRepair::isGone(path))
                PhotoRepair::repair(m_state, this, i, id);
            else
                PhotoRepair::tellUnshowable(this, path);
            continue;
        }
        Ima_Syasin[size_t(i)]->setPixmap(QPixmap::fromImage(picture));
    }
}

void Frm_Main::ClearContactCard()
{
    // Every label that ShowContactCard writes is listed here. A person with fewer fields therefore
    // shows nothing left over from the previous card.
    for (QLabel* l : {Lab_InsertTime, Lab_Birth, Lab_LastUpdateTime, Lab_Age, Lab_NickName, Lab_SEX,
                      Lab_ContactPosition, Lab_Furigana, Lab_Name, Lab_ContactEtc, Lab_Tel, Lab_PHS,
                      Lab_PB, Lab_Handy, Lab_MailAddress, Lab_MailAddress2, Lab_HP, Lab_HP2})
        l->clear();
    Txt_Address->clear();
    Txt_Bikou->clear();
    for (QLabel* photo : Ima_Syasin)
        photo->clear();
    // The shared photo paths go too, so a photo click after clearing finds an empty path and
    // returns.
    for (QString& path : m_state.PhotoPath)
        path.clear();
    m_cardId.reset();
}

void Frm_Main::ClearCardIfGone()
{
    if (!m_cardId)
        return;
    // A person who cannot be read any more is gone from the card too.
    const auto found = ContactStore(*m_state.ContactDb).person(*m_cardId);
    // A read error and a missing person both clear the card.
    if (!found || !*found)
        ClearContactCard();
}

void Frm_Main::Ima_Syasin_Click(int index)
{
    // The index is stored before the empty-slot check, so it changes even when nothing opens.
    m_state.PhotoIndex = qint16(index);
    if (m_state.PhotoPath[size_t(index)].isEmpty())
        return;
    Frm_View::showPhoto(m_state, this);
}
