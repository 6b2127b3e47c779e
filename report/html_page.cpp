// The HTML page: the job, the summary, the heat map, the histogram and the results table.
#include "report/html_page.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "analysis/comparison_distribution.h"
#include "analysis/frequency_table.h"
#include "analysis/row_figures.h"
#include "analysis/row_test.h"
#include "build_settings.h"
#include "job/job_settings.h"
#include "job/unit_plan.h"
#include "recordio/code_page_437.h"
#include "recordio/edit_output.h"
#include "recordio/record_io.h"
#include "report/csv_fields.h"

namespace peltovar {

namespace {

// The residual-based shading's steps: unshaded below the first, light from
// it, full from the second.
constexpr double LIGHT_SHADE = 2.0;
// The lower end of the full shade, so a residual of exactly 4 or -4 already gets it. It must stay
// above LIGHT_SHADE, or the light step would vanish.
constexpr double FULL_SHADE = 4.0;
// A p-value below this counts in the summary's q_bh line.
constexpr double Q_LEVEL = 0.05;
// Twenty bins over 0 to 1 make each .05 wide. The titles of the bars, the ticks and the sentence
// above the histogram have that width written out, so they must change along with this number.
constexpr int HISTOGRAM_BINS = 20;

// The heat map's geometry, in CSS pixels: the row numbers' margin on the
// left, the column numbers' band on top, a cell's width, and the height of
// the rows, as large as fits MAP_HEIGHT (at least one pixel, at most
// TALLEST_CELL).
constexpr int MAP_LEFT = 52;
// Added to every vertical position in the map, for the labels as well as for the groups of cells,
// so the two stay level with each other.
constexpr int MAP_TOP = 18;
// Taken for more than 10 columns, see cellWidth.
constexpr int NARROW_CELL = 24;
// Taken for up to 10 columns: ten of them give 52 + 400 + 2 = 454 pixels, while eleven narrow ones
// give 52 + 264 + 2 = 318.
constexpr int WIDE_CELL = 40;
// The height shared among the rows. It is a target and not a limit: from 4001 rows on, each row
// still takes one pixel and the map grows past it.
constexpr int MAP_HEIGHT = 4000;
// Keeps a small table from getting huge cells: 10 rows would otherwise be 400 pixels high each.
constexpr int TALLEST_CELL = 16;
// Row numbers stand at least this far apart.
constexpr int LABEL_SPACING = 13;
// Must be ascending, because the search in writeHeatMap takes the first step that is wide enough.
constexpr std::int32_t LABEL_STEPS[] = {1,   2,   5,    10,   20,   50,   100,
                                        200, 500, 1000, 2000, 5000, 10000};

// The width of landscape letter paper within the page's margins, in points,
// and the type sizes of the printed results table.
constexpr double PRINTED_WIDTH = 720.0;
// The floor for tables with many columns. Where it applies, the rows may be wider than the paper.
constexpr double SMALLEST_TYPE = 3.0;
// The ceiling for tables with few columns, which would otherwise be printed larger than the 9pt of
// the text around them.
constexpr double LARGEST_TYPE = 8.0;

// The histogram's bars and their tallest height.
constexpr int BAR_WIDTH = 24;
// The height of the tallest bar; the others are scaled to it by barHeight.
constexpr int BAR_AREA = 160;
// Leaves room on the left for the two numbers of the vertical scale, which end 4 pixels before the
// bars.
constexpr int HISTOGRAM_LEFT = 44;
// Space above the tallest bar. With BAR_AREA it puts the base line at y = 10 + 160 = 170.
constexpr int HISTOGRAM_TOP = 10;

// 10^0 to 10^308, each the product of the one before and 10 rounded: near
// enough for the 3 digits of a small p-value.
constexpr std::array<double, 309> makePowersOfTen() {
    // The 309 entries end at 10^308, the largest power of ten a double holds; one more product
    // would be infinite and could not be a constant.
    std::array<double, 309> powers{};
    powers[0] = 1.0;
    for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 10.0;
    return powers;
}
// Worked out while the program is built. The index is the exponent itself, so entry 5 is 100000.
constexpr std::array<double, 309> POWERS_OF_TEN_DOUBLE = makePowersOfTen();

// The one place where a line of the page is written.
void writeLine(RecordIo& io, std::string_view line) { io.writeRecord(HTML_UNIT, line); }

// Strips the blanks from both ends of a fixed field. The result is a view into the field and not a
// copy, so the field must outlive it. A field of blanks gives an empty view.
template <std::size_t N> std::string_view trimmed(const std::array<char, N>& field) {
    std::string_view text(field.data(), N);
    const std::size_t last = text.find_last_not_of(' ');
    if (last == std::string_view::npos) return {};
    text = text.substr(0, last + 1);
    const std::size_t first = text.find_first_not_of(' ');
    // Cannot fail to find a character here: a field of blanks has already returned.
    return text.substr(first);
}

// One line of the page, built in place: the usual pieces are copied
// without a call, each after one test that it fits, the line growing when
// it does not.
class Line {
public:
    // The storage begins with indeterminate bytes, which is allowed because view() shows only the
    // first size_ of them.
    Line() : text_(std::make_unique_for_overwrite<char[]>(INITIAL_ROOM)), capacity_(INITIAL_ROOM) {}

