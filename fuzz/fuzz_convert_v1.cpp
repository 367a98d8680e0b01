// Any bytes as the entry lines of a version-1 account: loading it with a yes
// to the question converts it into a series that loads again, with every
// link in place and the original kept byte for byte as "act_prev.old".
//
// Input: two bytes for the count on line 2 (taken modulo 2000, so a run
// stays at a few files and many runs fit in a minute), then the entry lines.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/open_account_file.h"
#include "console/clock.h"
#include "console/headless.h"
#include "files/account_file.h"
#include "files/convert_v1.h"
#include "register/register.h"

namespace {

void fail(const char* why, const char* name = "") {
    std::fprintf(stderr, "conversion property broken: %s %s\n", why, name);
    std::abort();
}

std::string slurp(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool exists(const char* name) {
    return access(name, F_OK) == 0;
}

void numbered(char out[13], unsigned long k) {
    std::snprintf(out, 13, "checking.%03lu", k);
}

void empty_directory() {
    DIR* d = opendir(".");
    while (dirent* e = d ? readdir(d) : nullptr) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            unlink(e->d_name);
    }
    if (d) closedir(d);
}

// A file of the series as the loader sees it, with the links it must have.
void check_file(const char* name, bool active, const char* prev, const char* next) {
    std::string text = slurp(name);
    clear_register();
    reset_register_for_load();
    is_active_file = active ? 1 : 0;
    if (parse_account_text(text, nullptr) != 0) fail("converted file does not load", name);
    if (std::strcmp(reg.version, "2.00") != 0) fail("converted file is not version 2", name);
    if (std::strcmp(reg.prev_file, prev) != 0) fail("wrong prev_file in", name);
    if (std::strcmp(reg.next_file, next) != 0) fail("wrong next_file in", name);
    // A version-1 file cut short leaves later files with fewer rows, down to
    // the carry-over row alone.
    if (!active && reg.entry_count < 1) fail("closed file without its row 0", name);
    if (reg.entry_count > FILE_CAPACITY - 1 + (active ? 0 : 1))
        fail("file holds too many rows", name);
}

char work_dir[] = "/dev/shm/talveno-fuzz-convert-XXXXXX";

// A run that ends normally leaves nothing behind; after a finding the
// directory stays, with the files of the input that broke something.
void remove_work_dir() {
    if (chdir(work_dir) != 0) return;
    empty_directory();
    if (chdir("/") == 0) rmdir(work_dir);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!mkdtemp(work_dir) &&
        (std::strcpy(work_dir, "/tmp/talveno-fuzz-convert-XXXXXX"), !mkdtemp(work_dir)))
        std::abort();
    if (chdir(work_dir) != 0) std::abort();
    std::atexit(remove_work_dir);
    clock_fix("06/16/90", "09:05:07");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    unsigned n = (static_cast<unsigned>(data[0]) | static_cast<unsigned>(data[1]) << 8) % 2000u;
    std::string original = "1.00  checking.act  checking.act \r\n";
    char line2[64];
    std::snprintf(line2, sizeof line2, "%4u   06/15/90   14:30:00\r\n", n);
    original += line2;
    original.append(reinterpret_cast<const char*>(data) + 2, size - 2);

    empty_directory();
    {
        std::ofstream out("checking.act", std::ios::binary);
        out << original;
    }
    headless_reset();
    headless_type("Y");
    clear_register();
    reset_register_for_load();
    is_active_file = 1;
    open_account_file("checking.act");
    if (is_active_file != 1) fail("conversion did not end in the active file");

    if (slurp("act_prev.old") != original) fail("act_prev.old is not the version-1 file");
    if (exists("act_prev.bad")) fail("act_prev.bad left behind");
    unsigned long files = version1_file_count(n);
    char name[13], prev[13], next[13];
    for (unsigned long k = 1; k < files; ++k) {
        numbered(name, k);
        if (k == 1)
            std::strcpy(prev, "checking.act");
        else
            numbered(prev, k - 1);
        if (k + 1 == files)
            std::strcpy(next, "checking.act");
        else
            numbered(next, k + 1);
        check_file(name, false, prev, next);
    }
    numbered(name, files);
    if (exists(name)) fail("one file too many", name);
    if (files == 1)
        std::strcpy(prev, "checking.act");
    else
        numbered(prev, files - 1);
    check_file("checking.act", true, prev, "checking.act");
    return 0;
}
