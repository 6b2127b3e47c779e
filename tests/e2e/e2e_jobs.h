// The end-to-end tests' standard jobs, which the cases vary.
#pragma once

#include <string>

#include "tests/e2e/e2e_support.h"

namespace peltovar::e2e {

inline std::vector<std::string> copies(const std::string& text, std::size_t count) {
    return std::vector<std::string>(count, text);
}

// Typed at the keyboard: 2 rows of 3 columns, the frequencies 1 1 2 as the
// distribution (.25 .25 .5).
inline JobCase keyboardJob() {
    JobCase j;
    j.name = "keyboard job, 2 rows of 3 columns";
    j.run.input = lines({"Test job", "0", "out.lst", "2 3", "0", "", "1 1 2", "10 20 30", "5 5 5"});
    j.title = "Test job";
    j.listingName = j.listingFile = "out.lst";
    j.rows = 2;
    j.columns = 3;
    j.distributionEcho = {"1.000000000000000", "1.000000000000000", "2.000000000000000"};
    j.distribution = {".250", ".250", ".500"};
    j.table = {
        {{10, 20, 30}, "3.33", ' ', {"-1.29", "1.29", ".00"}, "   ", {"-1.291", "1.291", ".000"}},
        {{5, 5, 5}, "1.67", ' ', {".65", ".65", "-.91"}, "   ", {".645", ".645", "-.913"}}};
    return j;
}

// From a data file in free format: 3 rows of 4 columns (the second row over
// two lines, the third with a value too many), probabilities .25 each.
inline JobCase fileJob() {
    JobCase j;
    j.name = "file job in free format, 3 rows of 4 columns";
    j.run.input =
        lines({"File job", "1", "table.dat", "file.lst", "3 4", "1", "", ".25 .25 .25 .25"});
    j.run.files = {{"table.dat", "10 10 10 10\r\n12 4\r\n4 12\r\n0 0 0 36 99\r\n"}};
    j.title = "File job";
    j.dataSource = 1;
    j.dataFileName = "table.dat";
    j.listingName = j.listingFile = "file.lst";
    j.rows = 3;
    j.columns = 4;
    j.kind = 1;
    j.distributionEcho = copies("2.500000000000000E-001", 4);
    j.distribution = copies(".250", 4);
    j.table = {{{10, 10, 10, 10}, ".00", ' ', copies(".00", 4), "    ", copies(".000", 4)},
               {{12, 4, 4, 12},
                "8.00",
                '!',
                {"1.41", "-1.41", "-1.41", "1.41"},
                "    ",
                {"1.414", "-1.414", "-1.414", "1.414"}},
               {{0, 0, 0, 36},
                "108.00",
                '!',
                {"-3.00", "-3.00", "-3.00", "9.00"},
                "####",
                {"-3.000", "-3.000", "-3.000", "9.000"}}};
    return j;
}

// From a data file with the format (3I4): 2 rows of 3 columns; the first
// record's fields abut, so that only the format reads it as 8 4 4.
inline JobCase formatJob() {
    JobCase j;
    j.name = "file job with (3I4), 2 rows of 3 columns";
    j.run.input = lines({"Format job", "1", "rows.dat", "fmt.lst", "2 3", "0", "(3I4)", "2 1 1"});
    j.run.files = {{"rows.dat", "000800040004\r\n  10   3   3\r\n"}};
    j.title = "Format job";
    j.dataSource = 1;
    j.dataFileName = "rows.dat";
    j.listingName = j.listingFile = "fmt.lst";
    j.rows = 2;
    j.columns = 3;
    j.format = "(3I4)";
    j.distributionEcho = {"2.000000000000000", "1.000000000000000", "1.000000000000000"};
    j.distribution = {".500", ".250", ".250"};
    j.table = {
        {{8, 4, 4}, ".00", ' ', copies(".00", 3), "   ", copies(".000", 3)},
        {{10, 3, 3}, "1.00", ' ', {".71", "-.50", "-.50"}, "   ", {".707", "-.500", "-.500"}}};
    return j;
}

}  // namespace peltovar::e2e