    // Room for `bytes` more.
    void room(std::size_t bytes) {
        // size_ never exceeds capacity_, so this difference cannot wrap round; adding bytes to
        // size_ instead could overflow for a huge request.
        if (capacity_ - size_ < bytes) [[unlikely]]
            grow(bytes);
    }
    // Chosen for string literals, whose length is known to the compiler; the closing zero byte is
    // not copied. A char array that is not a literal would also land here and be copied to its
    // full N - 1 bytes, whatever it holds, so pass such an array as a string_view.
    template <std::size_t N> void put(const char (&literal)[N]) {
        room(N);
        std::memcpy(text_.get() + size_, literal, N - 1);
        size_ += N - 1;
    }
    // The text must not be a view of this same line: room() may move the storage and leave the
    // view pointing at freed bytes.
    void put(std::string_view text) {
        room(text.size());
        std::memcpy(text_.get() + size_, text.data(), text.size());
        size_ += text.size();
    }
    // For single characters. A small integer would be converted to char and come out as that
    // character, so numbers go through putInteger.
    void put(char c) {
        room(1);
        text_[size_++] = c;
    }
    // The digits are written backwards from the end of the buffer, and the sign goes in front of
    // them. 24 bytes hold the longest case, a sign and 19 digits.
    void putInteger(std::int64_t value) {
        char digits[24];
        char* end = digits + sizeof digits;
        // The magnitude is formed in unsigned arithmetic because the smallest int64 has no
        // positive counterpart, and negating it as a signed value would overflow.
        const std::uint64_t size =
            value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        char* start = editing::writeDigitsBefore(end, size);
        if (value < 0) *--start = '-';
        putBytes(start, static_cast<std::size_t>(end - start));
    }
    // A number as the listing prints it with d decimals (Fw.d): rounded half
    // up on its 16 digits, no zero before the point below 1, "NaN",
    // "Infinity"; asterisks when it needs more than FIXED_WIDTH characters.
    void putFixed(double value, int decimals) {
        // Room for one edited number. The end of the array is passed on, and the text is copied
        // into the line before the array goes out of scope.
        char scratch[FIELD_SCRATCH_SIZE];
        const EditedField field =
            editFixed(value, FIXED_WIDTH, decimals, 0, false, scratch + sizeof scratch);
        if (field.asterisks()) {
            room(FIXED_WIDTH);
            std::memset(text_.get() + size_, '*', FIXED_WIDTH);
            size_ += FIXED_WIDTH;
            return;
        }
        putBytes(field.text, static_cast<std::size_t>(field.length));
    }
    // A positive value below 1 with 3 significant digits as d.ddE-nn: its
    // digits from the value scaled by a power of ten (the third digit
    // rounded on the scaled value), so that the usual F field edits them.
    void putScientific(double value) {
        // Rounded down and not towards zero, so that the mantissa starts with its first
        // significant digit before the point: -4.9 has to give -5, as -4 would give .123.
        int exponent = static_cast<int>(std::floor(std::log10(value)));
        // 10^-exponent in two steps where it would overflow (subnormal values).
        double mantissa =
            exponent < -300
                ? value * 1e300 * POWERS_OF_TEN_DOUBLE[static_cast<std::size_t>(-exponent - 300)]
                : value * POWERS_OF_TEN_DOUBLE[static_cast<std::size_t>(-exponent)];
        if (mantissa >= 9.995) mantissa /= 10.0, ++exponent;
        if (mantissa < 1.0) mantissa *= 10.0, --exponent;
        putFixed(mantissa, 2);
        put("E-");
        const int digits = -exponent;
        // Pads the exponent to at least two digits, so 5 is shown as 05, while one of three digits
        // is left as it is.
        if (digits < 10) put('0');
        putInteger(digits);
    }

    // Valid until the line is cleared or next added to, as growing replaces the storage. Code that
    // needs a place in the line for longer keeps an offset, as writeRow does.
    std::string_view view() const { return std::string_view(text_.get(), size_); }
    std::size_t size() const { return size_; }
    // Keeps the storage, so a line that has grown once does not allocate again for texts of that
    // length.
    void clear() { size_ = 0; }

