#include "files/transaction.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "console/plain_text.h"
#include "files/active_file.h"
#include "files/file_names.h"
#include "files/read_file.h"
#include "files/series_lock.h"

WriteProblem write_problem{"", 0};

namespace {

const char* const RECORD_HEADER = "talveno intent 1\n";
// Far more than the renames of a whole series of a thousand files.
constexpr size_t MAX_RECORD_BYTES = MAX_ACCOUNT_FILE_BYTES;

unsigned long temp_sequence = 0;

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string beside(const std::string& path, const std::string& base) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? base : path.substr(0, slash + 1) + base;
}

void fail(const std::string& file, int error) {
    write_problem.file = file;
    write_problem.error = error;
}

// The file a name leads to: the name itself, or where its chain of symbolic
// links ends, so that a save writes through the link and keeps it. For the
// active file, the file this run opened, and only while the link still
// leads there. found tells whether something is there, st what (as stat
// would give it).
bool resolve_target(const std::string& name, std::string& target, struct stat& st, bool& found) {
    if (active_file.resolved && name == ACTIVE_FILE_NAME) {
        if (!active_file_unchanged()) {
            errno = WRITE_ERROR_NOT_OPENED;
            return false;
        }
        target = active_file.target;
    } else if (!resolve_link_chain(name, target)) {
        return false;
    }
    found = lstat(target.c_str(), &st) == 0;
    return true;
}

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Some file systems (a few FUSE and network mounts) cannot sync at all.
bool sync_fd(int fd) {
    if (fsync(fd) == 0) return true;
    return errno == EINVAL || errno == ENOSYS || errno == ENOTSUP;
}

bool sync_directory(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = sync_fd(fd);
    int saved = errno;
    close(fd);
    errno = saved;
    return ok;
}

// The umask, process id and owner a change gives its files, asked once for
// the change: a long series would ask them again for each of its files.
const ProcessFacts& facts_of(Transaction& t) {
    if (!t.facts.known) {
        mode_t mask = umask(0);
        umask(mask);
        t.facts = ProcessFacts{true, mask, getpid(), geteuid(), getegid()};
    }
    return t.facts;
}

// A name no other process uses: the process id and a count beside path.
std::string temp_name(const ProcessFacts& facts, const std::string& beside_path) {
    char tail[64];
    std::snprintf(tail, sizeof tail, ".%ld.%lu.tmp", static_cast<long>(facts.pid), ++temp_sequence);
    std::string base = ".";
    base += base_of(beside_path);
    base += tail;
    return beside(beside_path, base);
}

