#include "support/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef TALVENO_FIXTURES
#define TALVENO_FIXTURES "tests/fixtures"
#endif

TempDir::TempDir() {
    char tmpl[] = "/tmp/talveno-test-XXXXXX";
    char* made = mkdtemp(tmpl);
    if (!made) std::abort();
    path_ = made;
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool path_exists(const std::string& path) { return std::filesystem::exists(path); }

std::string fixture(const std::string& name) {
    return read_file(std::string(TALVENO_FIXTURES) + "/" + name);
}

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