    static constexpr std::size_t FIXED_WIDTH = 40;

private:
    static constexpr std::size_t INITIAL_ROOM = 4096;
    // Obtained without being cleared: each byte is put before it is read.
    [[gnu::noinline]] void grow(std::size_t bytes) {
        // Doubling keeps the number of moves small for resultRows_, which gathers the whole table,
        // and adding the bytes makes one step enough for a long text: 100 bytes on a full line of
        // 4096 give 8292.
        const std::size_t capacity = 2 * capacity_ + bytes;
        std::unique_ptr<char[]> text = std::make_unique_for_overwrite<char[]>(capacity);
        std::memcpy(text.get(), text_.get(), size_);
        text_ = std::move(text);
        capacity_ = capacity;
    }
    // The common end of putInteger and putFixed, for bytes whose number is known only at run time.
    void putBytes(const char* bytes, std::size_t count) {
        room(count);
        std::memcpy(text_.get() + size_, bytes, count);
        size_ += count;
    }
    // Owns the bytes. It makes a Line movable but not copyable, which is why lines are passed by
    // reference.
    std::unique_ptr<char[]> text_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};

// A p-value with 3 significant digits: fixed down to .01 (.0123, .500,
// 1.00), below that as 1.23E-05; "n/a" for a row that has none.
void putPValue(Line& out, double p) {
    if (std::isnan(p)) {
        out.put("n/a");
        return;
    }
    // An exact simulated or underflowed zero has no logarithm, so it is shown as a plain 0.
    if (p <= 0.0) {
        out.put('0');
        return;
    }
    if (p >= 0.01) {
        // The number of decimals falls as the value grows, to keep 3 digits: 1 gives 1.00, .5
        // gives .500 and .0123 needs four decimals.
        out.putFixed(p, p >= 1.0 ? 2 : p >= 0.1 ? 3 : 4);
        return;
    }
    out.putScientific(p);
}

// The character HTML-escaped where it has to be.
void putEscaped(Line& out, char c) {
    switch (c) {
    case '&': out.put("&amp;"); break;
    case '<': out.put("&lt;"); break;
    case '>': out.put("&gt;"); break;
    case '"': out.put("&quot;"); break;
    case '\'': out.put("&#39;"); break;
    default: out.put(c);
    }
}

// The three bytes of U+FFFD in UTF-8, the encoding the page declares in its head.
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at text[at], or 0.
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) return 1;
    // The gaps between the ranges are deliberate: 80 to BF can only continue a sequence, C0 and C1
    // could only start an overlong one, and F5 and above would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07u;
    else
        return 0;
    // A sequence cut off by the end of the text is invalid. This comes before the loop, which
    // would otherwise read past the end.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    // The smallest code that needs each length, indexed by the length. It turns down overlong
    // forms such as E0 80 80, whose code 0 is below 0x800; the surrogates are turned down beside
    // it.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Goes from one sequence to the next. The test for 0 also ends the loop, as a length of 0 would
// never move it on. An empty text counts as valid.
bool validUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8Length(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// A text of the user's: as UTF-8 when all of it is valid UTF-8, else each
// byte from 128 up as the character of code page 437; escaped, and control
// characters (which a page may not hold) shown as U+FFFD.
void putUserText(Line& out, std::string_view text) {
    // An escaped character takes at most 6 bytes, a replaced one 3.
    out.room(6 * text.size());
    // Decided once for the whole text: a single invalid byte makes every byte from 128 up a code
    // page 437 character, so one text is never read in two encodings.
    const bool utf8 = validUtf8(text);
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x20 || c == 0x7F) {
            out.put(REPLACEMENT);
        } else if (c < 0x80) {
            putEscaped(out, text[at]);
        } else if (utf8) {
            const std::size_t length = utf8Length(text, at);
            // U+0080 to U+009F, the C1 controls.
            if (c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)
                out.put(REPLACEMENT);
            else
                out.put(text.substr(at, length));
            // One less than the length, because the loop adds the last one. The length is not 0
            // here, since the whole text has been found valid.
            at += length - 1;
        } else {
            char encoded[4];
            out.put(std::string_view(encoded, encodeCodePage437(c, encoded)));
        }
    }
}

// The class attribute of a cell: "x" without a residual, none below
// LIGHT_SHADE, n1 or p1 (below or above 0) below FULL_SHADE, n2 or p2 from
// it; and "o", the outline, for a residual the report flags.
std::string_view classAttribute(bool defined, const RowTestResult& result, std::size_t cell) {
    static constexpr std::string_view ATTRIBUTES[] = {"",
                                                      " class=\"o\"",
                                                      " class=\"n1\"",
                                                      " class=\"n1 o\"",
                                                      " class=\"p1\"",
                                                      " class=\"p1 o\"",
                                                      " class=\"n2\"",
                                                      " class=\"n2 o\"",
                                                      " class=\"p2\"",
                                                      " class=\"p2 o\"",
                                                      " class=\"x\""};
    // Has to come first: a NaN residual fails both comparisons of size and would be shaded as a
    // large positive one.
    if (!defined) return ATTRIBUTES[10];
    const double residual = result.residuals[cell];
    const double size = std::fabs(residual);
    // The steps are 0 for none, then 1 n1, 2 p1, 3 n2, 4 p2. A residual of 2.5 gives 1 + 1 = 2,
    // and one of -4.5 gives 3 + 0 = 3.
    const std::size_t shade =
        size < LIGHT_SHADE ? 0 : (size < FULL_SHADE ? 1u : 3u) + (residual < 0 ? 0u : 1u);
    // Every step has two entries, the second with the outline. A flagged residual of -3.2 has step
    // 1 and so index 2 * 1 + 1 = 3, which is n1 with o.
    return ATTRIBUTES[2 * shade + (result.residualFlags[cell] == RESIDUAL_FLAG ? 1 : 0)];
}

// Counts of rows, not of cells. A row is either tested or untested, so those two add up to the
// number of rows, and the other counts cover tested rows only and may overlap.
struct Summary {
    std::int32_t tested = 0;
    std::int32_t aboveCritical = 0;
    std::int32_t nearCritical = 0;
    std::int32_t withResidualFlag = 0;
    std::int32_t untested = 0;
    std::int32_t smallExpected = 0;
    std::int32_t belowQLevel = 0;
};

// Writes the page from top to bottom and goes through the rows twice. The first pass, summarise,
// only counts, because the summary stands above the map. The second, in writeHeatMap, writes the
// cells and at the same time gathers the lines of the results table, which writeResults puts out
// after the histogram. Both passes test each row anew into the one shared result, so that no
// results of all the rows have to be kept. Text is built in line_ and leaves it through flush().
class PageWriter {
public:
    PageWriter(RecordIo& io, const HtmlPageJob& job, RowTestResult& result)
        : io_(io), job_(job), table_(*job.table), result_(result), columns_(job.table->columnCount),
          rows_(job.table->rowCount) {}

    // The order is fixed by more than the layout: the histogram needs the number of tested rows
    // from the summary, and writeResults finds its rows only after writeHeatMap has run.
    void write() {
        const Summary summary = summarise();
        writeHead();
        writeJob();
        writeSummary(summary);
        writeHeatMap();
        writeHistogram(summary.tested);
        writeResults();
        emit("</body>");
        emit("</html>");
    }

private:
    // Bypasses line_, so a line still being built there must be flushed first, or the two would
    // come out in the wrong order.
    void emit(std::string_view text) { writeLine(io_, text); }
    // Ends the record and empties the line, ready for the next one.
    void flush() {
        writeLine(io_, line_.view());
        line_.clear();
    }