// A new temporary file, made with O_EXCL so that two runs can never write
// into one, with mode already (less the umask).
int create_temp(const ProcessFacts& facts, const std::string& beside_path, mode_t mode,
                std::string& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = temp_name(facts, beside_path);
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Owner and group as the file replaced had them, where the process may set
// them, and its mode without set-id, sticky or execute bits. Refusals
// (a file system without owners or modes, a user who may not give a file
// away) are passed over: the save matters more than the mode.
void give_attributes(const ProcessFacts& facts, int fd, const struct stat& like, mode_t made_with) {
    bool owner_changed = false;
    if (like.st_uid != facts.euid || like.st_gid != facts.egid) {
        owner_changed = true;
        if (fchown(fd, like.st_uid, like.st_gid) != 0) {
            if (fchown(fd, static_cast<uid_t>(-1), like.st_gid) != 0) {
            }
        }
    }
    mode_t wanted = like.st_mode & 0666;
    if ((made_with != wanted || owner_changed) && fchmod(fd, wanted) != 0) {
    }
}

// What a new file of the account takes after: the active file, or an
// ordinary new file (0666 less the umask) when there is none.
struct stat attributes_for_new(const ProcessFacts& facts, const std::string& name) {
    struct stat st;
    if (stat(beside(name, ACTIVE_FILE_NAME).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st;
    std::memset(&st, 0, sizeof st);
    st.st_mode = S_IFREG | (0666 & ~facts.umask);
    st.st_uid = facts.euid;
    st.st_gid = facts.egid;
    return st;
}

// A new temporary file beside path holding data, written but neither synced
// nor closed: its descriptor, or -1 (errno set) with nothing left behind.
int write_temp_unsynced(const ProcessFacts& facts, const std::string& beside_path,
                        const struct stat& like, const char* data, size_t size, std::string& temp) {
    mode_t wanted = like.st_mode & 0666;
    int fd = create_temp(facts, beside_path, wanted, temp);
    if (fd < 0) return -1;
    give_attributes(facts, fd, like, wanted & ~facts.umask);
    if (write_all(fd, data, size)) return fd;
    int saved = errno;
    close(fd);
    unlink(temp.c_str());
    errno = saved;
    return -1;
}

// Syncs (when asked) and closes fd, the temporary file temp; a failure of
// either removes temp.
bool finish_temp(int fd, const std::string& temp, bool sync) {
    bool ok = !sync || sync_fd(fd);
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = saved;
    }
    return ok;
}

// Writes data into a new temporary file beside path and syncs it; its name
// in temp.
bool write_temp(const ProcessFacts& facts, const std::string& beside_path, const struct stat& like,
                const char* data, size_t size, std::string& temp) {
    int fd = write_temp_unsynced(facts, beside_path, like, data, size, temp);
    return fd >= 0 && finish_temp(fd, temp, true);
}

// What is there, up to a little over 64 times the largest account file.
bool read_bytes(const std::string& path, std::string& out) {
    ReadFileOptions how;
    how.regular_only = false;
    how.limit = 64 * MAX_ACCOUNT_FILE_BYTES;
    int status = read_whole_file(path.c_str(), out, how);
    return status == READ_FILE_OK || status == READ_FILE_TOO_LARGE;
}

// A second name for the contents of source, beside at: a hard link, or a
// synced copy where the file system has no links (vfat, exfat, some FUSE and
// SMB mounts) or source is on another one.
// A source with set-id, sticky or execute bits is copied too: a link would
// keep them in the backup.
bool backup_copy(const ProcessFacts& facts, const std::string& source, const std::string& at,
                 std::string& temp) {
    struct stat st;
    if (stat(source.c_str(), &st) != 0) return false;
    bool plain_mode = (st.st_mode & (S_ISUID | S_ISGID | S_ISVTX | 0111)) == 0;
    for (int attempt = 0; plain_mode && attempt < 100; ++attempt) {
        temp = temp_name(facts, at);
        if (link(source.c_str(), temp.c_str()) == 0) return true;
        if (errno != EEXIST) break;
    }
    std::string bytes;
    if (!read_bytes(source, bytes)) return false;
    return write_temp(facts, at, st, bytes.data(), bytes.size(), temp);
}

// The backup names after the rotated files of a change were saved one after
// another: each name ends empty, as it was, or holding the earlier contents of
// one file of the change.
enum Holder { HOLDS_NOTHING = -3, HOLDS_OLD = -2, HOLDS_BAD = -1 };  // >= 0: file index

void simulate_rotation(const std::vector<PendingFile>& files, bool old_there, bool bad_there,
                       int& old_holds, int& bad_holds) {
    old_holds = old_there ? HOLDS_OLD : HOLDS_NOTHING;
    bad_holds = bad_there ? HOLDS_BAD : HOLDS_NOTHING;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i].rotate) continue;
        bad_holds = HOLDS_NOTHING;
        if (old_holds != HOLDS_NOTHING) {
            bad_holds = old_holds;
            old_holds = HOLDS_NOTHING;
        }
        if (files[i].existed) {
            old_holds = static_cast<int>(i);
            bad_holds = HOLDS_NOTHING;
        }
    }
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// One step of a commit: rename temp over final, or (temp empty) remove final.
// Each can be done again after a crash: a rename whose temporary file is gone
// was done, and a name to be removed holds nothing of this change.
struct Step {
    char kind;  // 'D' an account file, 'B' a backup
    std::string temp;
    std::string final;
};

