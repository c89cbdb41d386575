#pragma once

#include <QDialog>
#include <QVariant>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
struct AppState;

// The meeting-place manager: the user adds, renames and deletes the places under which people
// are filed, and sees who belongs to a place. Deleting a place deletes its people too. Whenever
// the window closes, the main window's place filter is rebuilt and set back to all places.
class Frm_ContactPosition : public QDialog
{
    Q_OBJECT

public:
    Frm_ContactPosition(AppState& state, QWidget& main, QWidget* parent = nullptr);
    ~Frm_ContactPosition() override;

    // The longest place name, counted as typed (before the blanks at the ends go), one per
    // UTF-16 code unit whatever the character's width.
    static constexpr int MaxNameLength = 50;
    // The code for a new place: one above the highest stored code, 1 for the first place,
    // never the code that the main window's filter reads as every place. Nothing when no code
    // is left or the query fails; the message for the user is then in `problem`.
    std::optional<qint16> NextPlaceCode(QString* problem);

    QListWidget* Lst_ContactPosition = nullptr;
    QListWidget* Lst_ContactPositionCD = nullptr;
    QListWidget* Lst_Name = nullptr;
    QLabel* Lab_ContactPosition = nullptr;
    QLineEdit* Txt_Contactposition = nullptr;
    QPushButton* Cmd_Clear = nullptr;
    QPushButton* Cmd_Add = nullptr;
    QPushButton* Cmd_Upd = nullptr;
    QPushButton* Cmd_Del = nullptr;
    QPushButton* Cmd_Close = nullptr;

public slots:
    // A mouse button went down over the place list (after the press moved the selection).
    void Lst_ContactPosition_MouseDown(Qt::MouseButton button);
    void Cmd_Add_Click();
    void Cmd_Upd_Click();
    void Cmd_Del_Click();
    void Cmd_Clear_Click();
    void Cmd_Close_Click();

    // Every way of closing the window ends here: the close button, the close box, exec()
    // returning.
    void done(int result) override;

signals:
    // People went with a deleted place.
    void peopleRemoved();
    // The window closed: the main window's place filter is to be rebuilt and set back to
    // every place.
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWindow();
    void Form_Load();
    void Form_Unload();

    // Appends every place to the two place lists. False, with the user told, when the places
    // cannot be read.
    bool FillPlaceManagerList();
    // Empties the two place lists and fills them again: no place is selected afterwards.
    void refillPlaceLists();
    // After a statement failed: tells the user and shows again what is stored.
    void reportFailure(const QString& what, const QString& engineText);

    // The row of the selected place, or -1.
    int selectedPlaceRow() const;
    // The code of the place in a row, ready to be bound.
    QVariant placeCodeAt(int row) const;
    // The checks shared by Add and Rename: true (with the user told) when the name is too long
    // or holds a character the database cannot keep.
    bool refuseUnfitName();

    AppState& m_state;
    QWidget& m_main;
};
