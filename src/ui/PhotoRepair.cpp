#include "ui/PhotoRepair.h"

#include "app/AppState.h"
#include "app/Clock.h"
#include "db/ContactDb.h"
#include "platform/Dialogs.h"

#include <QImageReader>

namespace PhotoRepair
{

QImage load(const QString& path, const QSize& size)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (size.isValid() && !size.isEmpty()) {
        // The decoder scales while decoding (a JPEG by 1/2, 1/4 or 1/8): far cheaper than
        // decoding a camera's picture at full size to show it in a small box.
        reader.setScaledSize(size);
        reader.setQuality(25);
    }
    return reader.read();
}

QString missingFileMessage()
{
    return QStringLiteral("ファイルが削除されているか移動しています。\nデータを修正します。");
}

bool repair(AppState& state, QWidget* parent, int slot, std::optional<ContactId> contactId)
{
    Dialogs::notice(parent, missingFileMessage());
    state.PhotoPath[size_t(slot)].clear();
    if (!contactId)
        return true;
    // The column name is one of three the program chooses; every value is bound.
    const QString sql = QStringLiteral("UPDATE TB_MstData SET  Image") + QString::number(slot) +
                        QStringLiteral(" = '' , LastUpdateTime = ? Where ID = ?");
    if (!state.ContactDb->execute(sql, {Clock::todayText(), *contactId})) {
        Dialogs::notice(parent, QStringLiteral("データを修正できませんでした。\n") +
                                    state.ContactDb->lastError());
        return false;
    }
    return true;
}

} // namespace PhotoRepair
