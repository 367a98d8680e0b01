#include "files/transaction.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

#include "files/file_names.h"
#include "files/read_file.h"

WriteProblem write_problem{"", 0};

namespace {

const char* const RECORD_HEADER = "talveno intent 1\n";
constexpr int MAX_LINK_DEPTH = 8;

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
// links ends, so that a save writes through the link and keeps it. found
// tells whether something is there, st what (as stat would give it).
bool resolve_target(const std::string& name, std::string& target, struct stat& st, bool& found) {
    target = name;
    for (int depth = 0; depth < MAX_LINK_DEPTH; ++depth) {
        found = lstat(target.c_str(), &st) == 0;
        if (!found || !S_ISLNK(st.st_mode)) return true;
        char buf[4096];
        ssize_t n = readlink(target.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return false;
        buf[n] = '\0';
        target = buf[0] == '/' ? std::string(buf) : beside(target, buf);
    }
    errno = ELOOP;
    return false;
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
bool backup_copy(const ProcessFacts& facts, const std::string& source, const std::string& at,
                 std::string& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = temp_name(facts, at);
        if (link(source.c_str(), temp.c_str()) == 0) return true;
        if (errno != EEXIST) break;
    }
    struct stat st;
    std::string bytes;
    if (stat(source.c_str(), &st) != 0 || !read_bytes(source, bytes)) return false;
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

// The temporary files in the current directory left by runs that died.
void remove_stale_temporaries() {
    DIR* d = opendir(".");
    if (!d) return;
    std::vector<std::string> stale;
    while (dirent* e = readdir(d)) {
        if (is_temporary_name(e->d_name)) stale.push_back(e->d_name);
    }
    closedir(d);
    for (const std::string& name : stale) unlink(name.c_str());
}

}  // namespace

bool is_temporary_name(const char* base) {
    size_t n = std::strlen(base);
    if (n < 6 || base[0] != '.' || std::strcmp(base + n - 4, ".tmp") != 0) return false;
    // ".NAME.PID.COUNT.tmp"
    std::string s(base + 1, n - 5);
    size_t last = s.rfind('.');
    size_t before =
        last == std::string::npos || last == 0 ? std::string::npos : s.rfind('.', last - 1);
    auto digits = [&](size_t from, size_t to) {
        if (from >= to) return false;
        for (size_t i = from; i < to; ++i)
            if (s[i] < '0' || s[i] > '9') return false;
        return true;
    };
    if (before != std::string::npos && before > 0 && digits(before + 1, last) &&
        digits(last + 1, s.size()))
        return true;
    // ".checking.act.tmp" and the like: the fixed names of earlier versions.
    return s.compare(0, sizeof SERIES_NAME_PREFIX - 1, SERIES_NAME_PREFIX) == 0 ||
           s.compare(0, sizeof VERSION1_NAME_PREFIX - 1, VERSION1_NAME_PREFIX) == 0;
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
    int result = 0;
    if (exists(INTENT_RECORD_NAME)) {
        std::string text;
        std::vector<Step> steps;
        if (read_bytes(INTENT_RECORD_NAME, text) && parse_record(text, steps)) {
            std::string failed;
            if (perform(steps, failed)) {
                sync_directories(steps, ".");
                unlink(INTENT_RECORD_NAME);
                sync_directory(".");
            } else {
                fail(base_of(failed), errno);
                result = -1;
            }
        } else {
            // Never complete, so never acted on: its temporary files go below.
            unlink(INTENT_RECORD_NAME);
        }
    }
    if (result == 0) remove_stale_temporaries();
    return result;
}
