// The rows' dates: the comment's day, its year from the file's save date and
// the next dated row, and the rows without a date.
#include "series/series_dates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "series/account_series.h"
#include "series_maker.h"
#include "support/test_support.h"

namespace {

// Number, mark, sign and amount are the same for every row made here (+1.00, number 0), so the
// comment alone tells a test's rows apart. RowSpec keeps the bare pointer, so the comment has to
// outlive the row; a string literal does.
RowSpec row(const char* comment) {
    return RowSpec{0, ' ', '+', 1, 0, comment};
}

// Every row's date as YYYY-MM-DD, file after file, row 0 included; '=' after
// a date that no comment gave.
std::vector<std::string> dates_of_series(std::string* error = nullptr) {
    // Reads the series that stands in the current directory, so write_series must have run there
    // first. A failed dating gives an empty list and leaves its message in error; a failed read is
    // reported as a test failure but does not stop the function.
    AccountSeries series;
    std::string why;
    EXPECT_EQ(read_account_series(".", series, why), 0) << why;
    std::vector<std::vector<RowDate>> dates;
    int status = date_series_rows(series, dates, why);
    if (error != nullptr) *error = why;
    std::vector<std::string> out;
    if (status != 0) return out;
    EXPECT_EQ(dates.size(), series.files.size());
    for (size_t f = 0; f < dates.size(); ++f) {
        // One date for row 0 and one for each row of the FileSpec, none for the new-entry row that
        // ends the active file: four rows give five dates.
        EXPECT_EQ(dates[f].size(), static_cast<size_t>(series.files[f].transactions_end));
        for (const RowDate& d : dates[f])
            out.push_back(format_date(d.date, '-') + (d.from_comment ? "" : "="));
    }
    return out;
}

struct DateCase {
    const char* what;
    std::vector<FileSpec> files;
    std::vector<std::string> want;  // row 0 of each file included
};

TEST(SeriesDates, EachRowOnItsTrueDay) {
    // The expected years follow from the end of the series backwards. In the first case the save
    // date 02/10/27 puts 02/01 and 01/05 in 2027; 12/28/27 would lie far more than 31 days after
    // 01/05/27, so that row falls in 2026. In the third, 03/05/26 would be 54 days after 01/10/26,
    // so it goes to 2025. In the last, the second file was saved on 05/01/26 but is dated 04/01,
    // because the file after it has that earlier save date.
    const DateCase cases[] = {
        {"a file across the new year, saved in February",
         {{{row("12/20 Tree"), row("12/28"), row("01/05 Gym"), row("02/01")}, "02/10/27"}},
         {"2026-12-20=", "2026-12-20", "2026-12-28", "2027-01-05", "2027-02-01"}},
        {"typed two days out of order: the same year",
         {{{row("03/05 a"), row("03/03 b")}, "03/10/26"}},
         {"2026-03-05=", "2026-03-05", "2026-03-03"}},
        {"more than a month after the next row: the year turned",
         {{{row("03/05 a"), row("01/10 b")}, "03/10/26"}},
         {"2025-03-05=", "2025-03-05", "2026-01-10"}},
        {"exactly 31 days after the next row: still the same year",
         {{{row("02/10 a"), row("01/10 b")}, "03/10/26"}},
         {"2026-02-10=", "2026-02-10", "2026-01-10"}},
        {"rows without a day: the dated row before, or after for the first ones",
         {{{row("Cash"), row("05/02 a"), row("no date"), row("13/40 no day"), row("05/09 b")},
           "05/20/26"}},
         {"2026-05-02=", "2026-05-02=", "2026-05-02", "2026-05-02=", "2026-05-02=", "2026-05-09"}},
        {"MM/DD/YY names its year, and the rows before follow it",
         {{{row("12/20 a"), row("12/03/24 old one"), row("12/25")}, "01/05/26"}},
         {"2024-12-20=", "2024-12-20", "2024-12-03", "2025-12-25"}},
        {"February 29 of a year without one is no day; of a leap year it is",
         {{{row("02/27 a"), row("02/29 typo"), row("03/02 b")}, "03/05/26"},
          {{row("02/29 leap"), row("03/01 c")}, "03/03/28"}},
         {"2026-02-27=", "2026-02-27", "2026-02-27=", "2026-03-02", "2026-03-02=", "2028-02-29",
          "2028-03-01"}},
        {"a closed file saved again a year later keeps its rows' year by the next file",
         {{{row("12/10 a"), row("12/30 b")}, "01/02/28"}, {{row("01/03 c")}, "01/20/27"}},
         {"2026-12-10=", "2026-12-10", "2026-12-30", "2026-12-30=", "2027-01-03"}},
        {"no row with a day: the save dates, never going back",
         {{{row("a"), row("b")}, "03/01/26"},
          {{row("c")}, "05/01/26"},
          {{row("d")}, "04/01/26"},
          {{row("e")}, "06/01/26"}},
         {"2026-03-01=", "2026-03-01=", "2026-03-01=", "2026-04-01=", "2026-04-01=", "2026-04-01=",
          "2026-04-01=", "2026-06-01=", "2026-06-01="}},
    };
    for (const DateCase& c : cases) {
        TempDir dir;
        // Row 0 of the first file has an empty comment, so each want list starts with a date
        // marked '='.
        write_series({0, ' ', '+', 100, 0, ""}, c.files);
        EXPECT_EQ(dates_of_series(), c.want) << c.what;
    }
}

TEST(SeriesDates, SavingALaterFileNeverMovesAnEarlierRow) {
    TempDir dir;
    const FileSpec first{{row("11/20 a"), row("Cash"), row("12/30 b")}, "01/04/27"};
    write_series({0, ' ', '+', 100, 0, ""},
                 {first, {{row("01/02 c"), row("01/03 d")}, "01/06/27"}});
    std::vector<std::string> before = dates_of_series();
    ASSERT_EQ(before.size(), 7u);
    // The active file saved again weeks later with more rows, then closed
    // and followed by a file of the next year.
    write_series({0, ' ', '+', 100, 0, ""},
                 {first,
                  {{row("01/02 c"), row("01/03 d"), row("Deposit"), row("02/14 e")}, "02/20/27"},
                  {{row("03/01 f")}, "04/02/28"}});
    std::vector<std::string> after = dates_of_series();
    // Four, five and two rows with each file's row 0. A wrong count must stop the test here, since
    // begin() + 7 and the indexes below need these rows to exist.
    ASSERT_EQ(after.size(), 11u);
    // The seven rows include 01/02 and 01/03 of the file that was saved again, so its old rows
    // must keep their year too.
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 7), before);
    EXPECT_EQ(after[8], "2027-02-14");
    EXPECT_EQ(after[10], "2028-03-01");
}

