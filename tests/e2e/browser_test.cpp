// The page of --html in a real browser: headless Chromium opens each page
// of the --html jobs of tests/jobs and two large ones (819 x 20, 8,192 x 2)
// from the file system. From the page as the browser holds it (--dump-dom)
// the results table has one row per row, the heat map one cell per row and
// category with the shade its residual calls for (against the CSV file of
// the same run), the summary the counts of the CSV file, and nothing loads
// anything; a screenshot of the 819 x 20 page shows each cell of the heat
// map in its colour where the heat map stands.
//
// The browser: $PELTOVAR_BROWSER, else chromium-headless-shell or chromium
// on the PATH or in /usr/lib/chromium; without one the tests are skipped.
// With PELTOVAR_SCREENSHOT=FILE the 819 x 20 page's screenshot is copied to
// FILE (the README's picture: doc/page-819x20.png).
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/process_runner.h"
#include "tests/test_support.h"

namespace peltovar::testing {
namespace {

namespace fs = std::filesystem;

// Runs the program to write a page and a CSV file in one run, then holds the page as Chromium
// reads it against that CSV file. A job, read from a folder or generated, goes through writePage,
// the browser's DOM dump and checkDom, which works by plain text search and recomputes classes and
// counts from the CSV rows. The screenshot test instead takes the cells' classes from the DOM,
// decodes the PNG with the inflater below and compares pixels. The fixture must have found a
// browser before a test body runs. Cells are matched by position, so the heat map has to list them
// row by row.
const fs::path JOBS = fs::path(PELTOVAR_SOURCE_DIR) / "tests" / "jobs";

// ---------------------------------------------------------------------------
// The browser.

std::optional<fs::path> findBrowser() {
    // The variable's path is taken without the X_OK test used further down, so a wrong path is not
    // quietly passed over for another browser.
    if (const char* given = std::getenv("PELTOVAR_BROWSER"); given != nullptr && *given != '\0')
        return fs::path(given);
    std::vector<fs::path> places;
    if (const char* path = std::getenv("PATH"); path != nullptr) {
        std::string text = path;
        // Splits PATH at the colons and skips empty entries. For "/a::/b" the colons at 2 and 3
        // give "/a" and nothing, then the end of the text closes "/b"; at becomes 7, past the size
        // of 6, and the loop stops.
        for (std::size_t at = 0; at <= text.size();) {
            std::size_t colon = text.find(':', at);
            if (colon == std::string::npos) colon = text.size();
            if (colon > at) places.emplace_back(text.substr(at, colon - at));
            at = colon + 1;
        }
    }
    places.emplace_back("/usr/lib/chromium");
    // The name is the outer loop, so a chromium-headless-shell in the last place still wins over a
    // chromium in the first.
    for (const char* name : {"chromium-headless-shell", "chromium"})
        for (const fs::path& place : places)
            if (::access((place / name).c_str(), X_OK) == 0) return place / name;
    return std::nullopt;
}

// Runs the browser headless on the page, standard output to `output`, and
// returns whether it ended by itself with status 0 within two minutes.
bool runBrowser(const fs::path& browser, const fs::path& work, const std::vector<std::string>& what,
                const fs::path& page, const fs::path& output) {
    // The profile is named after the output file, so the DOM dump and the screenshot made in one
    // work directory do not share browser state.
    const fs::path profile = work / ("profile-" + output.filename().string());
    fs::create_directories(profile);
    // The scale factor of 1 makes a CSS pixel one pixel of the picture, which the cell size of 24
    // by 4 in the screenshot test depends on.
    std::vector<std::string> arguments = {browser.string(),
                                          "--headless",
                                          "--disable-gpu",
                                          "--disable-quic",
                                          "--no-first-run",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "--hide-scrollbars",
                                          "--force-device-scale-factor=1",
                                          "--user-data-dir=" + profile.string()};
    // The browser's sandbox refuses to start as root.
    if (::geteuid() == 0) arguments.emplace_back("--no-sandbox");
    arguments.insert(arguments.end(), what.begin(), what.end());
    // A file URL needs an absolute path, so a relative page path is resolved first. The page comes
    // last, after the options that say what to do with it.
    arguments.push_back("file://" + fs::absolute(page).string());
    return runTool(arguments, output, work / "browser.err", std::chrono::minutes(2)) == 0;
}

// ---------------------------------------------------------------------------
// What the CSV file of the same run says each row and cell must show.

struct CsvRow {
    // Set from the smallest expected frequency: a row counts as tested if that is above 0. An
    // untested row gets class x in all its cells and enters no other count of the summary.
    bool tested = false;
    char flag = ' ';
    bool smallExpected = false;
    // NAN where the field is empty. A comparison with NAN is false, so such a row is not counted
    // among those below 0.05.
    double qBh = 0;
    std::vector<double> residuals;
    // Runs parallel to residuals: the same index is the same category.
    std::vector<bool> residualFlags;
};

// Turns the CSV text into one CsvRow per record. The layout is six leading fields with the flag
// last, four fields per category, then the figures of the row. The header and each record, the
// last included, must end in CRLF, since the position moves on from the CRLF found.
std::vector<CsvRow> csvRows(const std::string& bytes, int columns) {
    std::vector<CsvRow> rows;
    std::size_t at = bytes.find("\r\n") + 2;  // after the header
    while (at < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", at);
        const std::vector<std::string> f = fieldsOf(bytes.substr(at, end - at));
        at = end + 2;
        CsvRow& row = rows.emplace_back();
        row.flag = f[5].empty() ? ' ' : f[5][0];
        // Of a category's four fields the third is the residual and the fourth its mark. With 2
        // columns the residuals are fields 8 and 12, the marks fields 9 and 13.
        for (int j = 0; j < columns; ++j) {
            row.residuals.push_back(
                std::strtod(f[static_cast<std::size_t>(6 + 4 * j + 2)].c_str(), nullptr));
            row.residualFlags.push_back(f[static_cast<std::size_t>(6 + 4 * j + 3)] == "#");
        }
        // Index of the first field after the categories: 14 for 2 columns, 86 for 20. The q value,
        // smallest expected frequency and count of small ones follow at offsets 1, 2 and 3.
        const std::size_t figures = static_cast<std::size_t>(6 + 4 * columns);
        row.qBh = f[figures + 1].empty() ? NAN : std::strtod(f[figures + 1].c_str(), nullptr);
        // An empty field reads as 0 here, which makes the row untested.
        const double minExpected = std::strtod(f[figures + 2].c_str(), nullptr);
        row.tested = minExpected > 0;
        row.smallExpected = std::atoi(f[figures + 3].c_str()) > 0;
    }
    return rows;
}

// The class a heat-map cell must have: x without a residual, none below 2,
// n1 or p1 below 4, n2 or p2 from 4, and o besides for a flagged residual.
std::string expectedClass(const CsvRow& row, std::size_t cell) {
    // Comes first because an untested row has no residual to judge; its flags are not looked at
    // either.
    if (!row.tested) return "x";
    const double r = row.residuals[cell];
    // The limits belong to the stronger shade: -2.0 gives n1, 3.99 gives p1 and 4.0 gives p2.
    std::string shade = std::fabs(r) < 2   ? ""
                        : std::fabs(r) < 4 ? (r < 0 ? "n1" : "p1")
                                           : (r < 0 ? "n2" : "p2");
    // The mark is a second class after a space, as in "n2 o", but stands alone as "o" on an
    // unshaded cell. The result is compared as text, so order and spacing matter.
    if (row.residualFlags[cell]) shade += shade.empty() ? "o" : " o";
    return shade;
}

// ---------------------------------------------------------------------------
// The page as the browser holds it.

std::size_t countOf(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    // The search resumes one character after a hit, so overlapping hits would count too.
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// Returns the text from the start of `from`, which is included, up to `to`, which is not. Without
// `from` the result is empty; without `to` it runs to the end of the text.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos) return "";
    const std::size_t end = text.find(to, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The space before the name keeps "class" from matching inside a longer name such as "data-class".
// The value begins name.size() + 3 after the hit, past the space, the equals sign and the quote. A
// missing attribute gives an empty string, the same as an empty one.
std::string attribute(const std::string& tag, const std::string& name) {
    const std::size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos) return "";
    const std::size_t start = at + name.size() + 3;
    return tag.substr(start, tag.find('"', start) - start);
}

// Row and column count from 1, so the 0 left by a missing or unreadable title fails the position
// check in checkDom.
struct HeatCell {
    int row = 0;
    int column = 0;
    std::string cls;
};

// The heat map's cells: each <rect ...><title>row R, cat C: ...</title>.
std::vector<HeatCell> heatCells(const std::string& dom) {
    // Cut down to the heat map's own svg element, so that rectangles elsewhere in the page are not
    // taken for cells.
    const std::string map = between(dom, "<svg id=\"heatmap\"", "</svg>");
    std::vector<HeatCell> cells;
    for (std::size_t at = map.find("<rect"); at != std::string::npos;
         at = map.find("<rect", at + 1)) {
        const std::string tag = map.substr(at, map.find('>', at) - at);
        HeatCell cell;
        cell.cls = attribute(tag, "class");
        // Finds the next title after the rectangle, not necessarily its own. A cell without a
        // title would take its neighbour's numbers, and the comparison of positions in checkDom
        // then shows it.
        const std::size_t title = map.find("<title>row ", at);
        if (title != std::string::npos)
            std::sscanf(map.c_str() + title, "<title>row %d, cat %d", &cell.row, &cell.column);
        cells.push_back(cell);
    }
    return cells;
}

// Reads the number right behind id="..."> and so needs id to be the element's last attribute. The
// 6 covers the four characters before the id and the two after it. A missing element gives -1,
// which no real count equals.
int summaryCount(const std::string& dom, const std::string& id) {
    const std::size_t at = dom.find("id=\"" + id + "\">");
    if (at == std::string::npos) return -1;
    return std::atoi(dom.c_str() + at + id.size() + 6);
}

// What could make a page load something: none may stand in it.
const char* const LOADING[] = {
    "<script", "<link",    "<img",   "<iframe", "<object", "<embed",         "<video",
    "<audio",  "<source",  "<base",  "<image",  "<use",    "<foreignobject", "http-equiv",
    " src=",   " srcset=", " href=", ":href=",  "url(",    "@import",        "@font-face"};

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes of UTF-8 text can be where char is signed.
std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every check of the page's DOM against the CSV file of the same run.
void checkDom(const std::string& dom, const std::string& csv, int rows, int columns) {
    // A failed ASSERT leaves just this function; the calling loop goes on to its next page.
    ASSERT_NE(std::string::npos, dom.find("<svg id=\"heatmap\"")) << "no heat map";
    // The pieces are in lower case while the DOM keeps mixed-case SVG names, so the text is
    // lowered first. The whole text is searched, not the tags alone: "url(" in a title would count
    // as well.
    const std::string lower = lowered(dom);
    for (const char* piece : LOADING) EXPECT_EQ(0u, countOf(lower, piece)) << piece;

    // The inner cut to tbody leaves out the header row. Rows are counted by the exact text "<tr>",
    // so a row tag with attributes would not be counted.
    const std::string body =
        between(between(dom, "<table id=\"results\"", "</table>"), "<tbody>", "</tbody>");
    EXPECT_EQ(static_cast<std::size_t>(rows), countOf(body, "<tr>")) << "results table rows";

    const std::vector<CsvRow> expected = csvRows(csv, columns);
    ASSERT_EQ(static_cast<std::size_t>(rows), expected.size());
    const std::vector<HeatCell> cells = heatCells(dom);
    // Must hold before the loop: it keeps the row index taken from a cell's position within the
    // expected rows.
    ASSERT_EQ(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), cells.size());
    int wrong = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const HeatCell& cell = cells[i];
        // Position i gives the place in row order: with 20 columns, i = 21 is row 2, column 2. The
        // title must say the same, which also catches swapped or repeated cells.
        const int row = static_cast<int>(i) / columns + 1;
        const int column = static_cast<int>(i) % columns + 1;
        ASSERT_EQ(row, cell.row);
        ASSERT_EQ(column, cell.column);
        const std::string want = expectedClass(expected[static_cast<std::size_t>(row - 1)],
                                               static_cast<std::size_t>(column - 1));
        // The counter goes up on a mismatch alone, and five are reported. A wrong rule could
        // otherwise print thousands of failures for a large page.
        if (cell.cls != want && ++wrong <= 5)
            ADD_FAILURE() << "cell " << row << "," << column << ": class '" << cell.cls
                          << "', the residual calls for '" << want << "'";
    }

