#include "series/account_series.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "console/exit_status.h"
#include "files/account_file.h"
#include "files/file_names.h"
#include "files/save.h"

namespace {

// 999 closed files and the active one: a longer walk is a loop in the links.
constexpr size_t MAX_SERIES_FILES = 1000;

int load_one(const std::string& dir, const std::string& name, SeriesFile& file,
             std::string& error) {
    std::string path = account_path(dir, name);
    std::string text;
    // Bounded as the program bounds it, with the program's status.
    int read_status = read_account_bytes(path.c_str(), text, false);
    if (read_status == EXIT_NOT_A_SERIES_FILE) {
        error = path + ": larger than any account file can be (1 MiB)";
        return EXIT_NOT_A_SERIES_FILE;
    }
    if (read_status != 0) {
        error = path + ": cannot be read: " +
                (errno == EINVAL ? "not a regular file" : std::strerror(errno));
        return EXIT_REFUSED;
    }
    bool active = name == ACTIVE_FILE_NAME;
    // Read straight into the file's own register, cleared first: a file that
    // ends early must not show another file's rows.
    Register& data = file.data;
    clear_register(data);
    reset_slots_for_load(data);
    int status = parse_account_text(data, text, nullptr);
    if (status == PARSE_VERSION1_TEXT) {
        error = path + ": a version-1 account file; open it once in talveno to convert it";
        return EXIT_REFUSED;
    }
    if (status != 0) {
        error = path + ": not an account file of this program";
        return EXIT_REFUSED;
    }
    file.name = name;
    file.active = active;
    file.last_row = last_row(data, active);
    int end = data.entry_count;
    if (end > file.last_row + 1) end = file.last_row + 1;
    if (end < 1) end = 1;
    file.transactions_end = end;
    return 0;
}

}  // namespace

std::string account_path(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir == ".") return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

int read_account_series(const std::string& dir, AccountSeries& out, std::string& error) {
    out.dir = dir;
    out.files.clear();
    // While the record is there, some files of the series may be renamed
    // into place and others not yet: read now, the series would not add up.
    std::string record = account_path(dir, INTENT_RECORD_NAME);
    struct stat st;
    if (lstat(record.c_str(), &st) == 0) {
        error = record +
                ": a save of several files is under way or was interrupted; open the account "
                "in talveno to finish it, then try again";
        return EXIT_REFUSED;
    }
    std::set<std::string> seen;
    std::string name = ACTIVE_FILE_NAME;
    for (;;) {
        if (out.files.size() >= MAX_SERIES_FILES) {
            error = account_path(dir, name) + ": the links of the series run in a loop";
            return EXIT_REFUSED;
        }
        seen.insert(name);
        out.files.emplace_back();
        int status = load_one(dir, name, out.files.back(), error);
        if (status != 0) return status;
        const char* prev = out.files.back().data.prev_file;
        if (std::strcmp(prev, ACTIVE_FILE_NAME) == 0) break;  // the first file of the series
        if (!is_series_name(prev)) {
            error = account_path(dir, name) + ": its previous file \"" + prev +
                    "\" is not a file of the series";
            return EXIT_REFUSED;
        }
        if (seen.count(prev) != 0) {
            error = account_path(dir, name) + ": the links of the series run in a loop";
            return EXIT_REFUSED;
        }
        name = prev;
    }
    std::reverse(out.files.begin(), out.files.end());
    return 0;
}
