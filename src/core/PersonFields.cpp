/*
 * Holds one compile-time table that describes every person field: its database column and type,
 * the editor's length limit and message, its input-method and line-break flags, and its places in
 * the editor's keyboard order and among the length checks. A second table lists the export's
 * columns. Accessors return references into these constant tables. The two ordered views are built
 * on each call by filtering and sorting the table on one order column. A static_assert keeps each
 * row at its enumerator's index, so indexing by Field holds.
 */
#include "core/PersonFields.h"

#include <algorithm>

namespace
{

// clang-format off
constexpr std::array<FieldInfo, FieldCount> Fields = {{
    // field                column            type         max    label                      too long                                 editor               IME    lines  entry length
    {Field::Id,             "ID",             "INTEGER",   0,     u"",                       u"",                                     "",                  false, false,  0,  0},
    {Field::NickName,       "NickName",       "TEXT(20)",  20,    u"ニックネーム",           u"ニックネームは２０文字までです。",     "Txt_NickName",      true,  false,  1,  1},
    {Field::Sex,            "Sex",            "INTEGER",   0,     u"",                       u"",                                     "",                  false, false,  0,  0},
    {Field::Place,          "ContactPositionCD", "INTEGER", 0,    u"出会った場所",           u"",                                     "Cmb_ContactPosition", false, false,  3,  0},
    {Field::ContactEtc,     "ContactEtc",     "TEXT(20)",  20,    u"出会った場所の追記項目", u"出会った場所の追記項目は２０文字までです。", "Txt_ContactEtc", true, false,  4,  2},
    {Field::Name,           "Name",           "TEXT(50)",  50,    u"名前",                   u"名前は５０文字までです。",             "Txt_Name",          true,  false,  5,  3},
    {Field::Furigana,       "Furigana",       "TEXT(50)",  50,    u"ふりがな",               u"ふりがなは５０文字までです。",         "Txt_Furigana",      true,  false,  6,  4},
    {Field::Tel,            "Tel",            "TEXT(13)",  13,    u"電話番号",               u"電話番号は１３文字までです。",         "Txt_Tel",           false, false,  7,  5},
    {Field::PHS,            "PHS",            "TEXT(13)",  13,    u"ＰＨＳ",                 u"ＰＨＳ番号は１３文字までです。",       "Txt_PHS",           false, false,  8,  7},
    {Field::PB,             "PB",             "TEXT(13)",  13,    u"ポケットベル",           u"ポケットベル番号は１３文字までです。", "Txt_PB",            false, false,  9,  6},
    {Field::Handy,          "Handy",          "TEXT(13)",  13,    u"携帯",                   u"携帯電話番号は１３文字までです。",     "Txt_Handy",         false, false, 10,  8},
    {Field::Yubin,          "Yubin",          "TEXT(8)",   8,     u"郵便番号",               u"郵便番号は８文字までです。",           "Txt_Yubin",         false, false, 15, 13},
    {Field::Address,        "Address",        "TEXT",      32767, u"住所",                   u"住所は３２７６７文字までです。",       "Txt_Address",       true,  true, 16, 14},
    {Field::MailAddress,    "MailAddress",    "TEXT(127)", 127,   u"メールアドレス",         u"メールアドレスは１２７文字までです。", "Txt_MailAddress",   false, false, 11,  9},
    {Field::MailAddress2,   "MailAddress2",   "TEXT(127)", 127,   u"メールアドレス",         u"メールアドレスは１２７文字までです。", "Txt_MailAddress2",  false, false, 12, 10},
    {Field::HP,             "HP",             "TEXT(127)", 127,   u"ホームページ",           u"ホームページアドレスは１２７文字までです。", "Txt_HP",     false, false, 13, 11},
    {Field::HP2,            "HP2",            "TEXT(127)", 127,   u"ホームページ",           u"ホームページアドレスは１２７文字までです。", "Txt_HP2",    false, false, 14, 12},
    {Field::Birthday,       "Birthday",       "TEXT",      0,     u"生年月日",               u"",                                     "Txt_Birth",         true,  false,  2,  0},
    {Field::Bikou,          "Bikou",          "TEXT",      32767, u"備考",                   u"備考は３２７６７文字までです。",       "Txt_Bikou",         true,  true, 17, 15},
    {Field::Image0,         "Image0",         "TEXT",      0,     u"",                       u"",                                     "",                  false, false,  0,  0},
    {Field::Image1,         "Image1",         "TEXT",      0,     u"",                       u"",                                     "",                  false, false,  0,  0},
    {Field::Image2,         "Image2",         "TEXT",      0,     u"",                       u"",                                     "",                  false, false,  0,  0},
    {Field::InsertTime,     "InsertTime",     "TEXT(10)",  0,     u"",                       u"",                                     "",                  false, false,  0,  0},
    {Field::LastUpdateTime, "LastUpdateTime", "TEXT(10)",  0,     u"",                       u"",                                     "",                  false, false,  0,  0},
}};

// There are twenty columns, not one per field: Id, the place code and the three photos are left
// out. The place column carries no field, because its text is the meeting place's name. Headers
// are the export's own and may differ from the editor's labels (誕生日 against 生年月日).
constexpr std::array<CsvColumn, 20> Csv = {{
    {u"ニックネーム",       Field::NickName},
    {u"性別",               Field::Sex},
    {u"誕生日",             Field::Birthday},
    {u"出会った場所",       std::nullopt},
    {u"出会った場所の情報", Field::ContactEtc},
    {u"名前",               Field::Name},
    {u"ふりがな",           Field::Furigana},
    {u"電話",               Field::Tel},
    {u"PHS",                Field::PHS},
    {u"ポケットベル",       Field::PB},
    {u"携帯",               Field::Handy},
    {u"郵便番号",           Field::Yubin},
    {u"住所",               Field::Address},
    {u"メールアドレス１",   Field::MailAddress},
    {u"メールアドレス２",   Field::MailAddress2},
    {u"ホームページ１",     Field::HP},
    {u"ホームページ２",     Field::HP2},
    {u"備考",               Field::Bikou},
    {u"作成日",             Field::InsertTime},
    {u"更新日",             Field::LastUpdateTime},
}};
// clang-format on

// The table is indexed by the enumeration: each row must stand at its own field's place.
constexpr bool inOrder()
{
    // Compares each row's field with its index; one misplaced or swapped row makes this false and
    // stops the build.
    for (int i = 0; i < FieldCount; ++i) {
        if (int(Fields[size_t(i)].field) != i)
            return false;
    }
    return true;
}
static_assert(inOrder(), "every field's row stands at the field's own place");

} // namespace