uint64_t checksum(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string record_text(const std::vector<Step>& steps) {
    std::string body = RECORD_HEADER;
    for (const Step& s : steps) {
        body += s.kind;
        body += '\t';
        body += s.temp;
        body += '\t';
        body += s.final;
        body += '\n';
    }
    char end[64];
    std::snprintf(end, sizeof end, "end\t%zu\t%016llx\n", steps.size(),
                  static_cast<unsigned long long>(checksum(body)));
    return body + end;
}

// The steps of a complete record; false for a record cut short or damaged.
bool parse_record(const std::string& text, std::vector<Step>& steps) {
    steps.clear();
    size_t end_at = text.rfind("end\t");
    if (text.compare(0, std::strlen(RECORD_HEADER), RECORD_HEADER) != 0 ||
        end_at == std::string::npos)
        return false;
    std::string body = text.substr(0, end_at);
    size_t count = 0;
    unsigned long long sum = 0;
    if (std::sscanf(text.c_str() + end_at, "end\t%zu\t%llx\n", &count, &sum) != 2 ||
        sum != checksum(body))
        return false;
    size_t pos = std::strlen(RECORD_HEADER);
    while (pos < body.size()) {
        size_t nl = body.find('\n', pos);
        if (nl == std::string::npos) return false;
        std::string line = body.substr(pos, nl - pos);
        pos = nl + 1;
        size_t t1 = line.find('\t');
        size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t1 != 1 || t2 == std::string::npos) return false;
        steps.push_back({line[0], line.substr(2, t2 - 2), line.substr(t2 + 1)});
    }
    return steps.size() == count;
}

// Does what the steps say; false (errno set, failed naming the file) at the
// first step that cannot be done. A backup counts as much as an account file:
// a change is finished with its backups as the rotation leaves them.
bool perform(const std::vector<Step>& steps, std::string& failed) {
    for (const Step& s : steps) {
        if (s.temp.empty()) {
            if (unlink(s.final.c_str()) != 0 && errno != ENOENT) {
                failed = s.final;
                return false;
            }
            continue;
        }
        if (!exists(s.temp)) continue;  // done before a crash
        if (rename(s.temp.c_str(), s.final.c_str()) != 0) {
            failed = s.final;
            return false;
        }
    }
    return true;
}

bool sync_directories(const std::vector<Step>& steps, const std::string& record_dir) {
    std::set<std::string> dirs{record_dir};
    for (const Step& s : steps) dirs.insert(directory_of(s.final));
    bool ok = true;
    int saved = 0;
    for (const std::string& d : dirs) {
        if (!sync_directory(d)) {
            ok = false;
            saved = errno;
        }
    }
    errno = saved;
    return ok;
}

bool usable_in_record(const std::string& path) {
    return path.find('\n') == std::string::npos && path.find('\t') == std::string::npos;
}

