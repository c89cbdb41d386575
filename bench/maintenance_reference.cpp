// The bare jobs that pipora's compacting and backing up are measured against, written with
// nothing but POSIX calls and the sqlite3 C API, and timed inside this process as pipora's are
// inside its own: the clock starts after the source has been opened and checked (as pipora has
// its database open and checked since its start) and stops when the job is done.
//   maintenance_reference JOB SOURCE TARGET
// JOB is one of
//   copy            copy SOURCE to TARGET the way cp does, nothing synced
//   copy-synced     copy SOURCE to TARGET.tmp-XXXXXX, fsync it, rename it over TARGET, fsync
//                   the folder: the syncs and the rename of pipora's backup
//   copy-checked    copy-synced, and before the rename PRAGMA quick_check of the copy and the
//                   row count of every table in both files: the steps of pipora's backup
//   vacuum-synced   VACUUM INTO TARGET.tmp, fsync it and the folder, rename it over TARGET,
//                   fsync the folder: the syncs and the rename of pipora's compacting
//   vacuum-checked  vacuum-synced, and before the rename the checks of copy-checked: the steps
//                   of pipora's compacting
// Prints the milliseconds the job took. Exits non-zero, saying why, when a step fails.
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "maintenance_reference: %s\n", what.c_str());
    std::exit(1);
}

void failErrno(const std::string& what, const std::string& path)
{
    fail(what + " " + path + ": " + std::strerror(errno));
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

void syncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        failErrno("cannot open", path);
    if (::fsync(fd) != 0)
        failErrno("cannot sync", path);
    ::close(fd);
}

void syncFolderOf(const std::string& path)
{
    syncPath(folderOf(path), O_DIRECTORY);
}

// What cp does: the kernel copies, falling back to read and write where it cannot.
void copyFile(const std::string& from, int out, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        failErrno("cannot read", from);
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0)
            break;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            failErrno("cannot copy to", to);
        static char buffer[1 << 17];
        for (;;) {
            const ssize_t r = ::read(in, buffer, sizeof buffer);
            if (r == 0)
                break;
            if (r < 0)
                failErrno("cannot read", from);
            for (ssize_t written = 0; written < r;) {
                const ssize_t w = ::write(out, buffer + written, size_t(r - written));
                if (w < 0)
                    failErrno("cannot write", to);
                written += w;
            }
        }
        break;
    }
    ::close(in);
}

sqlite3* openDb(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail("cannot open " + path + ": " + sqlite3_errmsg(db));
    return db;
}

void exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        fail(sql + ": " + (error ? error : "?"));
}

// The first column of every row of a query, as text.
std::vector<std::string> column(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        fail(sql + ": " + sqlite3_errmsg(db));
    std::vector<std::string> values;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(stmt, 0);
        values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    if (rc != SQLITE_DONE)
        fail(sql + ": " + sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return values;
}

void quickCheck(sqlite3* db, const std::string& path)
{
    const auto result = column(db, "PRAGMA quick_check");
    if (result.size() != 1 || result.front() != "ok")
        fail(path + " is damaged");
}

std::map<std::string, std::string> tableRows(sqlite3* db)
{
    std::map<std::string, std::string> rows;
    for (const std::string& table :
         column(db, "SELECT name FROM sqlite_master WHERE type = 'table'")) {
        std::string quoted;
        for (char c : table)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        rows[table] = column(db, "SELECT COUNT(*) FROM \"" + quoted + "\"").at(0);
    }
    return rows;
}

// The copy opens, passes PRAGMA quick_check and holds as many rows in every table as the source.
void checkCopy(sqlite3* source, const std::string& copyPath)
{
    sqlite3* copy = openDb(copyPath);
    quickCheck(copy, copyPath);
    const bool same = tableRows(source) == tableRows(copy);
    sqlite3_close(copy);
    if (!same)
        fail(copyPath + " holds other row counts than its source");
}

void renameOver(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        failErrno("cannot rename", from);
    syncFolderOf(to);
}

std::string sqlText(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: maintenance_reference JOB SOURCE TARGET\n");
        return 2;
    }
    const std::string job = argv[1];
    const std::string source = argv[2];
    const std::string target = argv[3];
    if (job != "copy" && job != "copy-synced" && job != "copy-checked" && job != "vacuum-synced" &&
        job != "vacuum-checked")
        fail("unknown job " + job);
    const bool copying = job.starts_with("copy");
    const bool synced = job != "copy";
    const bool checked = job.ends_with("-checked");

    // The source open and checked before the clock starts, as pipora's database is.
    sqlite3* db = openDb(source);
    quickCheck(db, source);
    const std::string temp = copying ? target + ".tmp-XXXXXX" : target + ".tmp";
    if (!copying)
        ::unlink(temp.c_str());

    const auto start = std::chrono::steady_clock::now();
    if (copying && !synced) {
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0)
            failErrno("cannot create", target);
        copyFile(source, out, target);
        ::close(out);
    } else if (copying) {
        std::vector<char> name(temp.begin(), temp.end());
        name.push_back('\0');
        const int out = ::mkstemp(name.data());
        if (out < 0)
            failErrno("cannot create", temp);
        copyFile(source, out, target);
        if (::fsync(out) != 0)
            failErrno("cannot sync", name.data());
        ::close(out);
        if (checked)
            checkCopy(db, name.data());
        renameOver(name.data(), target);
    } else {
        exec(db, "VACUUM INTO " + sqlText(temp));
        syncPath(temp, 0);
        syncFolderOf(temp);
        if (checked)
            checkCopy(db, temp);
        renameOver(temp, target);
    }
    const auto end = std::chrono::steady_clock::now();
    sqlite3_close(db);
    std::printf("%.3f\n", std::chrono::duration<double, std::milli>(end - start).count());
    return 0;
}
