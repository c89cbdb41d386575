#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

// A person's columns, in the order the table declares them.
enum class Field {
    Id,
    NickName,
    Sex,
    Place, // the meeting place's code
    ContactEtc,
    Name,
    Furigana,
    Tel,
    PHS,
    PB,
    Handy,
    Yubin,
    Address,
    MailAddress,
    MailAddress2,
    HP,
    HP2,
    Birthday,
    Bikou,
    Image0,
    Image1,
    Image2,
    InsertTime,
    LastUpdateTime,
};
// LastUpdateTime stays the last field: the count follows from it.
inline constexpr int FieldCount = int(Field::LastUpdateTime) + 1;

// Everything the program knows of one field: the table's column, what the editor accepts and
// how it names the field. Adding a field is its name in the enumeration above and its row in
// the table behind personFields() (the compiler checks that each row stands in its place);
// the export's columns, and the editor's layout, say where it is shown.
struct FieldInfo {
    Field field;
    const char* column;      // the column of TB_MstData
    const char* type;        // its declared type: INTEGER, TEXT, or TEXT(width)
    int maxLength;           // the longest text the editor stores; 0 when the user types none
    const char16_t* label;   // its name in a message ("ニックネーム"); empty when none
    const char16_t* tooLong; // the message for a longer text
    const char* editor;      // the editor's field for it; empty when none
    bool inputMethod;        // typed with the Japanese input method on
    bool lines;              // holds line breaks, stored as CR LF
    int entryOrder;  // its place in the editor's keyboard order, in which texts are checked for
                     // characters that cannot be stored; 0 when the editor has no field for it
    int lengthOrder; // its place among the length checks; 0 when its length is not checked
};

const std::array<FieldInfo, FieldCount>& personFields();
const FieldInfo& fieldInfo(Field field);

// The editor's fields in its keyboard order, and the fields whose length it checks in the
// order it checks them.
std::vector<const FieldInfo*> fieldsInEntryOrder();
std::vector<const FieldInfo*> fieldsInLengthOrder();

// The three photo columns, by slot.
Field photoField(int slot);

// The export's columns, in its order: a person's field, or the meeting place's name.
struct CsvColumn {
    const char16_t* header;
    std::optional<Field> field; // nothing for the place's name
};
const std::array<CsvColumn, 20>& csvColumns();