    // The counts overlap: one tested row may be above, have a flagged residual, be small and have
    // a low q at once. Tested and untested rows add up to the number of rows.
    int tested = 0, above = 0, near = 0, withFlag = 0, untested = 0, small = 0, q = 0;
    for (const CsvRow& row : expected) {
        if (!row.tested) {
            ++untested;
            continue;
        }
        ++tested;
        above += row.flag == '!';
        near += row.flag == '*';
        withFlag += std::find(row.residualFlags.begin(), row.residualFlags.end(), true) !=
                    row.residualFlags.end();
        small += row.smallExpected;
        q += row.qBh < 0.05;
    }
    EXPECT_EQ(tested, summaryCount(dom, "rows-tested"));
    EXPECT_EQ(above, summaryCount(dom, "rows-above"));
    EXPECT_EQ(near, summaryCount(dom, "rows-near"));
    EXPECT_EQ(withFlag, summaryCount(dom, "rows-residual"));
    EXPECT_EQ(untested, summaryCount(dom, "rows-untested"));
    EXPECT_EQ(small, summaryCount(dom, "rows-small"));
    EXPECT_EQ(q, summaryCount(dom, "rows-q"));
}

// ---------------------------------------------------------------------------
// The pages: each --html job of tests/jobs run again with --csv, and the two
// large jobs.

struct PageJob {
    std::string name;
    std::vector<std::string> arguments;
    // The text given to the program as its input, one answer a line in the order of its questions.
    std::string answers;
    std::map<std::string, std::string> files;  // before the run
    int rows = 0;
    int columns = 0;
};

// Keeps empty lines in the middle, so an answer left blank still holds its index, but a final
// newline adds no extra empty line.
std::vector<std::string> linesIn(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A row of `columns` frequencies about `total * p`, p from `weights`, off
// by `spread` standard deviations at most, from a fixed sequence.
std::vector<int> madeRow(std::uint32_t& state, const std::vector<int>& weights, int total,
                         double spread) {
    // The weights need not add up to anything fixed; each is divided by their sum.
    int sum = 0;
    for (int w : weights) sum += w;
    std::vector<int> row;
    for (int w : weights) {
        // A linear congruential step modulo 2^32, by the wrap of the unsigned type. The state is
        // the caller's and carries on from row to row, so rows differ while each run gives the
        // same table.
        state = state * 1664525u + 1013904223u;
        // The lowest 8 bits are dropped, as they vary least in such a sequence; the 24 left over
        // 2^24 give a fraction from 0 to just below 1.
        const double u = static_cast<double>(state >> 8) / 16777216.0 * 2.0 - 1.0;  // -1 to 1
        const double e = static_cast<double>(total) * w / sum;
        // With weights 2 and 3 and a total of 101, the first e is 40.4; u = 0.5 and a spread of 2
        // add 6.36, which rounds to 47. The floor at 0 is needed for small e: 2.07 with a spread
        // of 9 could fall to about -11. Values are drawn one by one, so a row need not sum to
        // `total`.
        row.push_back(std::max(0, static_cast<int>(std::lround(e + u * spread * std::sqrt(e)))));
    }
    return row;
}

// Builds a job in memory: a table file, the answers that read it and a page and CSV file to write.
// The same arguments give the same job, so the screenshot test sees the table of the DOM test.
PageJob largeJob(const std::string& name, int rows, const std::vector<int>& weights) {
    PageJob job;
    job.name = name;
    job.rows = rows;
    job.columns = static_cast<int>(weights.size());
    std::string table;
    // The row count goes into the seed, so the two large tables start from different states.
    std::uint32_t state = 12345u + static_cast<std::uint32_t>(rows);
    for (int row = 1; row <= rows; ++row) {
        // Most rows fit the distribution; every seventh is far off, every
        // thirteenth somewhat.
        const double spread = row % 7 == 0 ? 9.0 : row % 13 == 0 ? 5.0 : 2.0;
        // Totals run from 100 to 499 and start over: row 399 has 499, row 400 has 100.
        const std::vector<int> values = madeRow(state, weights, 100 + row % 400, spread);
        for (std::size_t j = 0; j < values.size(); ++j)
            table += (j ? " " : "") + std::to_string(values[j]);
        table += "\n";
    }
    job.files["TABLE.DAT"] = table;
    std::string distribution;
    for (std::size_t j = 0; j < weights.size(); ++j)
        distribution += (j ? " " : "") + std::to_string(weights[j]);
    // The order is that of the program's questions: title, 1 for a table from a file, its name,
    // the listing and the size, as in "819 20". folderJobs reads the size back by the same order.
    job.answers = name + "\n1\nTABLE.DAT\nOUT.LST\n" + std::to_string(rows) + " " +
                  std::to_string(job.columns) + "\n0\n\n" + distribution + "\n";
    job.arguments = {"--html", "page.html", "--csv", "page.csv"};
    return job;
}

// The jobs of tests/jobs that write a page, with --csv added where they have
// none; their rows and columns from their answers.
std::vector<PageJob> folderJobs() {
    std::vector<PageJob> jobs;
    for (const auto& entry : fs::directory_iterator(JOBS)) {
        if (!fs::exists(entry.path() / "arguments")) continue;
        const std::vector<std::string> arguments = linesIn(fileText(entry.path() / "arguments"));
        bool page = false, csv = false;
        for (const std::string& a : arguments) {
            // Matching the start accepts both forms, "--html FILE" and "--html=FILE"; writePage
            // resolves both.
            page = page || a.starts_with("--html");
            csv = csv || a.starts_with("--csv");
        }
        const fs::path after = entry.path() / "after";
        // A job that asks for a page but has none in its folder `after` is left out, as there
        // would be nothing for the browser to open.
        if (!page || !fs::exists(after / "page.html")) continue;
        PageJob job;
        job.name = entry.path().filename().string();
        job.arguments = arguments;
        // checkDom needs the CSV file of the same run, so a job without one gets it here, in the
        // two-argument form that writePage looks for.
        if (!csv) job.arguments.insert(job.arguments.end(), {"--csv", "rows.csv"});
        job.answers = fileText(entry.path() / "answers");
        if (fs::is_directory(entry.path() / "before"))
            for (const auto& file : fs::directory_iterator(entry.path() / "before"))
                job.files[file.path().filename().string()] = fileText(file.path());
        const std::vector<std::string> lines = linesIn(job.answers);
        // The size answer follows the title, the source and (for a file) its name, and the listing.
        const std::size_t sizeLine = std::atoi(lines.at(1).c_str()) == 1 ? 4 : 3;
        std::sscanf(lines.at(sizeLine).c_str(), "%d %d", &job.rows, &job.columns);
        jobs.push_back(job);
    }
    // A directory is listed in no set order; sorting by name keeps the order of runs and messages
    // the same everywhere.
    std::sort(jobs.begin(), jobs.end(),
              [](const PageJob& a, const PageJob& b) { return a.name < b.name; });
    return jobs;
}

// Runs the job in `dir`; returns the page's and the CSV file's paths.
std::pair<fs::path, fs::path> writePage(const PageJob& job, const fs::path& dir) {
    // The input files must stand in the directory before the program starts.
    for (const auto& [name, bytes] : job.files) writeFile(dir / name, bytes);
    Launch launch;
    launch.console = Console::inputFile;
    launch.arguments = job.arguments;
    const RunResult result = runProgram(dir, job.answers, launch);
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value; a
    // failed run is recorded and the caller goes on.
    EXPECT_EQ(0, result.exitStatus) << result.err;
    fs::path page, csv;
    // First the form with the file as the next argument; the bound i + 1 keeps a trailing option
    // from reading past the end. The second loop takes the form with an equals sign, cutting 7
    // characters for "--html=" and 6 for "--csv=".
    for (std::size_t i = 0; i + 1 < job.arguments.size(); ++i) {
        if (job.arguments[i] == "--html") page = dir / job.arguments[i + 1];
        if (job.arguments[i] == "--csv") csv = dir / job.arguments[i + 1];
    }
    for (const std::string& a : job.arguments) {
        if (a.starts_with("--html=")) page = dir / a.substr(7);
        if (a.starts_with("--csv=")) csv = dir / a.substr(6);
    }
    return {page, csv};
}

// Looks for the browser before each test. GTEST_SKIP in SetUp keeps the test body from running,
// which is why the tests may dereference browser_ without asking.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        browser_ = findBrowser();
        if (!browser_) GTEST_SKIP() << "no headless Chromium (chromium-headless-shell or chromium)";
    }
    std::string dumpDom(const fs::path& dir, const fs::path& page) {
        const fs::path dom = dir / "dom.html";
        // The dump goes to a file in the scratch directory and is read back from there. A failed
        // browser is recorded here; the caller still gets what fileText returns.
        EXPECT_TRUE(runBrowser(*browser_, dir, {"--dump-dom"}, page, dom)) << "the browser failed";
        return fileText(dom);
    }
    std::optional<fs::path> browser_;
};