const std::array<FieldInfo, FieldCount>& personFields()
{
    return Fields;
}

const FieldInfo& fieldInfo(Field field)
{
    // Indexing needs no search because of the order check above, so every enumerator from Id to
    // LastUpdateTime has its row.
    return Fields[size_t(field)];
}

Field photoField(int slot)
{
    // The slot is added to Image0 without a range check: slot 0 gives Image0 and slot 2 gives
    // Image2, so the caller keeps the slot within 0 to 2.
    return Field(int(Field::Image0) + slot);
}

const std::array<CsvColumn, 20>& csvColumns()
{
    return Csv;
}

namespace
{

// Takes a pointer to one of the two order members, so both views share this code. Rows whose order
// is 0 are dropped, and the rest are sorted ascending by that number. The nonzero numbers in each
// order column are all distinct, so std::sort's lack of stability cannot change the result.
std::vector<const FieldInfo*> ordered(int FieldInfo::*order)
{
    std::vector<const FieldInfo*> out;
    for (const FieldInfo& f : Fields) {
        if (f.*order > 0)
            out.push_back(&f);
    }
    std::sort(out.begin(), out.end(),
              [order](const FieldInfo* a, const FieldInfo* b) { return a->*order < b->*order; });
    return out;
}

} // namespace

// The result runs NickName 1, Birthday 2, the place 3, ContactEtc 4, and so on to Bikou 17.
// Address comes at 16 even though its row stands before the mail and home-page rows (11 to 14).
std::vector<const FieldInfo*> fieldsInEntryOrder()
{
    return ordered(&FieldInfo::entryOrder);
}

// This order differs from the entry order: PB (6) is checked before PHS (7), fields with no length
// check such as the place and the birthday are absent, and Address and Bikou come at 14 and 15.
std::vector<const FieldInfo*> fieldsInLengthOrder()
{
    return ordered(&FieldInfo::lengthOrder);
}
