#pragma once

#include "core/ContactId.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class FileChooser;
class QComboBox;
class QLabel;
class QListWidget;
class QToolButton;
struct AppState;

// The folder part of a photo path, up to and including its last separator, as the picker has
// always found it: the search looks back at most 260 positions from the end, and a path that
// ends in two separators gives the first of them. No separator gives the empty text.
QString FolderOfPath(const QString& path);

// The photo picker: the modal window in which the user chooses the picture file for photo slot
// PhotoIndex of the editor, or empties the slot. It changes only that entry of PhotoPath and
// reloads the editor's slots; the database is touched only by the missing-photo repair, and
// only in modify mode. The picture files themselves are never changed.
class Frm_Setting : public QDialog
{
    Q_OBJECT

public:
    // `contactId` is the person being edited in modify mode, nothing in add mode.
    // `loadEditorPhotos` reloads the editor's three slots (with their own repair);
    // `emptyEditorSlot(k)` empties the editor's slot k. The window loads at once: a stored
    // photo that cannot be loaded is repaired (and the user told) before it is shown.
    Frm_Setting(AppState& state, QWidget* mainWindow, std::optional<ContactId> contactId,
                std::function<void()> loadEditorPhotos, std::function<void(int)> emptyEditorSlot,
                QWidget* parent = nullptr);
    ~Frm_Setting() override;

    FileChooser* chooser() const { return m_chooser; }

    // Controls, named as the rest of the program refers to them.
    QComboBox* BoxDrive = nullptr;
    QListWidget* BoxDir = nullptr;
    QListWidget* BoxFile = nullptr;
    QToolButton* Cmd_OK = nullptr;
    QToolButton* Cmd_Del = nullptr;
    QToolButton* Cmd_Cancel = nullptr;
    QLabel* View = nullptr;

public slots:
    void BoxFile_Click();
    void Cmd_OK_Click();
    void Cmd_Del_Click();
    void Cmd_Cancel_Click();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWindow();
    void Form_Load();
    void Form_Activate();
    // Shows a picture file in the preview; false (and an empty preview) when it is no picture.
    bool showPreview(const QString& path);
    void repairSlot();
    QString& photoPath();

    AppState& m_state;
    QWidget* m_mainWindow;
    std::optional<ContactId> m_contactId;
    std::function<void()> m_loadEditorPhotos;
    std::function<void(int)> m_emptyEditorSlot;
    FileChooser* m_chooser = nullptr;
};