TEST_F(BrowserTest, EachJobsPageShowsItsRowsCellsAndCounts) {
    const std::vector<PageJob> jobs = folderJobs();
    // Without this, an empty or moved jobs folder would let the loop below pass with nothing
    // checked.
    ASSERT_GE(jobs.size(), 3u);
    for (const PageJob& job : jobs) {
        SCOPED_TRACE(job.name);
        ScratchDir dir("page");
        const auto [page, csv] = writePage(job, dir.path());
        checkDom(dumpDom(dir.path(), page), fileText(csv), job.rows, job.columns);
    }
}

TEST_F(BrowserTest, LargePagesShowEveryRowAndCell) {
    std::vector<int> weights20;
    for (int j = 1; j <= 20; ++j) weights20.push_back(j + 5);
    // The two shapes have nearly the same number of cells, 16,380 and 16,384, one spread over many
    // columns and the other over many rows.
    for (const PageJob& job :
         {largeJob("Page 819 x 20", 819, weights20), largeJob("Page 8192 x 2", 8192, {2, 3})}) {
        SCOPED_TRACE(job.name);
        ScratchDir dir("page");
        const auto [page, csv] = writePage(job, dir.path());
        checkDom(dumpDom(dir.path(), page), fileText(csv), job.rows, job.columns);
    }
}