// The names this program gives its files in an account directory.
bool is_closed_file_name(const std::string& name) {
    const size_t prefix = sizeof SERIES_NAME_PREFIX - 1;
    if (name.size() != prefix + 3 || name.compare(0, prefix, SERIES_NAME_PREFIX) != 0) return false;
    for (size_t i = prefix; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

bool is_account_file_name(const std::string& name) {
    return name == ACTIVE_FILE_NAME || is_closed_file_name(name);
}

bool is_backup_name(const std::string& name) {
    return name == OLD_FILE_NAME || name == BAD_FILE_NAME || name == VERSION1_OLD_NAME ||
           name == VERSION1_BAD_NAME;
}

bool is_own_name(const std::string& name) {
    return is_account_file_name(name) || is_backup_name(name) || name == INTENT_RECORD_NAME;
}

bool all_digits(const std::string& s) {
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// ".NAME.PID.COUNT.tmp", as temp_name makes it: NAME and PID, or false.
bool parse_temp_base(const std::string& base, std::string& of, long& pid) {
    const std::string tail = ".tmp";
    if (base.size() < 1 + tail.size() || base[0] != '.' ||
        base.compare(base.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    std::string s = base.substr(1, base.size() - 1 - tail.size());
    size_t last = s.rfind('.');
    if (last == std::string::npos || last == 0) return false;
    size_t before = s.rfind('.', last - 1);
    if (before == std::string::npos || before == 0) return false;
    std::string pid_text = s.substr(before + 1, last - before - 1);
    if (!all_digits(pid_text) || !all_digits(s.substr(last + 1))) return false;
    pid = std::strtol(pid_text.c_str(), nullptr, 10);
    if (pid <= 0 || pid > INT_MAX) return false;
    of = s.substr(0, before);
    return !of.empty();
}

// True when temp is a name temp_name gives a temporary file of final.
bool is_temp_of(const std::string& temp, const std::string& final) {
    std::string of;
    long pid = 0;
    return directory_of(temp) == directory_of(final) &&
           (temp.find('/') == std::string::npos) == (final.find('/') == std::string::npos) &&
           parse_temp_base(base_of(temp), of, pid) && of == base_of(final);
}

bool process_alive(long pid) {
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The temporary files of runs that died: in the current directory those of
// the account's own names, and beside the file a linked checking.act leads
// to, those of that file. Nothing else is touched.
std::vector<std::string> stale_temporaries() {
    std::vector<std::string> stale;
    auto scan = [&](const std::string& dir, bool (*of_ours)(const std::string&, const std::string&),
                    const std::string& target_base) {
        DIR* d = opendir(dir.c_str());
        if (!d) return;
        while (dirent* e = readdir(d)) {
            std::string of;
            long pid = 0;
            if (parse_temp_base(e->d_name, of, pid) && of_ours(of, target_base) &&
                !process_alive(pid))
                stale.push_back(dir == "." ? e->d_name : dir + "/" + e->d_name);
        }
        closedir(d);
    };
    scan(
        ".", [](const std::string& of, const std::string&) { return is_own_name(of); }, "");
    if (active_file.resolved && active_file.linked) {
        std::string dir = directory_of(active_file.target);
        struct stat here, there;
        bool same = stat(".", &here) == 0 && stat(dir.c_str(), &there) == 0 &&
                    here.st_dev == there.st_dev && here.st_ino == there.st_ino;
        if (!same)
            scan(
                dir, [](const std::string& of, const std::string& base) { return of == base; },
                base_of(active_file.target));
    }
    return stale;
}

std::string recovery_text;

// The series lock for a scope.
struct SeriesHold {
    int fd = -1;
    ~SeriesHold() { unlock_series(fd); }
};

std::string record_place() {
    char dir[PATH_MAX];
    std::string where = getcwd(dir, sizeof dir) ? dir : ".";
    return plain_text(where + "/" + INTENT_RECORD_NAME);
}

int refuse_record(int result, const std::string& why) {
    recovery_text = "The account has an unfinished change that it cannot " +
                    std::string(result == RECOVER_DAMAGED ? "read" : "trust") + ": " +
                    record_place() + " " + why +
                    ". Nothing was changed. Look at the account's files, and remove the record "
                    "once they are as they should be.\n";
    return result;
}

// The record's owner: this user, or the owner of the account's file.
bool trusted_owner(const struct stat& record) {
    if (record.st_uid == geteuid()) return true;
    struct stat account;
    std::string active = account_file_path(ACTIVE_FILE_NAME);
    return stat(active.c_str(), &account) == 0 && account.st_uid == record.st_uid;
}

// Why a step of a record is not one this program writes, or "".
std::string untrusted_step(const Step& s, const std::string& active_target) {
    auto plain = [](const std::string& name) {
        return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
    };
    bool ok = false;
    if (s.kind == 'B') {
        ok = plain(s.final) && is_backup_name(s.final) &&
             (s.temp.empty() || (plain(s.temp) && is_temp_of(s.temp, s.final)));
    } else if (s.kind == 'D' && !s.temp.empty()) {
        bool own = plain(s.final) && is_account_file_name(s.final) && plain(s.temp);
        bool linked_target = !active_target.empty() && s.final == active_target;
        ok = (own || linked_target) && is_temp_of(s.temp, s.final);
    }
    if (ok) return "";
    return "names a file that is not one of the account's own (\"" +
           plain_text(s.final.empty() ? s.temp : s.final) + "\")";
}

// The record, opened without following a link. A RECOVER_ result: RECOVER_OK
// with its text, or a refusal with recovery_text set.
int read_record(std::string& text) {
    int fd = open(INTENT_RECORD_NAME, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ELOOP) return refuse_record(RECOVER_UNTRUSTED, "is a symbolic link");
        return refuse_record(RECOVER_DAMAGED,
                             std::string("cannot be opened: ") + std::strerror(errno));
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return refuse_record(RECOVER_UNTRUSTED, "is not a regular file");
    }
    if (!trusted_owner(st)) {
        close(fd);
        return refuse_record(RECOVER_UNTRUSTED,
                             "belongs to user " + std::to_string(st.st_uid) +
                                 ", neither this user nor the owner of the account's file");
    }
    text.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            close(fd);
            return refuse_record(RECOVER_DAMAGED,
                                 std::string("cannot be read: ") + std::strerror(error));
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > MAX_RECORD_BYTES) {
            close(fd);
            return refuse_record(RECOVER_DAMAGED, "is larger than any record can be");
        }
    }
    close(fd);
    return RECOVER_OK;
}

}  // namespace

bool is_temporary_name(const char* base) {
    std::string of;
    long pid = 0;
    return parse_temp_base(base, of, pid) && is_own_name(of);
}

const char* write_problem_reason() {
    switch (write_problem.error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "the disk is full";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EROFS:
            return "the disk is read-only";
        case EIO:
            return "the disk reported an error";
        case WRITE_ERROR_NOT_OPENED:
            return "it is not the file opened";
        case EWOULDBLOCK:
            return "another command is reading it";
        default:
            return std::strerror(write_problem.error);
    }
}

namespace {

// Descriptors a batch holds open at the most, one for each directory it
// writes in: the files of a directory past them are synced alone.
constexpr size_t MAX_HELD_DIRECTORIES = 16;

// syncfs tells of a failed write on its file system only since Linux 5.8;
// before, it says nothing of one, and each file is synced by itself.
bool syncfs_reports_errors() {
    static int known = -1;
    if (known < 0) {
        utsname u;
        int major = 0;
        int minor = 0;
        known = uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &major, &minor) == 2 &&
                        (major > 5 || (major == 5 && minor >= 8))
                    ? 1
                    : 0;
    }
    return known == 1;
}

void close_held(Transaction& t) {
    for (const OpenTemp& o : t.unsynced) close(o.fd);
    t.unsynced.clear();
    t.batched = false;
}

// Keeps fd, of the file just added, open and unsynced while the change may
// still be a batch: the first file's until a second comes, then the first
// one's of each directory. Any other is closed at once (a close can report
// a failed write too), or synced alone past the descriptors a batch holds.
bool hold_unsynced(Transaction& t, int fd) {
    const PendingFile& f = t.files.back();
    std::string dir = directory_of(f.temp);
    if (t.files.size() > 1) {
        t.batched = true;
        for (const OpenTemp& o : t.unsynced)
            if (o.dir == dir) return finish_temp(fd, f.temp, false);
        if (t.unsynced.size() >= MAX_HELD_DIRECTORIES) return finish_temp(fd, f.temp, true);
    }
    t.unsynced.push_back({fd, dir, t.files.size() - 1});
    return true;
}

// Each temporary file of the change synced by itself.
bool sync_each_file(const Transaction& t) {
    for (const PendingFile& f : t.files) {
        int fd = open(f.temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        bool ok = fd >= 0 && sync_fd(fd);
        int saved = errno;
        if (fd >= 0) close(fd);
        if (!ok) {
            fail(f.name, saved);
            return false;
        }
    }
    return true;
}

// Every temporary file of the change on the disk before anything is
// renamed: one file by its fsync, as always; a batch by one syncfs of each
// file system it is on, or, where that is not to be had or fails, each
// file by its fsync. False (write_problem set) when a file may not be there.
bool flush_temporaries(Transaction& t) {
    std::vector<OpenTemp> held;
    held.swap(t.unsynced);
    bool batched = t.batched;
    t.batched = false;
    if (!batched) {
        for (const OpenTemp& o : held) {
            if (!finish_temp(o.fd, t.files[o.file].temp, true)) {
                fail(t.files[o.file].name, errno);
                return false;
            }
        }
        return true;
    }
    bool flushed = syncfs_reports_errors();
    bool closed = true;
    for (const OpenTemp& o : held) {
        if (flushed && syncfs(o.fd) != 0) flushed = false;
        if (close(o.fd) != 0 && closed) {
            closed = false;
            fail(t.files[o.file].name, errno);
        }
    }
    if (!closed) return false;
    return flushed || sync_each_file(t);
}

bool any_rotated(const Transaction& t) {
    for (const PendingFile& f : t.files)
        if (f.rotate) return true;
    return false;
}

// The backups of the change, each first as a temporary name for what it will
// hold, and their steps: bad first, as it may take what old holds now.
// False (errno set) when one cannot be made.
bool make_backups(Transaction& t, const std::string& old_path, const std::string& bad_path,
                  std::vector<Step>& steps) {
    int old_holds = HOLDS_OLD;
    int bad_holds = HOLDS_BAD;
    if (any_rotated(t))
        simulate_rotation(t.files, exists(old_path), exists(bad_path), old_holds, bad_holds);
    auto backup = [&](int holds, const std::string& name) -> bool {
        // A directory under a backup name is no backup: it is passed over,
        // as the rotation always passed over what it could not do.
        struct stat st;
        if (lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
        if (holds == HOLDS_NOTHING) {
            steps.push_back({'B', "", name});
            return true;
        }
        if (holds == HOLDS_BAD || (holds == HOLDS_OLD && name == old_path)) return true;  // kept
        const std::string& source =
            holds == HOLDS_OLD ? old_path : t.files[static_cast<size_t>(holds)].target;
        std::string temp;
        if (!backup_copy(facts_of(t), source, name, temp)) return false;
        t.temps.push_back(temp);
        steps.push_back({'B', temp, name});
        return true;
    };
    return backup(bad_holds, bad_path) && backup(old_holds, old_path);
}

// False when the change writes checking.act and the name no longer leads
// to the file this run opened.
bool opened_active_file_kept(const Transaction& t) {
    for (const PendingFile& f : t.files)
        if (f.name == ACTIVE_FILE_NAME && !active_file_unchanged()) return false;
    return true;
}

// The intent record written, synced and in place before anything is
// renamed: from then on the next start finishes the change if this run
// does not. False (errno set) with no record left.
bool put_record_in_place(Transaction& t, const std::string& record, const std::string& record_dir,
                         const std::string& like_path, const std::vector<Step>& steps) {
    std::string text = record_text(steps);
    struct stat like = attributes_for_new(facts_of(t), like_path);
    std::string temp;
    if (!write_temp(facts_of(t), record, like, text.data(), text.size(), temp)) return false;
    if (rename(temp.c_str(), record.c_str()) == 0 && sync_directory(record_dir)) return true;
    int saved = errno;
    unlink(temp.c_str());
    unlink(record.c_str());
    errno = saved;
    return false;
}

// perform, for steps whose temporary files this run has just made.
bool rename_steps(const std::vector<Step>& steps, std::string& failed) {
    for (const Step& s : steps) {
        bool done = s.temp.empty() ? unlink(s.final.c_str()) == 0 || errno == ENOENT
                                   : rename(s.temp.c_str(), s.final.c_str()) == 0;
        if (!done) {
            failed = s.final;
            return false;
        }
    }
    return true;
}

// The renames of the steps, and the directories synced after them.
int rename_into_place(Transaction& t, const std::vector<Step>& steps, const std::string& record,
                      const std::string& record_dir, bool with_record) {
    std::string failed;
    if (!rename_steps(steps, failed)) {
        int saved = errno;
        fail(base_of(failed), saved);
        if (!with_record) {
            transaction_abandon(t);
            return WRITE_FAILED;
        }
        // Some files may be in place already; the record stays, so the next
        // start (or recover_transactions) completes the change.
        t.temps.clear();
        t.files.clear();
        return WRITE_UNFINISHED;
    }
    t.temps.clear();
    for (const PendingFile& f : t.files)
        if (f.name == ACTIVE_FILE_NAME) note_active_file_saved();
    bool durable = sync_directories(steps, record_dir);
    int saved = errno;
    if (with_record) {
        unlink(record.c_str());
        // A record that came back after a crash would remove backup names
        // a later save has made again.
        if (!sync_directory(record_dir) && durable) {
            durable = false;
            saved = errno;
        }
    }
    std::string shown = t.files.back().name;
    t.files.clear();
    if (!durable) {
        fail(shown, saved);
        return WRITE_NOT_DURABLE;
    }
    return WRITE_OK;
}

}  // namespace

void transaction_begin(Transaction& t) {
    close_held(t);
    t.files.clear();
    t.temps.clear();
}

int transaction_add(Transaction& t, const char* name, const char* data, unsigned long size,
                    bool rotate) {
    PendingFile f{name, "", "", rotate, false};
    struct stat st;
    if (!resolve_target(f.name, f.target, st, f.existed)) {
        fail(f.name, errno);
        return WRITE_FAILED;
    }
    // Something other than a file under the name (a directory, say) cannot be
    // written over, and must not be rotated away as if it were a backup.
    if (f.existed && !S_ISREG(st.st_mode)) {
        fail(f.name, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return WRITE_FAILED;
    }
    if (!usable_in_record(f.target)) {
        fail(f.name, EINVAL);
        return WRITE_FAILED;
    }
    const ProcessFacts& facts = facts_of(t);
    if (!f.existed) st = attributes_for_new(facts, f.name);
    int fd = write_temp_unsynced(facts, f.target, st, data, size, f.temp);
    if (fd < 0) {
        fail(f.name, errno);
        return WRITE_FAILED;
    }
    t.temps.push_back(f.temp);
    t.files.push_back(f);
    if (!hold_unsynced(t, fd)) {
        fail(f.name, errno);
        return WRITE_FAILED;
    }
    return WRITE_OK;
}

void transaction_abandon(Transaction& t) {
    close_held(t);
    for (const std::string& temp : t.temps) unlink(temp.c_str());
    t.temps.clear();
    t.files.clear();
}

int transaction_commit(Transaction& t, const char* old_name, const char* bad_name) {
    if (t.files.empty()) return WRITE_OK;
    const std::string old_path = old_name;
    std::vector<Step> steps;
    if (!flush_temporaries(t)) {
        transaction_abandon(t);
        return WRITE_FAILED;
    }
    // The active file is the one this run opened, or nothing is made of it.
    if (!opened_active_file_kept(t)) {
        fail(ACTIVE_FILE_NAME, WRITE_ERROR_NOT_OPENED);
        transaction_abandon(t);
        return WRITE_FAILED;
    }
    if (!make_backups(t, old_path, bad_name, steps)) {
        fail(t.files.front().name, errno);
        transaction_abandon(t);
        return WRITE_FAILED;
    }
    for (const PendingFile& f : t.files) steps.push_back({'D', f.temp, f.target});

    const std::string record_dir = directory_of(any_rotated(t) ? old_path : t.files.front().name);
    const std::string record =
        record_dir == "." ? INTENT_RECORD_NAME : record_dir + "/" + INTENT_RECORD_NAME;
    bool with_record = t.files.size() > 1;
    // No reader of the series (export, reconcile) meets it half renamed.
    SeriesHold hold;
    if (lock_series(record_dir.c_str(), true, hold.fd) != SERIES_LOCK_OK) {
        fail(t.files.front().name, errno);
        transaction_abandon(t);
        return WRITE_FAILED;
    }
    if (with_record && !put_record_in_place(t, record, record_dir, old_path, steps)) {
        fail(t.files.front().name, errno);
        transaction_abandon(t);
        return WRITE_FAILED;
    }
    return rename_into_place(t, steps, record, record_dir, with_record);
}

int save_files_together(const std::vector<FileBytes>& files, const char* old_name,
                        const char* bad_name) {
    Transaction t;
    transaction_begin(t);
    for (const FileBytes& f : files) {
        if (transaction_add(t, f.name.c_str(), f.bytes.data(), f.bytes.size(), f.rotate) !=
            WRITE_OK) {
            transaction_abandon(t);
            return WRITE_FAILED;
        }
    }
    return transaction_commit(t, old_name, bad_name);
}

int recover_transactions() {
    recovery_text.clear();
    int result = RECOVER_OK;
    struct stat st;
    if (lstat(INTENT_RECORD_NAME, &st) == 0) {
        std::string text;
        result = read_record(text);
        if (result != RECOVER_OK) return result;
        std::vector<Step> steps;
        if (!parse_record(text, steps)) {
            // Cut short or damaged: what it named cannot be known. Where no
            // temporary file of a dead run is left, no rename of it is
            // waiting, and the record is removed with a word; otherwise the
            // files are left as they are for the user to see to.
            std::vector<std::string> waiting = stale_temporaries();
            if (!waiting.empty())
                return refuse_record(RECOVER_DAMAGED,
                                     "is damaged, and a file of the change is "
                                     "still waiting (\"" +
                                         plain_text(waiting.front()) + "\")");
            unlink(INTENT_RECORD_NAME);
            sync_directory(".");
            recovery_text = "The record of an unfinished change, " + record_place() +
                            ", was damaged; no file of it was left waiting, so it was removed.\n";
        } else {
            std::string active_target;
            if (active_file.resolved) {
                active_target = active_file.target;
            } else if (!resolve_link_chain(ACTIVE_FILE_NAME, active_target)) {
                active_target.clear();
            }
            for (const Step& step : steps) {
                std::string why = untrusted_step(step, active_target);
                if (!why.empty()) return refuse_record(RECOVER_UNTRUSTED, why);
            }
            SeriesHold hold;
            if (lock_series(".", true, hold.fd) != SERIES_LOCK_OK) {
                fail(INTENT_RECORD_NAME, errno);
                return RECOVER_FAILED;
            }
            std::string failed;
            if (!perform(steps, failed)) {
                fail(base_of(failed), errno);
                return RECOVER_FAILED;
            }
            sync_directories(steps, ".");
            unlink(INTENT_RECORD_NAME);
            sync_directory(".");
            note_active_file_saved();
        }
    }
    for (const std::string& name : stale_temporaries()) unlink(name.c_str());
    return result;
}

const std::string& recovery_report() {
    return recovery_text;
}