    // Overwrites result_ with the figures of this row, numbered from 1. Whatever is needed of the
    // row before must have been used by then.
    void test(std::int32_t row) {
        testRow(table_, *job_.distribution, job_.critical05, row, result_);
    }
    // Speaks of the row last given to test(). Column numbers start at 1, so 0 can stand for no
    // undefined column.
    bool defined() const { return firstUndefinedColumn(result_) == 0; }

    // Leaves result_ holding the last row, which does no harm because the second pass tests every
    // row again.
    Summary summarise() {
        Summary summary;
        for (std::int32_t row = 1; row <= rows_; ++row) {
            test(row);
            if (!defined()) {
                // An untested row counts here and nowhere else; its flags and expected frequencies
                // are not looked at.
                ++summary.untested;
                continue;
            }
            ++summary.tested;
            // A comparison adds 0 or 1. The row has a single chi-square flag, so it adds to at
            // most one of these two counts.
            summary.aboveCritical += result_.chiSquareFlag == ABOVE_CRITICAL_FLAG;
            summary.nearCritical += result_.chiSquareFlag == NEAR_CRITICAL_FLAG;
            for (std::int32_t j = 0; j < columns_; ++j) {
                if (result_.residualFlags[j] == RESIDUAL_FLAG) {
                    ++summary.withResidualFlag;
                    // One flagged residual is enough: a row with three of them still counts once.
                    break;
                }
            }
            summary.smallExpected += expectedBelowFive(result_) > 0;
            // The array is indexed from 0 while rows count from 1. A q that is NaN compares false
            // and is not counted.
            summary.belowQLevel += job_.qBh[row - 1] < Q_LEVEL;
        }
        return summary;
    }