// ---------------------------------------------------------------------------
// The screenshot: a PNG of 8-bit RGB or RGBA, decoded here.

// Inflate (RFC 1951) of a zlib stream (RFC 1950).
class Inflater {
public:
    // Keeps a reference, so the input string must outlive the object.
    explicit Inflater(const std::string& in) : in_(in) {}

    // Appends the inflated bytes to `out` block by block and returns false on bad or short input,
    // when `out` may hold a part. `out` should start empty, because back references are measured
    // against its length. An object serves one run, as failed_ is not reset.
    bool run(std::string& out) {
        pos_ = 2;  // the zlib header
        for (bool last = false; !last;) {
            last = bits(1) == 1;
            const int type = bits(2);
            if (type == 0) {
                bitCount_ = 0;
                if (pos_ + 4 > in_.size()) return false;
                // The length is two bytes, low one first: 0x34 0x12 is 4,660. The next two, its
                // complement, are passed over without comparing.
                const std::size_t length = static_cast<unsigned char>(in_[pos_]) |
                                           static_cast<unsigned char>(in_[pos_ + 1]) << 8;
                pos_ += 4;
                // Checked beforehand because append would quietly copy less when the input is too
                // short.
                if (pos_ + length > in_.size()) return false;
                out.append(in_, pos_, length);
                pos_ += length;
            } else if (type == 1 || type == 2) {
                Huffman literals, distances;
                if (type == 1)
                    fixedTables(literals, distances);
                else if (!dynamicTables(literals, distances))
                    return false;
                if (!codes(out, literals, distances)) return false;
            } else {
                return false;
            }
            // bits() reports running out through failed_ and returns 0, which looks like a real
            // value, so the flag has to be asked after each block.
            if (failed_) return false;
        }
        return true;
    }

private:
    // A canonical code in two lists: how many codes there are of each length from 1 to 15, and the
    // symbols ordered by code length and then by value. The code words themselves follow from
    // these and are not stored.
    struct Huffman {
        std::vector<int> counts = std::vector<int>(16, 0);
        std::vector<int> symbols;
    };

