// Helpers shared by the unit and scenario tests.
#pragma once
#include <string>
#include <vector>

// A fresh temporary directory made the current directory for one test;
// the previous directory is restored and the temporary one removed after.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string previous_;
};

// A file name in the temporary directory that is this test run's own, so
// that runs of two build trees at once never share it; the same in a death
// test's child, which runs the test again from the start.
std::string run_scratch_path(const std::string& name);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool path_exists(const std::string& path);
// The id of a process that has ended (a child made and waited for), for the
// name of a temporary file a dead run left.
long dead_process_id();
// The bytes of a fixture under tests/fixtures.
std::string fixture(const std::string& name);
// Text with "\n" turned into CR LF, for writing account files in tests.
std::string crlf(const std::string& text);
// One entry line of an account file: mark, number, the three figures as
// they stand in the file ("\"+\"500.0") and the comment, quoted, CR LF.
std::string entry_text(char mark, unsigned number, const char* amount, const char* total,
                       const char* balance, const std::string& comment = std::string(19, ' '));
// One file of a test series in the current layout, saved 06/15/90 14:30:00:
// row 0 carrying `start`, then `rows` checks of 1.00 numbered on from
// `first` (every mark_every-th one marked 'X'; 0: none); the balance column
// stays at `start`. The header counts every row of a closed file, and
// `rows` in an active one, whose last check then stands on its new-entry
// row (slot `rows`); a blank entry line follows there, past the count.
std::string series_file_text(const char* prev, const char* next, bool active, unsigned rows,
                             unsigned first, unsigned long start,
                             const char* row0_comment = "Carry-over.",
                             const char* check_comment = "check", unsigned mark_every = 0);
// A version-1 file counting n entries in its header, followed by `lines`
// entry lines (0 on): checks of 1.00 numbered from 101 after row 0, the
// total counting down from `start`, the balance at `start`, each comment
// the whole 20 characters.
std::string version1_file_text(unsigned n, unsigned lines, unsigned long start);
// A cleared Register ready for a load, as the active file or a closed one.
void fresh_register(bool active);
// Loads the account file name into a cleared register, as the active file
// when it is "checking.act"; version-1 text fails the test. In
// talveno_test_files (support/file_support.cpp), for tests of files/ and above.
void load_as(const char* name);
// The lines of text, without their line ends.
std::vector<std::string> text_lines(const std::string& text);
// An intent record as the program writes it, checksum included, of the
// steps given as {kind, temporary, final}: the checksum has no secret, so
// anyone who may write the directory can make one.
std::string planted_record(const std::vector<std::vector<std::string>>& steps);
