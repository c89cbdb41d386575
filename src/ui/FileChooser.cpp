/*
 * Drives a drive box, a folder list and a file list kept in step as one chooser. openPath is the
 * single way a folder becomes open: it refills the folder and file lists, moves the drive box
 * along without signals and reports folderChanged. A drive chosen in the box goes through
 * Drive_Change to that drive's current folder; setDrive does the same from code. The pattern is
 * split into case-insensitive wildcard filters, and off Windows "*.exe" stands for executable
 * files. The list of drives comes from a replaceable source shared by every chooser, or from the
 * mounted volumes.
 */
#include "ui/FileChooser.h"

#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Twips.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace
{

// Shared by every chooser in the process; while it is empty the mounted volumes are listed.
FileChooser::DriveSource driveSource;

// Item data roles of the folder list: the full path of the entry and how deep it is indented.
constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;

// The drive list reads the volumes again each time it drops down: a stick plugged in while
// the window is open shows up without reopening it.
class DriveBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;

protected:
    void showPopup() override
    {
        // The drives are read again before the list opens, keeping the drive shown as long as
        // fillDrives can.
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// The folder list draws each entry indented by its depth, parents above the open folder and
// subfolders one step further in, as the classic folder list does.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Each level moves the entry 180 twips in: depth 2 starts 360 twips from the left.
        option->rect.adjust(index.data(DepthRole).toInt() * Twips::toPx(180), 0, 0, 0);
    }
};

QString absoluteClean(const QString& path)
{
    // Relative paths are taken from the current folder, backslashes become slashes and "." and
    // ".." are resolved, so "/home/a/../b/" becomes "/home/b" and compares equal to the open
    // folder and the drive roots.
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
}

bool isReadableFolder(const QString& path)
{
    const QFileInfo info(path);
    // A folder must be executable as well as readable for its entries to be listed.
    return info.isDir() && info.isReadable() && info.isExecutable();
}

// Mounts that are no place for the user's files: the kernel's own views, memory-backed
// scratch space, read-only package images.
bool isPseudoVolume(const QStorageInfo& volume)
{
    static const QList<QByteArray> types = {
        "proc",        "sysfs",       "devtmpfs",       "devpts",    "tmpfs",      "ramfs",
        "cgroup",      "cgroup2",     "securityfs",     "pstore",    "debugfs",    "tracefs",
        "configfs",    "fusectl",     "mqueue",         "hugetlbfs", "bpf",        "autofs",
        "binfmt_misc", "efivarfs",    "squashfs",       "nsfs",      "rpc_pipefs", "selinuxfs",
        "overlay",     "fuse.portal", "fuse.gvfsd-fuse"};
    // The file system type is a byte array, hence the list of byte arrays.
    if (types.contains(volume.fileSystemType()))
        return true;
    const QString root = volume.rootPath();
    for (const char* system : {"/proc", "/sys", "/dev", "/run", "/snap", "/var/lib"}) {
        const QString s = QString::fromLatin1(system);
        // The first matching prefix decides: "/run/user/1000" is left out, while
        // "/run/media/x/usb" is kept.
        if (root == s || root.startsWith(s + u'/'))
            return !root.startsWith(QStringLiteral("/run/media/")); // removable drives mount there
    }
    return false;
}

} // namespace

FileChooser::FileChooser(const Names& names, const QString& pattern, QWidget* parent)
    : QObject(parent), m_pattern(pattern)
{
    auto* drives = new DriveBox(parent);
    drives->beforePopup = [this] { fillDrives(); };
    m_drives = drives;
    m_folders = new QListWidget(parent);
    m_files = new QListWidget(parent);
    m_drives->setObjectName(names.drive);
    m_folders->setObjectName(names.folder);
    m_files->setObjectName(names.file);

    // "*.jpg; *.bmp" gives two filters; empty parts between semicolons are dropped.
    for (QString part : pattern.split(u';', Qt::SkipEmptyParts)) {
        part = part.trimmed();
#ifndef Q_OS_WIN
        // Programs carry no ending on this system: the pattern means "the programs".
        if (part.compare(QStringLiteral("*.exe"), Qt::CaseInsensitive) == 0) {
            m_executables = true;
            continue;
        }
#endif
        // A camera writes IMG_0001.JPG: the pattern's letter case never counts.
        if (!part.isEmpty())
            m_nameFilters << QRegularExpression(
                QRegularExpression::wildcardToRegularExpression(part),
                QRegularExpression::CaseInsensitiveOption);
    }

    m_folders->setSelectionMode(QAbstractItemView::SingleSelection);
    m_folders->setItemDelegate(new IndentDelegate(m_folders));
    m_folders->installEventFilter(this);
    m_files->setSelectionMode(QAbstractItemView::SingleSelection);

    fillDrives();
    // If neither the current folder nor the root can be read, no folder is open and the lists stay
    // empty.
    if (!openPath(QDir::currentPath()))
        openPath(QDir::rootPath());

    // Connected only after the first fill and open, so building the chooser calls no slot of its
    // own.
    connect(m_drives, &QComboBox::currentIndexChanged, this, &FileChooser::Drive_Change);
    connect(m_folders, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { openPath(item->data(PathRole).toString()); });
    // Clearing the selection gives an empty name, which is not reported.
    connect(m_files, &QListWidget::itemSelectionChanged, this, [this] {
        const QString name = selectedFile();
        if (!name.isEmpty())
            emit fileClicked(name);
    });
}