    // Takes `need` bits, lowest first, loading whole bytes as required. From the byte 0x05,
    // bits(1) gives 1 and then bits(2) gives 2. A need of 0 reads nothing and returns 0, which the
    // tables of extra bits rely on. At most 13 are asked for at once, so the 32-bit buffer has
    // room.
    int bits(int need) {
        while (bitCount_ < need) {
            if (pos_ >= in_.size()) {
                failed_ = true;
                return 0;
            }
            bitBuffer_ |= static_cast<std::uint32_t>(static_cast<unsigned char>(in_[pos_++]))
                          << bitCount_;
            bitCount_ += 8;
        }
        const int value = static_cast<int>(bitBuffer_ & ((1u << need) - 1));
        bitBuffer_ >>= need;
        bitCount_ -= need;
        return value;
    }

    // Fills the table from one code length per symbol, 0 for an unused one; lengths must be from 0
    // to 15. Lengths 2, 1, 3, 3 give counts of 1, 1 and 2, offsets 0, 1 and 2 and the symbol order
    // 1, 0, 2, 3.
    static void build(Huffman& h, const std::vector<int>& lengths) {
        std::fill(h.counts.begin(), h.counts.end(), 0);
        for (int l : lengths) ++h.counts[static_cast<std::size_t>(l)];
        // Unused symbols have no code; left in, their count would shift the offsets of the real
        // ones.
        h.counts[0] = 0;
        std::vector<int> offsets(16, 0);
        for (std::size_t l = 1; l < 16; ++l) offsets[l] = offsets[l - 1] + h.counts[l - 1];
        h.symbols.assign(lengths.size(), 0);
        for (std::size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] != 0)
                h.symbols[static_cast<std::size_t>(
                    offsets[static_cast<std::size_t>(lengths[s])]++)] = static_cast<int>(s);
    }

    // Reads a code bit by bit, highest first, holding the first code of the current length and the
    // index of its symbol. In the example at build, the bits 1, 1, 0 pass lengths 1 and 2; at
    // length 3 the first code is 6 and the index 2, so code 6 is symbol 2.
    int decode(const Huffman& h) {
        int code = 0, first = 0, index = 0;
        for (std::size_t l = 1; l < 16; ++l) {
            code |= bits(1);
            const int count = h.counts[l];
            if (code - count < first)
                return h.symbols[static_cast<std::size_t>(index + (code - first))];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        // No code matches within 15 bits. The 0 returned may also be a real symbol, so callers
        // have to look at failed_.
        failed_ = true;
        return 0;
    }

    static void fixedTables(Huffman& literals, Huffman& distances) {
        std::vector<int> lengths(288);
        // All 288 lengths are needed although codes() refuses 286 and 287: canonical code words
        // depend on how many symbols share a length, so leaving those two out would shift others.
        for (std::size_t s = 0; s < 288; ++s)
            lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        build(literals, lengths);
        build(distances, std::vector<int>(30, 5));
    }

    bool dynamicTables(Huffman& literals, Huffman& distances) {
        // The three counts must be read in this order, which the separate declarators guarantee.
        const int literalCount = bits(5) + 257, distanceCount = bits(5) + 1,
                  codeCount = bits(4) + 4;
        static const int ORDER[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};
        // Lengths not sent stay 0, meaning unused; the order table puts the ones most likely to be
        // left out last.
        std::vector<int> lengths(19, 0);
        for (int i = 0; i < codeCount; ++i) lengths[static_cast<std::size_t>(ORDER[i])] = bits(3);
        Huffman lengthCode;
        build(lengthCode, lengths);
        // Both tables' lengths come as one sequence, and a repeat may run from the literals into
        // the distances, so they are split only after the whole is read.
        std::vector<int> all;
        while (static_cast<int>(all.size()) < literalCount + distanceCount && !failed_) {
            const int symbol = decode(lengthCode);
            if (symbol < 16) {
                all.push_back(symbol);
            } else {
                // Symbol 16 repeats the last length 3 to 6 times, 17 gives 3 to 10 zeros and the
                // last one 11 to 138 zeros. A 16 at the very start has nothing to repeat and is an
                // error.
                int repeat = 0, value = 0;
                if (symbol == 16) {
                    if (all.empty()) return false;
                    value = all.back();
                    repeat = 3 + bits(2);
                } else if (symbol == 17) {
                    repeat = 3 + bits(3);
                } else {
                    repeat = 11 + bits(7);
                }
                all.insert(all.end(), static_cast<std::size_t>(repeat), value);
            }
        }
        // A repeat can overshoot the announced total, which is refused here before the split.
        if (failed_ || static_cast<int>(all.size()) != literalCount + distanceCount) return false;
        build(literals, std::vector<int>(all.begin(), all.begin() + literalCount));
        build(distances, std::vector<int>(all.begin() + literalCount, all.end()));
        return true;
    }

    // Decodes one block's symbols into `out` until the end symbol 256: below it a literal byte,
    // above it a length followed by a distance back into the output. The earlier blocks' output is
    // within reach too.
    bool codes(std::string& out, const Huffman& literals, const Huffman& distances) {
        static const int LENGTH_BASE[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                            15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                            67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const int LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const int DISTANCE_BASE[30] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static const int DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            const int symbol = decode(literals);
            // Also catches a failure in the extra bits or the distance of the previous turn, as
            // the flag stays set.
            if (failed_) return false;
            if (symbol < 256) {
                out += static_cast<char>(symbol);
            } else if (symbol == 256) {
                return true;
            } else {
                const int l = symbol - 257;
                if (l >= 29) return false;
                // The base plus the extra bits: symbol 266 has index 9, base 13 and one extra bit,
                // so the length is 13 or 14.
                const int length = LENGTH_BASE[l] + bits(LENGTH_EXTRA[l]);
                const int d = decode(distances);
                if (d >= 30) return false;
                const std::size_t distance =
                    static_cast<std::size_t>(DISTANCE_BASE[d] + bits(DISTANCE_EXTRA[d]));
                // A distance beyond what has been written would read before the start of `out`.
                if (distance > out.size()) return false;
                // Copied byte by byte because the source may overlap what is being written: after
                // "ab", distance 2 and length 5 append "ababa". The growing size moves the source
                // along.
                for (int i = 0; i < length; ++i) out += out[out.size() - distance];
            }
        }
    }

    const std::string& in_;
    // The next byte of the input not yet loaded into the bit buffer.
    std::size_t pos_ = 0;
    std::uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
    bool failed_ = false;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row

    // The colour as 0xRRGGBB, the form fillOf returns. There is no range check; callers keep x and
    // y inside the picture.
    std::uint32_t at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) *
                              3;
        return static_cast<std::uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
};

