/*
 * Tests a chooser made of a drive combo box, a folder list and a file list, run against a
 * temporary folder that init fills anew for every test. Each test builds a FileChooser parented to
 * a fresh host widget and drives it through setOpenFolder, setDrive, selectFile and real mouse and
 * key events. It then checks the lists, the signals caught by QSignalSpy and the message boxes
 * caught by ScriptedDialogs. The drives come from a static source that a test can replace with
 * setDriveSource; cleanup puts back the default source and fails the test if ScriptedDialogs
 * recorded an unexpected box or still holds an unused answer.
 */
#include "TestSupport.h"

#include "ui/FileChooser.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Writes a one-byte file, so the file exists and is not empty. When executable is set, it adds the
// owner execute bits after the write.
void touch(const QString& path, bool executable = false)
{
    QFile file(path);
    // qFatal ends the whole process, so a folder that cannot be prepared stops every test rather
    // than letting them compare against a half-built tree.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write("x");
    file.close();
    // The execute bits are what the "*.exe" pattern goes by: in listing_data, mailer and run.sh
    // are listed and PROGRAM.EXE is not.
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// Collects the text of each row from top to bottom, so a test can compare what the user sees with
// the chooser's own fileNames() or folder order.
QStringList entries(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class TstFileChooser : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Parent of every chooser that make() creates; resetting it in cleanup deletes them all
    // through Qt parenting.
    std::unique_ptr<QWidget> host;
    // Records the message boxes shown and serves the answers queued with answer(); cleanup
    // requires that none arrived unasked and none is left unused.
    std::unique_ptr<ScriptedDialogs> dialogs;

    // An empty name gives the temporary folder itself; otherwise QDir::filePath joins the name
    // with '/', e.g. folder("写真") gives "<tmp>/写真".
    QString folder(const QString& name = {}) const
    {
        return name.isEmpty() ? dir->path() : QDir(dir->path()).filePath(name);
    }

    // The three object names go to the drive, folder and file widgets in that order, as
    // namesAndStart checks. The chooser belongs to host, so tests never delete it.
    FileChooser* make(const QString& pattern)
    {
        auto* chooser = new FileChooser(
            {QStringLiteral("Dr1"), QStringLiteral("Dir1"), QStringLiteral("File1")}, pattern,
            host.get());
        return chooser;
    }

private slots:
    void init()
    {
        // A new temporary folder for every test, so files and folders seen by one test never
        // depend on another.
        dir = std::make_unique<QTemporaryDir>();
        host = std::make_unique<QWidget>();
        dialogs = std::make_unique<ScriptedDialogs>();
        // A camera's folder: pictures in both letter cases, other files, programs, folders.
        for (const char* name :
             {"IMG_0001.JPG", "b.bmp", "c.Gif", "d.png", "notes.txt", "PROGRAM.EXE", "a.jpeg"})
            touch(folder(QString::fromUtf8(name)));
        // mailer and run.sh carry execute bits and are the only files that "*.exe" lists.
        touch(folder(QStringLiteral("mailer")), true);
        touch(folder(QStringLiteral("run.sh")), true);
        // ".hidden" proves that folderNavigation leaves hidden folders out; b_sub and 写真 are the
        // two visible subfolders whose order it checks.
        for (const char* name : {"写真", "b_sub", ".hidden"})
            QDir(dir->path()).mkdir(QString::fromUtf8(name));
        // The only file in the subfolder; it is all that "*.jpg" lists after that folder is
        // opened.
        touch(folder(QStringLiteral("写真/旅行.jpg")));
    }
    void cleanup()
    {
        // The drive source is static, so a source set in driveOf or driveNotReady would otherwise
        // remain for the next test.
        FileChooser::setDriveSource({});
        QVERIFY2(dialogs->unexpected.isEmpty(), qPrintable(dialogs->unexpected.join(u'|')));
        QCOMPARE(dialogs->pending(), 0);
        // host goes first, so every chooser is deleted before the folder it was showing is
        // removed.
        host.reset();
        dialogs.reset();
        dir.reset();
    }

    void namesAndStart()
    {
        FileChooser* c = make(QStringLiteral("*.exe"));
        QCOMPARE(c->driveList()->objectName(), QStringLiteral("Dr1"));
        QCOMPARE(c->folderList()->objectName(), QStringLiteral("Dir1"));
        QCOMPARE(c->fileList()->objectName(), QStringLiteral("File1"));
        QCOMPARE(c->driveList()->parentWidget(), host.get());
        // It opens where the process is.
        QCOMPARE(c->openFolder(), QDir::cleanPath(QDir::currentPath()));
        // The starting drive is the one that holds the process's current folder, worked out by the
        // same driveOf that driveOf_data tests.
        QCOMPARE(c->drive(), c->driveOf(QDir::currentPath()));
        QVERIFY(c->selectedFile().isEmpty());
        // Two in one window keep apart.
        FileChooser* other = make(QStringLiteral("*.exe"));
        // A second chooser in the same window is moved; the first one's open folder must stay
        // where it was, so no folder state is shared between instances.
        QVERIFY(other->setOpenFolder(folder()));
        QCOMPARE(c->openFolder(), QDir::cleanPath(QDir::currentPath()));
    }

    // Patterns are split on ';', may have blanks after the ';', and are matched without regard to
    // letter case. "*.jpg" does not take a.jpeg, and d.png never matches. Names come sorted
    // without regard to case, e.g. b.bmp, c.Gif, IMG_0001.JPG.
    void listing_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("pictures, any letter case")
            << "*.bmp;*.jpg;*.gif"
            << QStringList{QStringLiteral("b.bmp"), QStringLiteral("c.Gif"),
                           QStringLiteral("IMG_0001.JPG")};
        // An upper-case pattern still finds the lower-case notes.txt.
        QTest::newRow("one ending") << "*.TXT" << QStringList{QStringLiteral("notes.txt")};
        QTest::newRow("programs are the executable files")
            << "*.exe" << QStringList{QStringLiteral("mailer"), QStringLiteral("run.sh")};
        // The two parts are merged into one list in name order: mailer, notes.txt, run.sh.
        QTest::newRow("programs and texts")
            << "*.exe; *.txt"
            << QStringList{QStringLiteral("mailer"), QStringLiteral("notes.txt"),
                           QStringLiteral("run.sh")};
    }
    void listing()
    {
        QFETCH(QString, pattern);
        FileChooser* c = make(pattern);
        QVERIFY(c->setOpenFolder(folder()));
        QTEST(c->fileNames(), "files");
        // The file list widget shows exactly the names that fileNames() returns, in the same
        // order.
        QCOMPARE(entries(c->fileList()), c->fileNames());
    }

    void folderNavigation()
    {
        FileChooser* c = make(QStringLiteral("*.jpg"));
        QSignalSpy folders(c, &FileChooser::folderChanged);
        // The trailing '/' is dropped: openFolder() returns the path without it, and only one
        // folderChanged is emitted.
        QVERIFY(c->setOpenFolder(folder() + QStringLiteral("/")));
        QCOMPARE(folders.size(), 1);
        QCOMPARE(c->openFolder(), folder());

        // The parents from the root down, the open folder, then its subfolders (hidden ones not).
        QStringList expected = {QStringLiteral("/")};
        // Each path component of the open folder follows "/", e.g. for /tmp/abc the list starts
        // "/", "tmp", "abc".
        expected << folder().split(u'/', Qt::SkipEmptyParts);
        // Subfolders come after the open folder; b_sub sorts before 写真, and .hidden is absent.
        expected << QStringLiteral("b_sub") << QStringLiteral("写真");
        QCOMPARE(entries(c->folderList()), expected);
        // The highlight starts on the open folder's own row.
        QCOMPARE(c->highlightedFolder(), folder());

        // A single click highlights without opening.
        QListWidget* list = c->folderList();
        // The last row is 写真, because the subfolders end the list.
        const int sub = int(expected.size()) - 1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(sub)).center());
        // A single click moves only the highlight; openFolder and the folderChanged count stay as
        // they were.
        QCOMPARE(c->highlightedFolder(), folder(QStringLiteral("写真")));
        QCOMPARE(c->openFolder(), folder());
        QCOMPARE(folders.size(), 1);

        // A double click opens.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualItemRect(list->item(sub)).center());
        QCOMPARE(c->openFolder(), folder(QStringLiteral("写真")));
        // The double click emits folderChanged once, and its argument is the newly opened path.
        QCOMPARE(folders.size(), 2);
        QCOMPARE(folders.last().value(0).toString(), folder(QStringLiteral("写真")));
        // Opening a folder refills the file list with the same pattern, here only 旅行.jpg.
        QCOMPARE(c->fileNames(), QStringList{QStringLiteral("旅行.jpg")});
        // In the rebuilt list, the current row is the folder just opened, which is now the last
        // row because it has no subfolders.
        QCOMPARE(list->currentItem()->text(), QStringLiteral("写真"));

        // The arrow keys highlight, Enter opens: up to the parent.
        list->setFocus();
        // Up from the 写真 row lands on its parent's row, so the highlight becomes the temporary
        // folder without opening it.
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(c->highlightedFolder(), folder());
        QCOMPARE(folders.size(), 2);
        // Return opens the highlighted folder, as a double click does, and emits the third
        // folderChanged.
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(c->openFolder(), folder());
        QCOMPARE(folders.size(), 3);

        // Opening the open folder again, or one that is not there, changes nothing.
        QVERIFY(c->setOpenFolder(folder()));
        // A path that does not exist returns false; reopening the open folder returns true;
        // neither emits folderChanged.
        QVERIFY(!c->setOpenFolder(folder(QStringLiteral("gone"))));
        QCOMPARE(c->openFolder(), folder());
        QCOMPARE(folders.size(), 3);
    }

    // With this pattern the rows are b.bmp, c.Gif, IMG_0001.JPG, so row 1 is c.Gif.
    void fileSelection()
    {
        FileChooser* c = make(QStringLiteral("*.bmp;*.jpg;*.gif"));
        QVERIFY(c->setOpenFolder(folder()));
        QSignalSpy clicks(c, &FileChooser::fileClicked);
        QListWidget* list = c->fileList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(1)).center());
        // A click sets selectedFile and emits fileClicked with the bare file name, not a path.
        QCOMPARE(c->selectedFile(), QStringLiteral("c.Gif"));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.last().value(0).toString(), QStringLiteral("c.Gif"));
        // The keyboard moves the selection and tells as the mouse does.
        list->setFocus();
        // Down moves to row 2 and emits fileClicked just as a click does.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(c->selectedFile(), QStringLiteral("IMG_0001.JPG"));
        QCOMPARE(clicks.size(), 2);

        // Selecting by name from code: the letter case counts there.
        QVERIFY(!c->selectFile(QStringLiteral("img_0001.jpg")));
        // A failed selectFile clears the selection rather than keeping c.Gif or IMG_0001.JPG.
        QVERIFY(c->selectedFile().isEmpty());
        // A successful selectFile emits fileClicked too, bringing the count to 3.
        QVERIFY(c->selectFile(QStringLiteral("b.bmp")));
        QCOMPARE(c->selectedFile(), QStringLiteral("b.bmp"));
        QCOMPARE(clicks.size(), 3);

        // Another folder starts with no file selected.
        QVERIFY(c->setOpenFolder(folder(QStringLiteral("写真"))));
        // Opening another folder clears the selected file, even though the file list is rebuilt.
        QVERIFY(c->selectedFile().isEmpty());
    }

    // driveOf picks the longest drive root that matches whole path components. /media/u/CAMERA2
    // shares letters with /media/u/CAM but not at a '/', so it falls back to "/";
    // /media/u/CAM/inner beats /media/u/CAM.
    void driveOf_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("drive");
        QTest::newRow("on the stick") << "/media/u/CAM/DCIM/a.jpg"
                                      << "/media/u/CAM";
        QTest::newRow("the stick's root") << "/media/u/CAM/"
                                          << "/media/u/CAM";
        QTest::newRow("a name that only begins alike") << "/media/u/CAMERA2/a.jpg"
                                                       << "/";
        QTest::newRow("the deeper of two") << "/media/u/CAM/inner/x"
                                           << "/media/u/CAM/inner";
        QTest::newRow("elsewhere") << "/home/u/写真/a.jpg"
                                   << "/";
    }
    void driveOf()
    {
        QFETCH(QString, path);
        // Replaces the drive list for every chooser until cleanup resets the source.
        FileChooser::setDriveSource([] {
            return QStringList{QStringLiteral("/"), QStringLiteral("/media/u/CAM"),
                               QStringLiteral("/media/u/CAM/inner")};
        });
        FileChooser* c = make(QStringLiteral("*.jpg"));
        // drives() returns the source's list unchanged and in the same order.
        QCOMPARE(c->drives(), (QStringList{QStringLiteral("/"), QStringLiteral("/media/u/CAM"),
                                           QStringLiteral("/media/u/CAM/inner")}));
        QTEST(c->driveOf(path), "drive");
    }

    // Uses the real source: "/" comes first and only once, and nothing under /proc, /sys or /dev
    // is offered.
    void mountedDrives()
    {
        const QStringList drives = FileChooser::mountedDrives();
        QCOMPARE(drives.value(0), QStringLiteral("/"));
        QCOMPARE(drives.count(QStringLiteral("/")), 1);
        for (const QString& d : drives) {
            for (const char* pseudo : {"/proc", "/sys", "/dev"})
                QVERIFY2(!d.startsWith(QString::fromLatin1(pseudo)), qPrintable(d));
        }
    }

    void driveNotReady()
    {
        const QString stick = folder(QStringLiteral("stick"));
        // The stick is an existing empty folder; no-disk is never created, and the chooser treats
        // such a drive as having no disk.
        QDir().mkdir(stick);
        const QString empty = folder(QStringLiteral("no-disk"));
        // The source captures both paths by value, so it stays valid after this function's locals
        // go away.
        FileChooser::setDriveSource([=] { return QStringList{QStringLiteral("/"), stick, empty}; });
        FileChooser* c = make(QStringLiteral("*.bmp;*.jpg;*.gif"));
        // Opens the picture folder so the test can check later that the lists stay there.
        QVERIFY(c->setOpenFolder(folder()));
        const QStringList files = c->fileNames();
        QSignalSpy drives(c, &FileChooser::driveChanged);
        QSignalSpy folders(c, &FileChooser::folderChanged);

        // From code: false, and nothing moves or asks.
        QVERIFY(!c->setDrive(empty));
        // A setDrive that fails leaves drive() on "/" and shows no box.
        QCOMPARE(c->drive(), QStringLiteral("/"));
        QVERIFY(dialogs->boxes.isEmpty());

        // The user's choice: the message, the drive shown, the lists where they were.
        dialogs->answer(QMessageBox::Ok);
        // Choosing the drive in the combo box goes down the user's path: the queued Ok answers the
        // warning.
        c->driveList()->setCurrentIndex(2);
        QCOMPARE(dialogs->boxes.size(), 1);
        verifyBox(dialogs->boxes[0], QStringLiteral("ドライブにディスクが入っていません。"),
                  QMessageBox::Warning);
        // After the warning the combo box keeps showing the chosen drive, and driveChanged fires.
        // The folder and file lists are left as they were, so folderChanged does not fire.
        QCOMPARE(c->drive(), empty);
        QCOMPARE(drives.size(), 1);
        QCOMPARE(c->openFolder(), folder());
        QCOMPARE(c->fileNames(), files);
        QCOMPARE(folders.size(), 0);

        // A drive with a disk opens at its root (the process's current folder is elsewhere).
        c->driveList()->setCurrentIndex(1);
        // The process's current folder is not on this drive, so the chooser opens the drive's
        // root.
        QCOMPARE(c->openFolder(), stick);
        QCOMPARE(drives.size(), 2);
        QCOMPARE(folders.size(), 1);
        // The stick folder is empty, so no file is listed.
        QCOMPARE(c->fileNames(), QStringList());

        // Back on "/" from code: the process's current folder.
        QVERIFY(c->setDrive(QStringLiteral("/")));
        // "/" holds the process's current folder, so the chooser opens that folder rather than the
        // root.
        QCOMPARE(c->openFolder(), QDir::cleanPath(QDir::currentPath()));
        QCOMPARE(drives.size(), 3);
        // A successful setDrive shows no box, so only the earlier warning remains.
        QCOMPARE(dialogs->boxes.size(), 1);
    }
};

QTEST_MAIN(TstFileChooser)
#include "tst_filechooser.moc"