FileChooser::~FileChooser() = default;

QString FileChooser::noDiskMessage()
{
    return QStringLiteral("ドライブにディスクが入っていません。");
}

QStringList FileChooser::mountedDrives()
{
    QStringList others;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // The same root mounted twice is listed once; the system root is added separately below.
        if (!volume.isValid() || root == QDir::rootPath() || others.contains(root))
            continue;
        // Files bind-mounted by containers (/etc/hosts) are volumes too.
        if (!QFileInfo(root).isDir() || isPseudoVolume(volume))
            continue;
        others << root;
    }
    // Sorted by path; off Windows the system root always comes first.
    std::sort(others.begin(), others.end());
#ifdef Q_OS_WIN
    return others;
#else
    return QStringList{QDir::rootPath()} + others;
#endif
}

void FileChooser::setDriveSource(DriveSource source)
{
    driveSource = std::move(source);
}

void FileChooser::fillDrives()
{
    const QString shown = m_drives->currentData().toString();
    // If "/media/usb" was shown and has been unplugged, it is appended at the end and stays
    // selected.
    QStringList roots = driveSource ? driveSource() : mountedDrives();
    // A drive that has gone while it was chosen stays listed until another is chosen.
    if (!shown.isEmpty() && !roots.contains(shown))
        roots << shown;
    // Clearing and refilling would otherwise change the index and run Drive_Change.
    const QSignalBlocker blocker(m_drives);
    m_drives->clear();
    for (const QString& root : roots)
        m_drives->addItem(QDir::toNativeSeparators(root), root);
    // On the first fill nothing is shown, indexOf gives -1, and the first drive is chosen.
    m_drives->setCurrentIndex(std::max(0, int(roots.indexOf(shown))));
}

QString FileChooser::drive() const
{
    return m_drives->currentData().toString();
}

QStringList FileChooser::drives() const
{
    QStringList roots;
    for (int i = 0; i < m_drives->count(); ++i)
        roots << m_drives->itemData(i).toString();
    return roots;
}

QString FileChooser::driveOf(const QString& path) const
{
    const QString clean = absoluteClean(path);
    QString best = QDir::rootPath();
    for (const QString& root : drives()) {
        // The longest listed root that holds the path wins: for "/media/usb/photos" with roots "/"
        // and "/media/usb" the result is "/media/usb". The added slash keeps "/media/usb2" out of
        // "/media/usb".
        const bool holds = root == QDir::rootPath() || clean == root ||
                           clean.startsWith(root.endsWith(u'/') ? root : root + u'/');
        if (holds && root.size() > best.size())
            best = root;
    }
    return best;
}

QString FileChooser::currentFolderOfDrive(const QString& root) const
{
    // As with the desktop's drives, each has a current folder: the process's own current
    // folder on its drive, the root on every other.
    const QString current = absoluteClean(QDir::currentPath());
    return driveOf(current) == root ? current : root;
}

bool FileChooser::setDrive(const QString& root)
{
    // Choosing the drive already shown opens nothing again.
    if (root == drive())
        return true;
    const QString folder = currentFolderOfDrive(root);
    // A drive whose folder cannot be read leaves the box and the lists unchanged.
    if (!isReadableFolder(folder))
        return false;
    int index = m_drives->findData(root);
    // A drive not yet listed is looked for once more after reading the volumes again.
    if (index < 0) {
        fillDrives();
        index = m_drives->findData(root);
        if (index < 0)
            return false;
    }
    {
        // Blocked so that Drive_Change does not open the folder a second time; driveChanged is
        // sent by hand instead.
        const QSignalBlocker blocker(m_drives);
        m_drives->setCurrentIndex(index);
    }
    emit driveChanged(root);
    openPath(folder);
    return true;
}

void FileChooser::Drive_Change(int index)
{
    const QString root = m_drives->itemData(index).toString();
    emit driveChanged(root);
    BusyCursor::on();
    // The busy pointer covers reading the new drive's folders, which may be slow on removable
    // media.
    const bool opened = openPath(currentFolderOfDrive(root));
    BusyCursor::off();
    // The drive list keeps showing the chosen drive; the other two stay where they were.
    if (!opened)
        Dialogs::notice(m_drives->window(), noDiskMessage(), Dialogs::Icon::Warning);
}

