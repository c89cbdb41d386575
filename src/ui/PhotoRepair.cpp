#include "ui/PhotoRepair.h"

#include "core/Clock.h"
#include "db/ContactDb.h"
#include "db/ContactStore.h"
#include "platform/Dialogs.h"
#include "ui/AppState.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

namespace PhotoRepair
{

namespace
{

// Qt refuses to decode pictures over 128 MB. A picture shown in a box is decoded at the box's
// size where the format allows (JPEG, PNG); the others (BMP, GIF) are decoded whole, and for
// them, as for a picture shown at its own size (a 48-megapixel phone photo is 192 MB), the
// limit is raised for that one read, up to this.
constexpr int DecodeLimitMB = 1024;

// Sets the process-wide limit for the life of one read.
class AllocationLimit
{
public:
    explicit AllocationLimit(int mb) : m_previous(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(mb);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(m_previous); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

private:
    int m_previous;
};

// Paths already reported as there but not showable, so that each is reported once a run.
QSet<QString>& reportedUnshowable()
{
    static QSet<QString> paths;
    return paths;
}

} // namespace

QImage load(const QString& path, const QSize& size)
{
    if (path.isEmpty())
        return {};
    // A FIFO, a device or a folder is never opened: reading a FIFO would wait forever.
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const bool boxed = size.isValid() && !size.isEmpty();
    if (boxed && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // The decoder scales while decoding (a JPEG by 1/2, 1/4 or 1/8): far cheaper than
        // decoding a camera's picture at full size to show it in a small box.
        reader.setScaledSize(size);
        reader.setQuality(25);
        return reader.read();
    }
    AllocationLimit limit(DecodeLimitMB);
    QImage image = reader.read();
    if (boxed && !image.isNull())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool isGone(const QString& path)
{
    // Gone means looked for and not found: the folder is there and can be read, and holds no
    // entry of that name. A drive that is not mounted, or a folder that cannot be read, says
    // nothing about the file.
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir() || !folder.isReadable() || !folder.isExecutable())
        return false;
    return !info.exists() && !info.isSymLink();
}

QString unshowableMessage(const QString& path)
{
    return QStringLiteral("写真のファイル「") + QDir::toNativeSeparators(path) +
           QStringLiteral("」を表示できません。\n"
                          "画像として読み込めないか、大きすぎるか、今は読めない場所にあります。"
                          "データは変更しません。");
}

void tellUnshowable(QWidget* parent, const QString& path)
{
    if (reportedUnshowable().contains(path))
        return;
    reportedUnshowable().insert(path);
    Dialogs::notice(parent, unshowableMessage(path));
}

void forgetReported()
{
    reportedUnshowable().clear();
}

QString missingFileMessage()
{
    return QStringLiteral("ファイルが削除されているか移動しています。\nデータを修正します。");
}

bool repair(AppState& state, QWidget* parent, int slot, std::optional<ContactId> contactId)
{
    Dialogs::notice(parent, missingFileMessage());
    const QString path = state.PhotoPath[size_t(slot)];
    state.PhotoPath[size_t(slot)].clear();
    if (!contactId)
        return true;
    // Only the stored row's own path is emptied: a path the user has just chosen in the editor
    // is not in the file yet, and the row must not change before the user saves (or cancels).
    const DbStatus cleared =
        ContactStore(*state.ContactDb).clearPhotoPath(*contactId, slot, path, Clock::todayText());
    if (!cleared) {
        Dialogs::notice(parent,
                        QStringLiteral("データを修正できませんでした。\n") + cleared.error());
        return false;
    }
    return true;
}

} // namespace PhotoRepair
