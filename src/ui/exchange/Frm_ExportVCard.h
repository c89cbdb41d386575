#pragma once

#include "core/ContactId.h"

#include <QDialog>
#include <QList>
#include <optional>

struct AppState;
class FileChooser;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// Writes people to a vCard file: everybody, the people the list shows, or the selected person;
// as vCard 4.0 or, for older programs, 3.0.
class Frm_ExportVCard : public QDialog
{
    Q_OBJECT

public:
    Frm_ExportVCard(AppState& state, QList<ContactId> shown, std::optional<ContactId> selected,
                    QWidget* parent = nullptr);
    ~Frm_ExportVCard() override;

    QRadioButton* Op_Everybody = nullptr;
    QRadioButton* Op_Shown = nullptr;
    QRadioButton* Op_Selected = nullptr;
    QRadioButton* Op_Version4 = nullptr;
    QRadioButton* Op_Version3 = nullptr;
    QComboBox* BoxDrive = nullptr;
    QListWidget* BoxDir = nullptr;
    QListWidget* BoxFile = nullptr;
    QLineEdit* Txt_FileName = nullptr;
    QPushButton* Cmd_OK = nullptr;
    QPushButton* Cmd_Cancel = nullptr;

    void openFolder(const QString& folder);

private:
    void Cmd_OK_Click();

    AppState& m_state;
    QList<ContactId> m_shown;
    std::optional<ContactId> m_selected;
    FileChooser* m_chooser = nullptr;
};
