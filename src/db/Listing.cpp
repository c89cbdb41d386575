#include "db/Listing.h"

#include "app/AppState.h"
#include "db/ContactDb.h"

namespace Listing {

ResultSet contacts(ContactDb& db, qint16 filter, qint16 placeCode)
{
    QString sql = QStringLiteral("SELECT ID , NickName , Name FROM TB_MstData ");
    QVariantList binds;
    QStringList conditions;
    if (filter == 1)
        conditions << QStringLiteral("SEX = 1");
    else if (filter == 2)
        conditions << QStringLiteral("SEX = 0");
    if (placeCode != AllPlacesCode) {
        conditions << QStringLiteral("ContactPositionCD = ?");
        binds << int(placeCode);
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")) + u' ';
    sql += QStringLiteral("ORDER BY NickName COLLATE ") + ContactDb::japaneseCollation();
    return db.query(sql, binds);
}

QString contactText(const QString& nickName, const QString& name)
{
    if (name.isEmpty())
        return nickName;
    return nickName + QStringLiteral(" ( ") + name + QStringLiteral(" ) ");
}

bool forEachPlace(ContactDb& db,
                  const std::function<void(const QString& name, const QString& code)>& append)
{
    ResultSet rs = db.query(QStringLiteral("SELECT * FROM TB_ContactPosition ORDER BY "
                                           "ContactPositionNM COLLATE ") +
                            ContactDb::japaneseCollation());
    if (!rs.ok())
        return false;
    while (rs.next()) {
        const QVariant code = rs.value(QStringLiteral("ContactPositionCD"));
        append(rs.text(QStringLiteral("ContactPositionNM")),
               code.isNull() ? QString() : QString::number(code.toLongLong()));
    }
    return true;
}

} // namespace Listing
