#include "db/ContactStore.h"

#include "db/ContactDb.h"

DbStatus ContactStore::clearPhotoPath(ContactId id, int slot, const QString& path,
                                      const QString& today)
{
    // The column name is one of three the program chooses; every value is bound.
    const QString column = QStringLiteral("Image") + QString::number(slot);
    const QString sql = QStringLiteral("UPDATE TB_MstData SET  ") + column +
                        QStringLiteral(" = '' , LastUpdateTime = ? Where ID = ? AND ") + column +
                        QStringLiteral(" = ?");
    if (!m_db.execute(sql, {today, id, path}))
        return DbFailure{m_db.lastError()};
    return Done{};
}
