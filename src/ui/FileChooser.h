#pragma once

#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QFileInfo;
class QListWidget;
class QWidget;

// The drive list, folder list and file list with which a window picks a file from disk. The
// three are separate widgets, made here and placed by the window (which may hold two choosers),
// and chained as the classic trio: choosing a drive opens that drive's current folder, opening
// a folder lists its matching files.
//
// Drives are the mounted volumes, the root "/" first; a folder belongs to the drive whose root
// is the longest leading part of its path. The folder list shows the open folder with its
// parents from the root down and its subfolders below it: a single click (or the arrow keys)
// only highlights an entry, a double click or Enter opens it. The file list shows the files of
// the open folder that match the pattern, whatever the letter case ("*.jpg" lists IMG_1.JPG).
// A pattern part "*.exe" stands for the executable files, as programs have no such ending here.
//
// Changing a list from code (setDrive, setOpenFolder, selectFile) sends the same signals as
// the user's change.
class FileChooser : public QObject
{
    Q_OBJECT

public:
    // The object names of the three widgets, as the window's code refers to them.
    struct Names {
        QString drive;
        QString folder;
        QString file;
    };

    // The widgets are children of `parent`; the lists open on the process's current folder.
    FileChooser(const Names& names, const QString& pattern, QWidget* parent);
    ~FileChooser() override;

    QComboBox* driveList() const { return m_drives; }
    QListWidget* folderList() const { return m_folders; }
    QListWidget* fileList() const { return m_files; }
    QString pattern() const { return m_pattern; }

    // The root of the drive the drive list shows.
    QString drive() const;
    // The roots the drive list offers, in its order.
    QStringList drives() const;
    // The listed drive that holds `path` ("/" when no other does).
    QString driveOf(const QString& path) const;
    // Chooses a drive from code and opens its current folder. A drive that is not ready (its
    // folder cannot be read) gives false and changes nothing, without a message: the caller
    // decides what to tell. Choosing the drive already shown does nothing.
    bool setDrive(const QString& root);

    // The open folder, an absolute path without a separator at the end (except the root).
    QString openFolder() const;
    // Opens a folder from code; false (and nothing changes) when it cannot be read. Opening the
    // folder that is already open does nothing.
    bool setOpenFolder(const QString& path);
    // The full path of the entry highlighted in the folder list: the open folder unless the
    // user has highlighted another entry without opening it.
    QString highlightedFolder() const;

    // The names in the file list, in its order.
    QStringList fileNames() const;
    // The name of the selected file, or the empty text.
    QString selectedFile() const;
    // Selects the first file whose name equals `name` exactly (letter case counts); when none
    // does, no file is selected and the answer is false.
    bool selectFile(const QString& name);

    // Whether the pattern lists this file.
    bool matches(const QFileInfo& file) const;

    // The message for a drive that cannot be read.
    static QString noDiskMessage();

    // The mounted volumes worth offering, "/" first; pseudo file systems are left out.
    static QStringList mountedDrives();
    // For tests: where the drive roots come from (nothing: the mounted volumes).
    using DriveSource = std::function<QStringList()>;
    static void setDriveSource(DriveSource source);

signals:
    // The user (or code) chose another drive. When the drive cannot be read the user has been
    // told and the folder and file lists stay on the previous folder.
    void driveChanged(const QString& root);
    // Another folder is open; the file list already shows its files.
    void folderChanged(const QString& folder);
    // A file was selected, with the mouse or the keyboard.
    void fileClicked(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillDrives();
    void Drive_Change(int index);
    QString currentFolderOfDrive(const QString& root) const;
    bool openPath(const QString& path);
    void fillFolderList();
    void fillFileList();
    void showDriveOf(const QString& folder);

    QComboBox* m_drives = nullptr;
    QListWidget* m_folders = nullptr;
    QListWidget* m_files = nullptr;
    QString m_pattern;
    QString m_openFolder;
    bool m_executables = false;              // the pattern says "*.exe"
    QList<QRegularExpression> m_nameFilters; // the other parts of the pattern
};