TEST(SeriesDates, AFileWithoutAReadableSaveDateIsNamed) {
    TempDir dir;
    // Month 13 makes the save date no day, though the row's own 01/02 is one. The helper expects
    // the reading itself to succeed, so the message has to come from date_series_rows.
    write_series({0, ' ', '+', 100, 0, ""}, {{{row("01/02 a")}, "13/45/26"}});
    std::string error;
    EXPECT_TRUE(dates_of_series(&error).empty());
    EXPECT_EQ(error, "checking.act: its save date \"13/45/26\" cannot be read");
}

TEST(SeriesDates, DayNumbersCountDaysAcrossLeapYearsAndCenturies) {
    const struct {
        // 1900 is no leap year but 2000 is, so February 28 to March 1 is one day in the former and
        // two in the latter.
        CalendarDate a, b;
        long days;
    } cases[] = {
        {{1970, 1, 1}, {1970, 1, 1}, 0},      {{2024, 2, 28}, {2024, 3, 1}, 2},
        {{2025, 2, 28}, {2025, 3, 1}, 1},     {{1999, 12, 31}, {2000, 1, 1}, 1},
        {{1900, 2, 28}, {1900, 3, 1}, 1},     {{2000, 2, 28}, {2000, 3, 1}, 2},
        {{2025, 12, 31}, {2026, 6, 30}, 181}, {{1969, 12, 31}, {1970, 1, 1}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(day_number(c.b) - day_number(c.a), c.days) << format_date(c.a, '-');
    // Differences would come out right from any starting day, so this pins it: 30 years of 365
    // days and 7 leap days make 10957, which puts 1970-01-01 at 0.
    EXPECT_EQ(day_number(CalendarDate{2000, 1, 1}), 10957);
}

}  // namespace
