// The card of one person on the main window.
#include "ui/AppState.h"
#include "core/Clock.h"
#include "core/DateText.h"
#include "db/ContactDb.h"
#include "db/Listing.h"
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
    if (today.month() < birthday.month() ||
        (today.month() == birthday.month() && today.day() < birthday.day()))
        --age;
    return age;
}

} // namespace

void Frm_Main::ShowContactCard(ContactId id)
{
    ResultSet rs = Listing::contactWithPlace(*m_state.ContactDb, id);
    ClearContactCard();
    if (!rs.next())
        return;
    m_cardId = id;

    auto text = [&rs](const char* column) { return rs.text(QString::fromLatin1(column)); };
    auto prefixed = [](const QString& prefix, const QString& value) {
        return value.isEmpty() ? QString() : prefix + value;
    };

    Lab_NickName->setText(text("NickName"));
    const QVariant sex = rs.value(QStringLiteral("Sex"));
    Lab_SEX->setText(!sex.isNull() && sex.toString() == u"0" ? QStringLiteral("♀")
                                                             : QStringLiteral("♂"));
    Lab_InsertTime->setText(prefixed(QStringLiteral("データ作成日："), text("InsertTime")));
    Lab_Birth->setText(prefixed(QStringLiteral("誕生日："), text("Birthday")));
    Lab_LastUpdateTime->setText(prefixed(QStringLiteral("最終更新日："), text("LastUpdateTime")));
    const QString place = text("ContactPositionNM");
    Lab_ContactPosition->setText(place.isEmpty() ? QString() : place + QStringLiteral("："));
    const std::pair<QLabel*, const char*> plain[] = {
        {Lab_Furigana, "Furigana"},
        {Lab_Name, "Name"},
        {Lab_ContactEtc, "ContactEtc"},
        {Lab_Tel, "Tel"},
        {Lab_PHS, "PHS"},
        {Lab_PB, "PB"},
        {Lab_Handy, "Handy"},
        {Lab_MailAddress, "MailAddress"},
        {Lab_MailAddress2, "MailAddress2"},
        {Lab_HP, "HP"},
        {Lab_HP2, "HP2"},
    };
    for (const auto& [label, column] : plain)
        label->setText(text(column));

    QString address;
    if (const QString yubin = text("Yubin"); !yubin.isEmpty())
        address = QStringLiteral("〒 ") + yubin + u' ';
    address += text("Address");
    // Stored line breaks are CR LF; the boxes break lines at LF alone.
    const auto lines = [](QString stored) {
        return stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    Txt_Address->setPlainText(lines(address));
    Txt_Bikou->setPlainText(lines(text("Bikou")));

    // A birthday that reads as no date gives no age.
    const QString birthdayText = text("Birthday");
    if (const auto birthday =
            birthdayText.isEmpty() ? std::nullopt : DateText::parse(birthdayText)) {
        const int age = ageOn(*birthday, Clock::today());
        if (age > 0)
            Lab_Age->setText(QString::number(age) + QStringLiteral("歳"));
    }

    for (int i = 0; i < 3; ++i) {
        const QString path = text(i == 0 ? "Image0" : i == 1 ? "Image1" : "Image2");
        if (!path.isEmpty())
            m_state.PhotoPath[size_t(i)] = path;
    }
    rs = ResultSet();
    LoadCardPhotos(id);
}

void Frm_Main::LoadCardPhotos(ContactId id)
{
    for (int i = 0; i < 3; ++i) {
        const QString path = m_state.PhotoPath[size_t(i)];
        if (path.isEmpty())
            continue;
        const QImage picture = PhotoRepair::load(path, photoBoxSize());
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
    for (QLabel* l : {Lab_InsertTime, Lab_Birth, Lab_LastUpdateTime, Lab_Age, Lab_NickName, Lab_SEX,
                      Lab_ContactPosition, Lab_Furigana, Lab_Name, Lab_ContactEtc, Lab_Tel, Lab_PHS,
                      Lab_PB, Lab_Handy, Lab_MailAddress, Lab_MailAddress2, Lab_HP, Lab_HP2})
        l->clear();
    Txt_Address->clear();
    Txt_Bikou->clear();
    for (QLabel* photo : Ima_Syasin)
        photo->clear();
    for (QString& path : m_state.PhotoPath)
        path.clear();
    m_cardId.reset();
}

void Frm_Main::ClearCardIfGone()
{
    if (m_cardId && !Listing::contactWithPlace(*m_state.ContactDb, *m_cardId).next())
        ClearContactCard();
}

void Frm_Main::Ima_Syasin_Click(int index)
{
    m_state.PhotoIndex = qint16(index);
    if (m_state.PhotoPath[size_t(index)].isEmpty())
        return;
    Frm_View::showPhoto(m_state, this);
}
