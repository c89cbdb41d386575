// The floor under the main window's order by reading: a bare program over the sqlite3 C API
// with ICU's Japanese collation registered, running the ordered query and reading every row.
//   order_reference DATABASE TIMES
// Prints the milliseconds of each of TIMES runs after one untimed run.
#include <sqlite3.h>
#include <unicode/ucol.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{

// Where the rows' cells go, so that reading them is not optimised away.
volatile long long sink = 0;

int compare(void* collator, int aBytes, const void* a, int bBytes, const void* b)
{
    const UCollationResult r =
        ucol_strcoll(static_cast<UCollator*>(collator), static_cast<const UChar*>(a), aBytes / 2,
                     static_cast<const UChar*>(b), bBytes / 2);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: order_reference DATABASE TIMES\n");
        return 2;
    }
    const int times = std::atoi(argv[2]);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("ja", &status);
    if (U_FAILURE(status))
        return 1;
    sqlite3_create_collation_v2(db, "JA", SQLITE_UTF16, collator, compare, nullptr);
    const char* sql = "SELECT ID , NickName , Name , Furigana FROM TB_MstData ORDER BY "
                      "CASE WHEN Furigana <> '' THEN Furigana ELSE NickName END COLLATE JA";
    for (int i = 0; i <= times; ++i) {
        const auto start = std::chrono::steady_clock::now();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return 1;
        long long sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_int64(stmt, 0);
            for (int c = 1; c <= 3; ++c)
                sum += sqlite3_column_bytes16(stmt, c);
        }
        sqlite3_finalize(stmt);
        const std::chrono::duration<double, std::milli> ms =
            std::chrono::steady_clock::now() - start;
        if (i > 0)
            std::printf("%.3f\n", ms.count());
        sink = sink + sum;
    }
    ucol_close(collator);
    sqlite3_close(db);
    return 0;
}