    void writeHead() {
        emit("<!DOCTYPE html>");
        emit("<html lang=\"en\">");
        emit("<head>");
        emit("<meta charset=\"utf-8\">");
        emit("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
        line_.clear();
        // A job without a title is named as such, as no element may be empty.
        const std::string_view title = trimmed(job_.settings->title);
        line_.put("<title>PELTOVAR");
        if (!title.empty()) line_.put(": ");
        putUserText(line_, title);
        line_.put("</title>");
        flush();
        emit("<style>");
        emit("body{font-family:sans-serif;margin:1.5em;color:#111;background:#fff;"
             "-webkit-print-color-adjust:exact;print-color-adjust:exact}");
        emit("h1{font-size:1.5em}h2{font-size:1.2em;margin-top:1.5em}");
        emit("table{border-collapse:collapse}th,td{border:1px solid #bbb;padding:.1em .4em}");
        emit("td{text-align:right}th{background:#eee;font-weight:600}");
        emit(".facts th,.facts td{text-align:left}.wide{overflow-x:auto}svg{display:block}");
        emit("svg text{font-size:11px;fill:#333}.ends{text-anchor:end}.mid{text-anchor:middle}");
        line_.clear();
        // The size of the cells stands here once and not in every rect, which keeps the map short.
        // It has to agree with the distances used in writeHeatMap, so both take it from cellWidth
        // and cellHeight.
        line_.put("#heatmap rect{width:");
        line_.putInteger(cellWidth());
        line_.put("px;height:");
        line_.putInteger(cellHeight());
        line_.put("px;fill:#fff}#heatmap .o{stroke:#000;stroke-width:");
        // An outline lies half inside its cell on each edge. In a cell 1 pixel high, 1.5 would
        // cover it entirely with .75 from above and .75 from below, so low cells get a thin one.
        line_.put(cellHeight() >= 8 ? "1.5" : ".6");
        line_.put("px}");
        flush();
        // The id is repeated in front of each class so that these rules outrank the white fill of
        // the rule for all rects above.
        emit("#heatmap .n2{fill:#b2182b}#heatmap .n1{fill:#f4a582}#heatmap .p1{fill:#92c5de}"
             "#heatmap .p2{fill:#2166ac}#heatmap .x{fill:#bdbdbd}");
        // The same classes again for table cells and legend swatches, which are coloured by their
        // background where SVG shapes use fill.
        emit(".n2{background:#b2182b;color:#fff}.n1{background:#f4a582}.p1{background:#92c5de}"
             ".p2{background:#2166ac;color:#fff}td.x{background:#ddd;color:#555}");
        // Drawn inwards and as an outline, not a border, so a flagged cell keeps the size of its
        // neighbours.
        emit("td.o{outline:2px solid #000;outline-offset:-2px;font-weight:700}");
        emit(".sw{display:inline-block;width:1.6em;height:1em;border:1px solid #777;"
             "vertical-align:middle;margin-right:.4em}.sw.o{border:2px solid #000}"
             ".sw.x{background:#bdbdbd}");
        emit(".legend{list-style:none;padding:0}.legend "
             "li{display:inline-block;margin-right:1.2em}");
        emit(".bar{fill:#6a6a6a}.flat{stroke:#b2182b;stroke-width:1.5;stroke-dasharray:6 3}"
             ".axis{stroke:#333}");
        emit("td.fa{background:#fdd0a2;font-weight:700}td.fn{background:#fee6ce;font-weight:700}");
        // On paper the results table has pages across (landscape) and a type
        // small enough for its width on A4 and letter paper alike.
        emit("@page{margin:12mm}@page results{size:landscape}");
        line_.clear();
        line_.put("@media print{body{margin:0;font-size:9pt}.wide{overflow:visible}"
                  "#results-page{page:results}#results{font-size:");
        // One decimal is enough, as the size has already been rounded down to a tenth.
        line_.putFixed(printedTableType(), 1);
        line_.put("pt}#results td,#results th{padding:0 .15em}tr{break-inside:avoid}"
                  "svg{max-width:100%;height:auto}h2{break-after:avoid}}");
        flush();
        emit("</style>");
        emit("</head>");
        emit("<body>");
        line_.clear();
        line_.put("<h1>");
        // The heading gets a text of its own when there is no title; putUserText then adds nothing
        // to it.
        if (title.empty()) line_.put("PELTOVAR: a job without a title");
        putUserText(line_, title);
        line_.put("</h1>");
        flush();
    }

    // A row of the job's facts, its value in `value_`.
    void factRow(std::string_view name) {
        line_.clear();
        line_.put("<tr><th>");
        line_.put(name);
        line_.put("</th><td>");
        line_.put(value_.view());
        line_.put("</td></tr>");
        flush();
        value_.clear();
    }

    void writeJob() {
        const JobSettings& settings = *job_.settings;
        const LocalDateTime& when = job_.runTime;
        emit("<h2>Job</h2>");
        emit("<table class=\"facts\" id=\"job\">");
        // The date as the listing's date line gives it, on a line of its own.
        emit("<tr><th>Run</th><td>");
        // Shows the last two digits with a leading zero, so 7 gives 07. The year needs all its
        // digits and goes through putInteger.
        const auto twoDigits = [&](int n) {
            line_.put(static_cast<char>('0' + n / 10 % 10));
            line_.put(static_cast<char>('0' + n % 10));
        };
        line_.clear();
        line_.put("Date: ");
        twoDigits(when.day);
        line_.put('-');
        twoDigits(when.month);
        line_.put('-');
        line_.putInteger(when.year);
        line_.put(" ; Time: ");
        twoDigits(when.hour);
        line_.put(':');
        twoDigits(when.minute);
        line_.put(':');
        twoDigits(when.second);
        flush();
        emit("</td></tr>");
        value_.put("PELTOVAR ");
        value_.put(std::string_view(settings::VERSION));
        factRow("Program");
        value_.putInteger(rows_);
        factRow("Rows");
        value_.putInteger(columns_);
        factRow("Columns");
        // Any source other than 1 counts as the keyboard, and the name of the input file is then
        // not shown.
        const bool keyboard = settings.dataSource != 1;
        if (keyboard) {
            value_.put("keyboard");
        } else {
            value_.put("file ");
            putUserText(value_, trimmed(settings.inputFileName));
        }
        factRow("Data source");
        if (keyboard || settings.freeFormat)
            value_.put("free");
        else
            putUserText(value_, trimmed(settings.dataFormat));
        factRow("Format");
        // One less than the columns, since the total of a row is fixed: five columns leave 4.
        value_.putInteger(columns_ - 1);
        factRow("Degrees of freedom");
        value_.putFixed(job_.critical05, 2);
        factRow("Critical value, alpha .05");
        value_.putFixed(job_.critical01, 2);
        factRow("Critical value, alpha .01");
        // A null pointer means that there are no simulated values. The same test decides on the
        // extra column in the heading, in each row and in the printed type size, so these must
        // stay in step.
        if (job_.pSimulated != nullptr) {
            value_.put("with --simulate");
            factRow("Monte Carlo p-values");
        }
        emit("</table>");

        emit("<h3>Distribution</h3>");
        emit("<div class=\"wide\"><table id=\"distribution\">");
        line_.clear();
        line_.put("<tr><th>Category</th>");
        for (std::int32_t j = 1; j <= columns_; ++j) {
            line_.put("<th>");
            line_.putInteger(j);
            line_.put("</th>");
        }
        line_.put("</tr>");
        flush();
        line_.clear();
        line_.put(settings.distributionKind == 0
                      ? std::string_view("<tr><th>Given (frequencies)</th>")
                      : std::string_view("<tr><th>Given (probabilities)</th>"));
        // A string because appendCsvDouble adds to one. It is cleared for each column and so
        // reuses its storage. The given values are shown in full this way, the proportions below
        // with three decimals.
        std::string number;
        for (std::int32_t j = 0; j < columns_; ++j) {
            line_.put("<td>");
            number.clear();
            appendCsvDouble(number, job_.givenDistribution[j]);
            line_.put(number);
            line_.put("</td>");
        }
        line_.put("</tr>");
        flush();
        line_.clear();
        line_.put("<tr><th>Proportions</th>");
        for (std::int32_t j = 0; j < columns_; ++j) {
            line_.put("<td>");
            line_.putFixed(job_.distribution->probabilities[j], 3);
            line_.put("</td>");
        }
        line_.put("</tr>");
        flush();
        emit("</table></div>");
    }

    // The id lets a script or a test find the count without reading the wording. Id and name are
    // put as they are, so both must be free of characters that need escaping.
    void summaryRow(std::string_view id, std::string_view name, std::int32_t count) {
        line_.clear();
        line_.put("<tr><th>");
        line_.put(name);
        line_.put("</th><td id=\"");
        line_.put(id);
        line_.put("\">");
        line_.putInteger(count);
        line_.put("</td></tr>");
        flush();
    }

    void writeSummary(const Summary& summary) {
        emit("<h2>Summary</h2>");
        emit("<table class=\"facts\" id=\"summary\">");
        summaryRow("rows-tested", "Rows tested", summary.tested);
        summaryRow("rows-above", "Rows flagged ! (chi-square at or above the .05 critical value)",
                   summary.aboveCritical);
        summaryRow("rows-near", "Rows flagged * (chi-square just at the .05 critical value)",
                   summary.nearCritical);
        summaryRow("rows-residual", "Rows with a residual flagged # (|r| 3 or more)",
                   summary.withResidualFlag);
        summaryRow("rows-untested", "Rows that cannot be tested", summary.untested);
        summaryRow("rows-small", "Rows with an expected frequency below 5", summary.smallExpected);
        summaryRow("rows-q", "Rows with q_bh below .05", summary.belowQLevel);
        emit("</table>");
    }

    // The type size (pt) that fits the results table's rows across PRINTED_WIDTH:
    // a character about .55 em wide, a cell's padding and border .3 em.
    double printedTableType() const {
        const int cells = 5 + (job_.pSimulated != nullptr ? 1 : 0) + 3 * columns_;
        const int characters = 29 + (job_.pSimulated != nullptr ? 8 : 0) + 17 * columns_;
        const double ems = 0.55 * characters + 0.3 * cells;
        // Rounded down to a tenth, since rounding up could make the row wider than the paper.
        const double size = std::floor(PRINTED_WIDTH / ems * 10.0) / 10.0;
        return size < SMALLEST_TYPE ? SMALLEST_TYPE : size > LARGEST_TYPE ? LARGEST_TYPE : size;
    }

    int cellWidth() const { return columns_ > 10 ? NARROW_CELL : WIDE_CELL; }
    int cellHeight() const {
        // Whole pixels only, so neighbouring rows meet without blurred edges: 300 rows give 13,
        // 100 rows give 40 and are cut to 16, and 5000 rows give 0 and are raised to 1. The test
        // for no rows avoids a division by zero.
        const std::int32_t height = rows_ > 0 ? MAP_HEIGHT / rows_ : TALLEST_CELL;
        return height < 1 ? 1 : height > TALLEST_CELL ? TALLEST_CELL : static_cast<int>(height);
    }

    void writeLegend() {
        // The swatches take the class names of the cells, so a change of a colour in the style
        // sheet reaches the legend too. Its limits are written out and must follow LIGHT_SHADE and
        // FULL_SHADE.
        emit("<ul class=\"legend\">");
        emit("<li><span class=\"sw n2\">&#160;</span>r below -4</li>");
        emit("<li><span class=\"sw n1\">&#160;</span>-4 to -2</li>");
        emit("<li><span class=\"sw\">&#160;</span>-2 to 2 (not shaded)</li>");
        emit("<li><span class=\"sw p1\">&#160;</span>2 to 4</li>");
        emit("<li><span class=\"sw p2\">&#160;</span>4 and above</li>");
        emit("<li><span class=\"sw o\">&#160;</span>outlined: |r| 3 or more (#)</li>");
        emit("<li><span class=\"sw x\">&#160;</span>grey: no residual "
             "(the row cannot be tested)</li>");
        emit("</ul>");
    }

    void writeHeatMap() {
        const int width = cellWidth();
        const int height = cellHeight();
        // The 2 pixels at the end leave room for the outer half of the outline of a cell in the
        // last column or row. Five columns give 52 + 200 + 2 = 254.
        const int mapWidth = MAP_LEFT + columns_ * width + 2;
        const int mapHeight = MAP_TOP + rows_ * height + 2;
        emit("<h2>Standardised residuals</h2>");
        emit("<p>One cell per row and category: red where fewer were observed than expected, "
             "blue where more; shaded from |r| 2, fully from |r| 4.</p>");
        writeLegend();
        line_.clear();
        line_.put("<div class=\"wide\"><svg id=\"heatmap\" role=\"img\" aria-label=\"Heat map of "
                  "the standardised residuals\" width=\"");
        line_.putInteger(mapWidth);
        line_.put("\" height=\"");
        line_.putInteger(mapHeight);
        line_.put("\" viewBox=\"0 0 ");
        line_.putInteger(mapWidth);
        line_.put(' ');
        line_.putInteger(mapHeight);
        line_.put("\">");
        flush();
        // The column numbers on top, the row numbers at a step that keeps them apart.
        line_.clear();
        line_.put("<g class=\"mid\">");
        for (std::int32_t j = 1; j <= columns_; ++j) {
            line_.put("<text x=\"");
            // The middle of the column, as the class mid centres the text there: the first of the
            // wide columns has its number at 52 + 20 = 72.
            line_.putInteger(MAP_LEFT + (j - 1) * width + width / 2);
            line_.put("\" y=\"12\">");
            line_.putInteger(j);
            line_.put("</text>");
        }
        line_.put("</g>");
        flush();
        // Finds the smallest step whose labels are far enough apart: at 4 pixels a row, steps 1
        // and 2 give 4 and 8, and step 5 gives 20, which is at least 13. At 16 pixels a row the
        // step stays 1.
        std::int32_t step = LABEL_STEPS[0];
        for (const std::int32_t candidate : LABEL_STEPS) {
            step = candidate;
            if (static_cast<std::int64_t>(candidate) * height >= LABEL_SPACING) break;
        }
        line_.clear();
        line_.put("<g class=\"ends\">");
        for (std::int32_t row = 1; row <= rows_; ++row) {
            if (row != 1 && row % step != 0) continue;
            line_.put("<text x=\"");
            line_.putInteger(MAP_LEFT - 4);
            line_.put("\" y=\"");
            // The middle of the row and 4 pixels more, because y is the base line of the text and
            // not its centre. Row 1 at height 16 gives 18 + 8 + 4 = 30.
            line_.putInteger(MAP_TOP + (row - 1) * height + height / 2 + 4);
            line_.put("\">");
            line_.putInteger(row);
            line_.put("</text>");
            // Splits the labels of a long table over several records. The test follows a complete
            // text element, so a record never ends inside a tag.
            if (line_.size() > 900) flush(), line_.clear();
            line_.put("");
        }
        line_.put("</g>");
        flush();
        // The second pass over the rows. It also fills resultRows_, so it cannot be left out or
        // moved behind writeResults.
        for (std::int32_t row = 1; row <= rows_; ++row) writeRow(row, width, height);
        emit("</svg></div>");
    }

    void writeHistogram(std::int32_t tested) {
        std::int32_t bins[HISTOGRAM_BINS] = {};
        for (std::int32_t row = 0; row < rows_; ++row) {
            const double p = job_.pValues[row];
            // Rows without a p-value are left out, and the conversion of NaN to an integer below
            // would be undefined.
            if (std::isnan(p)) continue;
            // A bin holds its lower limit but not its upper one: .37 * 20 = 7.4 falls in bin 7,
            // from .35 to .40. Only p = 1 would give 20, and it is put into the last bin.
            int bin = static_cast<int>(p * HISTOGRAM_BINS);
            bin = bin < 0 ? 0 : bin >= HISTOGRAM_BINS ? HISTOGRAM_BINS - 1 : bin;
            ++bins[bin];
        }
        // The mean number of rows in a bin: 300 tested rows give 15.
        const double flat = static_cast<double>(tested) / HISTOGRAM_BINS;
        double top = flat;
        for (const std::int32_t count : bins)
            if (count > top) top = count;
        // Without any tested row the top would be 0 and every height 0 / 0.
        if (top <= 0.0) top = 1.0;
        // Scales a count so that the largest one fills BAR_AREA. With a top of 30, a count of 15
        // gives 80 pixels. The level of the dashed line goes through the same function and so fits
        // the bars.
        const auto barHeight = [&](double count) {
            return static_cast<int>(std::lround(count / top * BAR_AREA));
        };
        const int base = HISTOGRAM_TOP + BAR_AREA;
        const int right = HISTOGRAM_LEFT + HISTOGRAM_BINS * BAR_WIDTH;
        emit("<h2>p-values</h2>");
        line_.clear();
        line_.put("<p>The rows' p-values in 20 bins of .05; the dashed line is the level a flat "
                  "distribution (chance alone) would give: ");
        line_.putFixed(flat, 2);
        line_.put(" rows a bin.</p>");
        flush();
        line_.clear();
        line_.put("<svg id=\"histogram\" role=\"img\" aria-label=\"Histogram of the p-values\" "
                  "width=\"");
        line_.putInteger(right + 16);
        line_.put("\" height=\"");
        line_.putInteger(base + 30);
        line_.put("\">");
        flush();
        for (int bin = 0; bin < HISTOGRAM_BINS; ++bin) {
            const int height = barHeight(bins[bin]);
            line_.clear();
            line_.put("<rect class=\"bar\" x=\"");
            // One pixel in from the left and two less in width leave a gap of 2 pixels between
            // neighbouring bars.
            line_.putInteger(HISTOGRAM_LEFT + bin * BAR_WIDTH + 1);
            line_.put("\" y=\"");
            // y counts downwards in SVG, so a bar begins its height above the base: 170 - 80 = 90.
            line_.putInteger(base - height);
            line_.put("\" width=\"");
            line_.putInteger(BAR_WIDTH - 2);
            line_.put("\" height=\"");
            line_.putInteger(height);
            line_.put("\"><title>");
            line_.putFixed(bin * 0.05, 2);
            line_.put(" to ");
            line_.putFixed((bin + 1) * 0.05, 2);
            line_.put(", rows: ");
            line_.putInteger(bins[bin]);
            line_.put("</title></rect>");
            flush();
        }
        const int flatY = base - barHeight(flat);
        line_.clear();
        line_.put("<line class=\"flat\" x1=\"");
        line_.putInteger(HISTOGRAM_LEFT);
        line_.put("\" x2=\"");
        line_.putInteger(right);
        line_.put("\" y1=\"");
        line_.putInteger(flatY);
        line_.put("\" y2=\"");
        line_.putInteger(flatY);
        line_.put("\"/>");
        flush();
        line_.clear();
        line_.put("<line class=\"axis\" x1=\"");
        line_.putInteger(HISTOGRAM_LEFT);
        line_.put("\" x2=\"");
        line_.putInteger(right);
        line_.put("\" y1=\"");
        line_.putInteger(base);
        line_.put("\" y2=\"");
        line_.putInteger(base);
        line_.put("\"/>");
        flush();
        line_.clear();
        line_.put("<g class=\"mid\">");
        for (int tick = 0; tick <= 4; ++tick) {
            line_.put("<text x=\"");
            // A tick stands at every fifth bin, where 5 * .05 = .25, so the ticks are 120 pixels
            // apart and the last lies at the right end of the axis.
            line_.putInteger(HISTOGRAM_LEFT + tick * 5 * BAR_WIDTH);
            line_.put("\" y=\"");
            line_.putInteger(base + 16);
            line_.put("\">");
            line_.put(std::array<std::string_view, 5>{"0", ".25", ".5", ".75",
                                                      "1"}[static_cast<std::size_t>(tick)]);
            line_.put("</text>");
        }
        line_.put("</g><g class=\"ends\"><text x=\"");
        line_.putInteger(HISTOGRAM_LEFT - 4);
        line_.put("\" y=\"");
        line_.putInteger(HISTOGRAM_TOP + 8);
        line_.put("\">");
        // The number beside the top of the tallest bar, the scale of all the others.
        line_.putInteger(static_cast<std::int64_t>(std::ceil(top)));
        line_.put("</text><text x=\"");
        line_.putInteger(HISTOGRAM_LEFT - 4);
        line_.put("\" y=\"");
        line_.putInteger(base);
        line_.put("\">0</text></g>");
        flush();
        emit("</svg>");
    }

    void writeResults() {
        emit("<div id=\"results-page\">");
        emit("<h2>Results</h2>");
        emit("<p>Flags: ! chi-square at or above the .05 critical value, * within .005 of it, "
             "# a residual of 3 or more in absolute value; residual cells shaded as in the "
             "heat map.</p>");
        emit("<div class=\"wide\"><table id=\"results\">");
        line_.clear();
        line_.put("<thead><tr><th>Row</th><th>Chi-square</th><th>Flag</th><th>p-value</th>"
                  "<th>q_bh</th>");
        if (job_.pSimulated != nullptr) line_.put("<th>p_simulated</th>");
        for (std::int32_t j = 1; j <= columns_; ++j) {
            // The three headings of a category must keep the order in which writeRow puts its
            // cells: observed, expected, residual.
            for (const std::string_view name : {"<th>Obs ", "<th>Exp ", "<th>Res "}) {
                line_.put(name);
                line_.putInteger(j);
                line_.put("</th>");
            }
        }
        line_.put("</tr></thead>");
        flush();
        emit("<tbody>");
        const std::string_view rows = resultRows_.view();
        // Gives each gathered line to the page as a record of its own. Every line has to end in a
        // line feed: without one, find would return npos, and npos + 1 is 0, which would start the
        // loop again from the top.
        for (std::size_t at = 0; at < rows.size();) {
            const std::size_t end = rows.find('\n', at);
            emit(rows.substr(at, end - at));
            at = end + 1;
        }
        emit("</tbody></table></div>");
        emit("</div>");
    }

    // The row's cells in the heat map, written at once, and its line of the
    // results table, kept in resultRows_ until the table follows the
    // histogram: each figure is edited once, for the cell's title, and copied
    // to the table.
    void writeRow(std::int32_t row, int width, int height) {
        // Tested again, as result_ still holds another row. Everything below reads the figures of
        // this row from it.
        test(row);
        const bool rowDefined = defined();
        const auto at = static_cast<std::size_t>(row - 1);
        Line& result = resultRows_;
        result.put("<tr><td>");
        result.putInteger(row);
        result.put("</td><td>");
        result.putFixed(result_.chiSquare, 2);
        result.put("</td>");
        switch (result_.chiSquareFlag) {
        case ABOVE_CRITICAL_FLAG: result.put("<td class=\"fa\">!</td>"); break;
        case NEAR_CRITICAL_FLAG: result.put("<td class=\"fn\">*</td>"); break;
        default: result.put("<td></td>");
        }
        result.put("<td>");
        putPValue(result, job_.pValues[at]);
        result.put("</td><td>");
        putPValue(result, job_.qBh[at]);
        result.put("</td>");
        if (job_.pSimulated != nullptr) {
            result.put("<td>");
            putPValue(result, job_.pSimulated[at]);
            result.put("</td>");
        }

        line_.clear();
        line_.put("<g transform=\"translate(0 ");
        // The group is moved down to its row, so the cells in it need only an x and no y.
        line_.putInteger(MAP_TOP + (row - 1) * height);
        line_.put(")\">");
        for (std::int32_t j = 1; j <= columns_; ++j) {
            const auto cell = static_cast<std::size_t>(j - 1);
            // Worked out once for both places, so the cell in the map and the cell in the table
            // cannot differ in shade.
            const std::string_view shade = classAttribute(rowDefined, result_, cell);
            line_.put("<rect x=\"");
            line_.putInteger(MAP_LEFT + (j - 1) * width);
            line_.put('"');
            line_.put(shade);
            line_.put("><title>row ");
            line_.putInteger(row);
            line_.put(", cat ");
            line_.putInteger(j);
            line_.put(": obs ");
            // Marks where the figure begins, as an offset and not a pointer, because adding to the
            // line may move its storage. The text from there to the end is what goes into the
            // table.
            std::size_t figure = line_.size();
            line_.putInteger(table_.at(row, j));
            result.put("<td>");
            result.put(line_.view().substr(figure));
            line_.put(", exp ");
            figure = line_.size();
            line_.putFixed(result_.expected[cell], 2);
            result.put("</td><td>");
            result.put(line_.view().substr(figure));
            result.put("</td><td");
            result.put(shade);
            result.put('>');
            line_.put(", res ");
            // In a row that cannot be tested the title says none, while the table shows the value
            // as putFixed prints it, so the two texts are made separately.
            if (rowDefined) {
                figure = line_.size();
                line_.putFixed(result_.residuals[cell], 2);
                result.put(line_.view().substr(figure));
            } else {
                line_.put("none");
                result.putFixed(result_.residuals[cell], 2);
            }
            // The sign stands in the table only; the map shows the same flag by its outline.
            if (result_.residualFlags[cell] == RESIDUAL_FLAG) result.put('#');
            result.put("</td>");
            line_.put("</title></rect>");
        }
        line_.put("</g>");
        flush();
        // The line feed is the separator that writeResults looks for. It can serve as such because
        // a row holds only numbers, flags and markup, none of which contains one.
        result.put("</tr>\n");
    }

    RecordIo& io_;
    // The job is referred to and not copied, so it and all it points to must outlive the writer.
    const HtmlPageJob& job_;
    const FrequencyTable& table_;
    // Room lent by the caller and reused for every row; its content is always that of the row
    // tested last.
    RowTestResult& result_;
    const std::int32_t columns_;
    const std::int32_t rows_;
    // The record under construction, one at a time.
    Line line_;
    // The value of the next fact, kept apart from line_ because factRow puts the name in front of
    // it.
    Line value_;
    // The lines of the results table's body, each ended by a line feed.
    Line resultRows_;
};

}  // namespace

// The table, the distribution and the settings of the job must be there, and the p-values and
// q-values must have an entry for each row; only pSimulated may be null. What the caller had in
// result is overwritten. The writer lives for this one call, so the gathered lines of the table
// are freed on return.
void writeHtmlPage(RecordIo& io, const HtmlPageJob& job, RowTestResult& result) {
    PageWriter(io, job, result).write();
}

}  // namespace peltovar
