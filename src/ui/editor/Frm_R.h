#pragma once

#include "core/ContactId.h"
#include "core/Person.h"

#include <QDialog>
#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;
class QWidget;
class ReadingSuggester;
struct AppState;

// The window in which a person is added (EditMode 1) or the person selected in the main
// window's list is modified (EditMode 2).
class Frm_R : public QDialog
{
    Q_OBJECT

public:
    // `edited`: the person modify mode works on (nothing in add mode).
    Frm_R(AppState& state, QWidget& main, std::optional<ContactId> edited,
          QWidget* parent = nullptr);
    ~Frm_R() override;

    // True once the user has changed something since the window was loaded (or reloaded).
    bool WK_Up = false;

    void LoadEditorContact(ContactId id);
    void LoadEditorPhotos();
    void ClearEditor();
    // Checks the fields in their fixed order; false (with the message shown and the focus on
    // the field) when one fails.
    bool inputIsValid();

    // The box in which a photo slot shows its picture, in pixels.
    QSize photoSlotSize(int slot) const;

    QLineEdit* Txt_NickName = nullptr;
    QLineEdit* Txt_Birth = nullptr;
    QRadioButton* Op_1 = nullptr;
    QRadioButton* Op_0 = nullptr;
    QComboBox* Cmb_ContactPosition = nullptr;
    QLineEdit* Txt_ContactEtc = nullptr;
    QLineEdit* Txt_Name = nullptr;
    QLineEdit* Txt_Furigana = nullptr;
    QLineEdit* Txt_Tel = nullptr;
    QLineEdit* Txt_PHS = nullptr;
    QLineEdit* Txt_PB = nullptr;
    QLineEdit* Txt_Handy = nullptr;
    QLineEdit* Txt_MailAddress = nullptr;
    QLineEdit* Txt_MailAddress2 = nullptr;
    QLineEdit* Txt_HP = nullptr;
    QLineEdit* Txt_HP2 = nullptr;
    QLineEdit* Txt_Yubin = nullptr;
    QPlainTextEdit* Txt_Address = nullptr;
    QPlainTextEdit* Txt_Bikou = nullptr;
    std::array<QLabel*, 3> Ima_Syasin{};
    QFrame* Frm_Date = nullptr;
    QLabel* Lab_LastUpdateTime = nullptr;
    QLabel* Lab_InsertTime = nullptr;
    QToolButton* Cmd_Back = nullptr;
    QToolButton* Cmd_Clear = nullptr;
    QToolButton* Cmd_OK = nullptr;
    QToolButton* Cmd_Cancel = nullptr;

public slots:
    void Cmd_OK_Click();
    void Cmd_Back_Click();
    void Cmd_Cancel_Click();
    void Cmd_Clear_Click();
    void Ima_Syasin_MouseDown(int slot);

signals:
    // A person was stored: the list is to be filled again and the person shown.
    void saved(ContactId id);
    // The user dropped their changes: the card shows the stored person again.
    void changesDropped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildWindow();
    void Form_Load();
    void FillEditorPlaceCombo();
    std::optional<ContactId> editedId() const;
    // The code of the meeting place the box names, by the rules of the mode; nothing when it
    // names none.
    std::optional<qint64> chosenPlaceCode() const;
    // The editor's field for a person's field, and the text it holds.
    QWidget* fieldWidget(const FieldInfo& info) const;
    QString fieldText(const FieldInfo& info) const;
    // The person as the fields give them, line breaks as the file keeps them.
    Person enteredPerson() const;
    bool saveNew();
    bool saveChanges();
    void savedAndClose(ContactId id);
    void markChanged();

    AppState& m_state;
    std::unique_ptr<ReadingSuggester> m_readingSuggester;
    QWidget& m_main;
    std::optional<ContactId> m_edited;
    bool m_loading = false;
    int m_pickedPlace = -1; // the row picked from the place list, -1 when typed or loaded
};
