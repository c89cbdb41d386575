#pragma once

#include "exchange/Incoming.h"

#include <QDialog>
#include <QList>
#include <optional>

struct AppState;
class FileChooser;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

// Brings people in from a vCard or CSV file. Clicking a file reads it and shows, before
// anything is written, who comes in with which fields, what is cut or put into 備考, whose
// reading is only a suggestion, and who looks like somebody already in the book, with a choice
// for each of those. 取り込む stores everybody in one transaction; キャンセル stops it
// midway and leaves the book as it was.
class Frm_Import : public QDialog
{
    Q_OBJECT

public:
    Frm_Import(AppState& state, QWidget* parent = nullptr);
    ~Frm_Import() override;

    // The choices for a person who looks like somebody in the book, in the order of the list.
    enum class Choice { Skip, Add, Fill };

    QComboBox* BoxDrive = nullptr;
    QListWidget* BoxDir = nullptr;
    QListWidget* BoxFile = nullptr;
    QLabel* Lab_Summary = nullptr;
    QTableWidget* Lst_Import = nullptr;
    // The notes of the selected row, whole.
    QLabel* Lab_Notes = nullptr;
    QComboBox* Cmb_Place = nullptr;
    QLineEdit* Txt_NewPlace = nullptr;
    QRadioButton* Op_Male = nullptr;
    QRadioButton* Op_Female = nullptr;
    QProgressBar* Prg_Import = nullptr;
    QPushButton* Cmd_OK = nullptr;
    QPushButton* Cmd_Cancel = nullptr;

    // Opens the chooser on this folder (the user's last one by default).
    void openFolder(const QString& folder);

signals:
    // People were stored: the main window refills its list.
    void peopleImported(int added, int filled);

protected:
    void reject() override;

private:
    struct Row {
        Incoming incoming;
        QList<ContactId> lookAlikes;
    };

    void BoxFile_Click(const QString& name);
    void readFile(const QString& path);
    void fillPreview();
    void refreshChosenColumns();
    void Cmd_OK_Click();
    bool import();
    // The place code of a row's person: the first of their file's places that names a place of
    // the book, else the window's choice (nothing: the new place).
    std::optional<QVariant> placeCodeOf(const Incoming& incoming) const;
    QString chosenPlaceText() const;

    AppState& m_state;
    FileChooser* m_chooser = nullptr;
    QList<Row> m_rows;
    QList<std::pair<QVariant, QString>> m_places; // code, name
    QList<Stored> m_stored;
    bool m_importing = false;
    bool m_cancelRequested = false;
};