// Reads four bytes, highest first; the caller makes sure that they exist.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Gathers the chunks, inflates the image data and undoes the row filters. Pictures other than
// 8-bit RGB or RGBA without interlacing give nullopt, as does data that is too short.
std::optional<Image> decodePng(const std::string& bytes) {
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
    Image image;
    int channels = 0;
    std::string data;
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        // A chunk is a length, a type, the data and a checksum, hence the step of 12 + length; the
        // checksum is not compared.
        const std::size_t length = bigEndian(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        if (type == "IHDR") {
            image.width = static_cast<int>(bigEndian(bytes, at + 8));
            image.height = static_cast<int>(bigEndian(bytes, at + 12));
            const int depth = static_cast<unsigned char>(bytes[at + 16]);
            const int colour = static_cast<unsigned char>(bytes[at + 17]);
            const int interlace = static_cast<unsigned char>(bytes[at + 20]);
            if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0) return std::nullopt;
            channels = colour == 2 ? 3 : 4;
        } else if (type == "IDAT") {
            // The compressed stream may be cut anywhere between chunks, so the pieces are joined
            // before inflating.
            data.append(bytes, at + 8, length);
        }
        at += 12 + length;
    }
    std::string raw;
    if (channels == 0 || !Inflater(data).run(raw)) return std::nullopt;
    const std::size_t stride =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(channels);
    // Each row has one filter byte before its pixels: 1100 x 1600 in RGBA needs 4,401 x 1,600 =
    // 7,041,600 bytes.
    if (raw.size() < (stride + 1) * static_cast<std::size_t>(image.height)) return std::nullopt;
    // The row above the first one counts as zeros for the filters.
    std::vector<std::uint8_t> previous(stride, 0), current(stride);
    image.rgb.reserve(static_cast<std::size_t>(image.width) *
                      static_cast<std::size_t>(image.height) * 3);
    const auto c = static_cast<std::size_t>(channels);
    for (int y = 0; y < image.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * (stride + 1);
        const int filter = static_cast<unsigned char>(raw[row]);
        for (std::size_t i = 0; i < stride; ++i) {
            const int x = static_cast<unsigned char>(raw[row + 1 + i]);
            // The same channel of the pixel to the left, hence c bytes back; b is the one above
            // and d the one above left. Left of the first pixel they are 0.
            const int a = i >= c ? current[i - c] : 0;
            const int b = previous[i];
            const int d = i >= c ? previous[i - c] : 0;
            int value = x;
            switch (filter) {
            case 1: value = x + a; break;
            case 2: value = x + b; break;
            case 3: value = x + (a + b) / 2; break;
            case 4: {
                // Picks the neighbour nearest to a + b - d, with ties going to a, then b. For a =
                // 10, b = 20 and d = 12 the target is 18, the distances are 8, 2 and 6, and b is
                // taken.
                const int p = a + b - d, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - d);
                value = x + (pa <= pb && pa <= pc ? a : pb <= pc ? b : d);
                break;
            }
            default: break;
            }
            // Filter sums are modulo 256, so the cast is part of the decoding: 250 + 10 becomes 4.
            current[i] = static_cast<std::uint8_t>(value);
        }
        // Copies three of the c channels, which drops the alpha value of RGBA.
        for (int x = 0; x < image.width; ++x)
            for (std::size_t k = 0; k < 3; ++k)
                image.rgb.push_back(current[static_cast<std::size_t>(x) * c + k]);
        // The finished row becomes the one above. The old row now in `current` is overwritten from
        // the left before it is read.
        std::swap(previous, current);
    }
    return image;
}

