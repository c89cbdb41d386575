#include "ui/editor/Frm_Setting.h"

#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Twips.h"
#include "ui/AppState.h"
#include "ui/Artwork.h"
#include "ui/CentreOverMain.h"
#include "ui/FileChooser.h"
#include "ui/PhotoRepair.h"
#include "ui/PictureButton.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QToolButton>

QString FolderOfPath(const QString& path)
{
    // Positions count from 1 as the text has always described them. The start of the search
    // moves back one position at a time and takes the first separator at or after it.
    const QChar separator = QDir::separator();
    const qsizetype length = path.size();
    for (int i = 1; i <= 260; ++i) {
        const qsizetype start = length - i;
        if (start < 1)
            return {};
        const qsizetype found = path.indexOf(separator, start - 1);
        if (found >= 0)
            return path.left(found + 1);
    }
    return {};
}

Frm_Setting::Frm_Setting(AppState& state, QWidget* mainWindow, std::optional<ContactId> contactId,
                         std::function<void()> loadEditorPhotos,
                         std::function<void(int)> emptyEditorSlot, QWidget* parent)
    : QDialog(parent), m_state(state), m_mainWindow(mainWindow), m_contactId(contactId),
      m_loadEditorPhotos(std::move(loadEditorPhotos)), m_emptyEditorSlot(std::move(emptyEditorSlot))
{
    setObjectName(QStringLiteral("Frm_Setting"));
    // A fixed single border with a close box and neither a minimise nor a maximise box.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    buildWindow();
    setFixedSize(Twips::size(7755, 3990));
    Form_Load();
}

Frm_Setting::~Frm_Setting() = default;

void Frm_Setting::buildWindow()
{
    m_chooser = new FileChooser(
        {QStringLiteral("BoxDrive"), QStringLiteral("BoxDir"), QStringLiteral("BoxFile")},
        QStringLiteral("*.bmp;*.jpg;*.gif"), this);
    BoxDrive = m_chooser->driveList();
    BoxDir = m_chooser->folderList();
    BoxFile = m_chooser->fileList();
    BoxDir->setGeometry(Twips::rect(45, 405, 3300, 1350));
    BoxDrive->setGeometry(Twips::rect(45, 45, 3300, 300));
    BoxFile->setGeometry(Twips::rect(45, 1755, 3300, 2070));

    Cmd_OK = pictureButton(this, "Cmd_OK", QStringLiteral("更新"), Artwork::Picture::Ok,
                           Twips::rect(6030, 3150, 825, 780));
    Cmd_Del = pictureButton(this, "Cmd_Del", QStringLiteral("写真消"),
                            Artwork::Picture::PhotoDelete, Twips::rect(5040, 3150, 825, 780));
    Cmd_Cancel = pictureButton(this, "Cmd_Cancel", QStringLiteral("Cancel"),
                               Artwork::Picture::Cancel, Twips::rect(6885, 3150, 825, 780));
    Cmd_Cancel->setFocusPolicy(Qt::ClickFocus); // not a tab stop

    View = new QLabel(this);
    View->setObjectName(QStringLiteral("View"));
    View->setFrameShape(QFrame::Panel);
    View->setFrameShadow(QFrame::Sunken);
    View->setScaledContents(true);
    View->setGeometry(Twips::rect(3420, 45, 4275, 3045));

    setTabOrder(BoxDir, BoxDrive);
    setTabOrder(BoxDrive, BoxFile);
    setTabOrder(BoxFile, Cmd_OK);
    setTabOrder(Cmd_OK, Cmd_Del);

    // The chooser chains the drive, folder and file lists itself (and tells the user about a
    // drive without a disk); the picker only previews what is clicked.
    connect(m_chooser, &FileChooser::fileClicked, this, &Frm_Setting::BoxFile_Click);
    connect(Cmd_OK, &QToolButton::clicked, this, &Frm_Setting::Cmd_OK_Click);
    connect(Cmd_Del, &QToolButton::clicked, this, &Frm_Setting::Cmd_Del_Click);
    connect(Cmd_Cancel, &QToolButton::clicked, this, &Frm_Setting::Cmd_Cancel_Click);
}

QString& Frm_Setting::photoPath()
{
    return m_state.PhotoPath[size_t(m_state.PhotoIndex)];
}

void Frm_Setting::Form_Load()
{
    // Only a file that is really gone is repaired (which empties the path, so the lists stay
    // where they open: one warning). A file that is there but cannot be shown, or a drive or
    // folder that cannot be reached now, keeps its path: the lists go as near as they can.
    const QString path = photoPath();
    if (path.isEmpty()) {
        View->clear();
    } else if (!showPreview(path)) {
        if (PhotoRepair::isGone(path))
            repairSlot();
        else
            PhotoRepair::tellUnshowable(this, path);
    }

    const QString folder = FolderOfPath(photoPath());
    if (!folder.isEmpty() && m_chooser->setDrive(m_chooser->driveOf(folder)))
        m_chooser->setOpenFolder(folder);

    setWindowTitle(m_state.AppTitle + QStringLiteral("　～　写真選択　～"));
}

void Frm_Setting::repairSlot()
{
    const int slot = m_state.PhotoIndex;
    PhotoRepair::repair(m_state, this, slot, m_contactId);
    if (m_emptyEditorSlot)
        m_emptyEditorSlot(slot);
}

bool Frm_Setting::showPreview(const QString& path)
{
    const QImage picture = PhotoRepair::load(path, View->contentsRect().size());
    if (picture.isNull()) {
        View->clear();
        return false;
    }
    View->setPixmap(QPixmap::fromImage(picture));
    return true;
}

void Frm_Setting::Form_Activate()
{
    CentreOverMain(this, m_mainWindow);
    BusyCursor::off();
}

void Frm_Setting::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

void Frm_Setting::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void Frm_Setting::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // No cancel button: Esc means nothing here.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // No default button either; Enter presses the button that has the focus.
        if (auto* button = qobject_cast<QToolButton*>(focusWidget());
            button && button->window() == this)
            button->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void Frm_Setting::BoxFile_Click()
{
    const QString name = m_chooser->selectedFile();
    if (name.isEmpty())
        return;
    // A file that is no picture leaves the preview empty; nothing else happens.
    showPreview(m_chooser->openFolder() + QDir::separator() + name);
}

void Frm_Setting::Cmd_OK_Click()
{
    BusyCursor::on();
    const QString file = m_chooser->selectedFile();
    // The highlighted folder entry, not necessarily the open one: the picker has always
    // worked so, and the editor's reload repairs a path that leads nowhere.
    if (!m_chooser->openFolder().isEmpty() && !file.isEmpty())
        photoPath() = m_chooser->highlightedFolder() + QDir::separator() + file;
    if (m_loadEditorPhotos)
        m_loadEditorPhotos();
    // The busy pointer stays on until the editor is active again.
    accept();
}

void Frm_Setting::Cmd_Del_Click()
{
    const bool yes = Dialogs::askYesNo(
        this,
        QStringLiteral("写真を削除しますがよろしいですか？\n（実際のファイルは削除されません。）"),
        Dialogs::Icon::Question, Dialogs::Answer::No);
    if (!yes) {
        BusyCursor::off();
        return;
    }
    BusyCursor::on();
    photoPath().clear(); // the file itself stays where it is
    if (m_loadEditorPhotos)
        m_loadEditorPhotos();
    accept();
}

void Frm_Setting::Cmd_Cancel_Click()
{
    reject();
}