QString FileChooser::openFolder() const
{
    return m_openFolder;
}

bool FileChooser::setOpenFolder(const QString& path)
{
    return openPath(path);
}

bool FileChooser::openPath(const QString& path)
{
    const QString folder = absoluteClean(path);
    if (!isReadableFolder(folder))
        return false;
    // Opening the open folder again refills nothing and sends no signal.
    if (folder == m_openFolder)
        return true;
    m_openFolder = folder;
    // The lists are filled and the drive box moved before folderChanged, so receivers see the new
    // folder throughout.
    fillFolderList();
    fillFileList();
    showDriveOf(folder);
    emit folderChanged(folder);
    return true;
}

void FileChooser::showDriveOf(const QString& folder)
{
    // Opening a folder of another drive from the folder list moves the drive list along
    // quietly: nobody chose a drive.
    const int index = m_drives->findData(driveOf(folder));
    if (index >= 0 && index != m_drives->currentIndex()) {
        const QSignalBlocker blocker(m_drives);
        m_drives->setCurrentIndex(index);
    }
}

void FileChooser::fillFolderList()
{
    QStringList chain;
    // For "/home/b" the chain is "/", "/home", "/home/b" at depths 0, 1 and 2; the walk ends when
    // a folder is its own parent, and the size cap bounds it whatever the paths.
    for (QString p = m_openFolder;;) {
        chain.prepend(p);
        const QString up = QFileInfo(p).absolutePath();
        if (up == p || chain.size() > 4096)
            break;
        p = up;
    }
    const QIcon open = m_folders->style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = m_folders->style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto add = [this](const QIcon& icon, const QString& text, const QString& path, int depth) {
        auto* item = new QListWidgetItem(icon, text, m_folders);
        item->setData(PathRole, path);
        item->setData(DepthRole, depth);
        item->setToolTip(QDir::toNativeSeparators(path));
        return item;
    };
    m_folders->clear();
    QListWidgetItem* current = nullptr;
    for (int depth = 0; depth < chain.size(); ++depth) {
        const QString name = QFileInfo(chain[depth]).fileName();
        // A root has no file name, so it is shown by its native path.
        current = add(open, name.isEmpty() ? QDir::toNativeSeparators(chain[depth]) : name,
                      chain[depth], depth);
    }
    // Subfolders sit one step deeper than the open folder, at the depth after the last of the
    // chain.
    const QFileInfoList subfolders =
        QDir(m_openFolder)
            .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                           QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QFileInfo& sub : subfolders)
        add(closed, sub.fileName(), sub.absoluteFilePath(), int(chain.size()));
    // The open folder is the last entry of the chain, never absent since the chain holds at least
    // that folder.
    m_folders->setCurrentItem(current);
    m_folders->scrollToItem(current, QAbstractItemView::PositionAtTop);
}

void FileChooser::fillFileList()
{
    m_files->clear();
    const QFileInfoList files =
        QDir(m_openFolder)
            .entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QFileInfo& file : files) {
        if (matches(file))
            m_files->addItem(file.fileName());
    }
}

bool FileChooser::matches(const QFileInfo& file) const
{
    // Under the "programs" pattern an executable file is shown whatever its name.
    if (m_executables && file.isFile() && file.isExecutable())
        return true;
    const QString name = file.fileName();
    for (const QRegularExpression& filter : m_nameFilters) {
        if (filter.match(name).hasMatch())
            return true;
    }
    return false;
}

QString FileChooser::highlightedFolder() const
{
    const QListWidgetItem* item = m_folders->currentItem();
    // With no entry highlighted, the open folder stands for the highlighted one.
    return item ? item->data(PathRole).toString() : m_openFolder;
}

QStringList FileChooser::fileNames() const
{
    QStringList names;
    for (int i = 0; i < m_files->count(); ++i)
        names << m_files->item(i)->text();
    return names;
}

QString FileChooser::selectedFile() const
{
    const QList<QListWidgetItem*> selected = m_files->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

bool FileChooser::selectFile(const QString& name)
{
    for (int i = 0; i < m_files->count(); ++i) {
        if (m_files->item(i)->text() == name) {
            // In single selection this also selects the row, which reports the name through
            // fileClicked.
            m_files->setCurrentRow(i);
            return true;
        }
    }
    // A name not in the list leaves no file selected.
    m_files->clearSelection();
    return false;
}

bool FileChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_folders && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (const QListWidgetItem* item = m_folders->currentItem())
                openPath(item->data(PathRole).toString());
            // Return and Enter are consumed even with no current entry, so the key goes no further
            // than the folder list.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