// The fill of each class of the page's heat map.
std::uint32_t fillOf(const std::string& cls) {
    // Drops the mark after the space, so "n2 o" has the fill of n2. A lone "o" and an empty class
    // fall through to white.
    const std::string shade = cls.substr(0, cls.find(' '));
    if (shade == "n2") return 0xb2182b;
    if (shade == "n1") return 0xf4a582;
    if (shade == "p1") return 0x92c5de;
    if (shade == "p2") return 0x2166ac;
    if (shade == "x") return 0xbdbdbd;
    return 0xffffff;
}

// Compares channel by channel and allows a difference of 6, for small shifts in rendering. The
// fills of fillOf lie further apart than that, so one cannot pass for another.
bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > 6)
            return false;
    return true;
}

TEST_F(BrowserTest, ScreenshotShowsTheHeatMapsColoursWhereItStands) {
    std::vector<int> weights;
    for (int j = 1; j <= 20; ++j) weights.push_back(j + 5);
    const PageJob job = largeJob("Page 819 x 20", 819, weights);
    ScratchDir dir("shot");
    const fs::path page = writePage(job, dir.path()).first;
    const std::vector<HeatCell> cells = heatCells(dumpDom(dir.path(), page));
    ASSERT_EQ(819u * 20u, cells.size());
    const fs::path shot = dir / "page.png";
    // A second browser run on the same page. The picture covers the window, not the whole page, so
    // the lower rows of the heat map are cut off.
    ASSERT_TRUE(runBrowser(*browser_, dir.path(),
                           {"--screenshot=" + shot.string(), "--window-size=1100,1600"}, page,
                           dir / "shot.out"));
    const std::optional<Image> image = decodePng(fileText(shot));
    ASSERT_TRUE(image.has_value()) << "the screenshot is not a PNG of 8-bit RGB(A)";
    ASSERT_EQ(1100, image->width);
    ASSERT_EQ(1600, image->height);

    // The heat map's cells are 24 by 4 pixels (20 columns, 819 rows): its
    // place on the screen is the offset at which the centres of the cells of
    // its first rows have their fills; there every cell in view must have it.
    constexpr int WIDTH = 24, HEIGHT = 4;
    // Counts the cells of the first `rowsLooked` rows whose centre has the expected fill if the
    // map's corner were at x0, y0. Rows below the picture end the count; x is not checked, so x0
    // must leave room for 20 cells.
    const auto matches = [&](int x0, int y0, int rowsLooked) {
        int count = 0;
        for (int r = 0; r < rowsLooked; ++r) {
            const int y = y0 + r * HEIGHT + HEIGHT / 2;
            if (y >= image->height) break;
            for (int c = 0; c < 20; ++c)
                count += near(image->at(x0 + c * WIDTH + WIDTH / 2, y),
                              fillOf(cells[static_cast<std::size_t>(r * 20 + c)].cls));
        }
        return count;
    };
    // The first shaded cell tells the places worth a look.
    std::size_t first = 0;
    while (first < 160 && fillOf(cells[first].cls) == 0xffffff) ++first;
    ASSERT_LT(first, 160u) << "no shaded cell among the first 8 rows";
    // Offset of that cell's centre from the map's corner: for cell 23, row 1 and column 3 from 0,
    // it is 3 * 24 + 12 = 84 across and 1 * 4 + 2 = 6 down.
    const int firstDx = static_cast<int>(first % 20) * WIDTH + WIDTH / 2;
    const int firstDy = static_cast<int>(first / 20) * HEIGHT + HEIGHT / 2;
    int bestX = 0, bestY = 0, best = -1;
    // Tries the corners in the left 400 pixels, with room for 20 columns and 8 rows. The single
    // pixel of the shaded cell is tested first, which spares most places the 160 comparisons.
    for (int y0 = 0; y0 + 8 * HEIGHT < image->height; ++y0)
        for (int x0 = 0; x0 + 20 * WIDTH < std::min(image->width, 400 + 20 * WIDTH); ++x0) {
            if (!near(image->at(x0 + firstDx, y0 + firstDy), fillOf(cells[first].cls))) continue;
            const int m = matches(x0, y0, 8);
            // Neighbouring offsets can match equally well, since any pixel inside a cell will do;
            // the strict comparison keeps the first of them, from the top and then the left.
            if (m > best) best = m, bestX = x0, bestY = y0;
        }
    // Whole rows below the found corner: with y at 200, (1600 - 200) / 4 = 350. If no place
    // matched, the corner stays 0, 0, where the shaded cell's pixel has already failed, so the
    // count below fails too.
    const int visibleRows = std::min(819, (image->height - bestY) / HEIGHT);
    ASSERT_GE(visibleRows, 100) << "the heat map stands too low on the screen: y " << bestY;
    const int found = matches(bestX, bestY, visibleRows);
    EXPECT_EQ(visibleRows * 20, found) << "heat map at " << bestX << "," << bestY;
    // And its colours are there at all: every shade is among the cells in view.
    for (const char* shade : {"n2", "n1", "p1", "p2"}) {
        bool seen = false;
        for (int i = 0; i < visibleRows * 20 && !seen; ++i)
            seen = cells[static_cast<std::size_t>(i)].cls.starts_with(shade);
        EXPECT_TRUE(seen) << shade;
    }
    // Reached after failed EXPECT checks as well, but not after a failed ASSERT. An existing file
    // is replaced.
    if (const char* copy = std::getenv("PELTOVAR_SCREENSHOT"); copy != nullptr && *copy != '\0')
        fs::copy_file(shot, copy, fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace peltovar::testing
