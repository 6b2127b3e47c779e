// The program's built-in formats, compiled when the program is built.
//
// The texts are in the format notation; box-drawing characters are code page
// 437 bytes (\xCD is the double rule, \xC4 the single rule, \xB3 the vertical
// bar, \xC2 \xC5 \xC1 the tee, cross and upturned tee). Subtle: a hex escape
// swallows every hex digit after it, so a box character that is followed by a
// digit or by a letter from A to F must end its string piece.
#include "report/formats.h"

#include <array>

#include "recordio/constant_format.h"
#include "recordio/invariant.h"

namespace peltovar {

namespace {

// One entry of SOURCES: the identity that fixes its place, the name given in checks and messages,
// and the text to compile. The texts go through textsOf, compileConstantFormats and
// constantFormats into PROGRAMS while the program is being built, so that at run time a format is
// only looked up by its index.
struct FormatSource {
    // Serves the check of the order alone. The lookups go by position and do not read it, which is
    // why sourcesInOrder has to hold before an index can stand for an identity.
    BuiltInFormat id;
    // Read by builtInFormatName only; it has no part in the compilation.
    std::string_view name;
    // The whole format with its outer parentheses. The string pieces of an entry are joined by the
    // compiler with nothing between them, so a new record comes only from a slash inside the text,
    // not from a new source line.
    std::string_view text;
};

// The position of an entry is its key: entry i must be the enumerator with value i. A new format
// therefore needs its enumerator and its entry at the same place in both lists. A doubled
// backslash in a text is one backslash in the format, the one that leaves the console line open
// after a prompt.
constexpr FormatSource SOURCES[] = {
    {BuiltInFormat::BANNER, "banner",
     "(31X,'\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB'/"
     "31X,'\xBA PELTOVAR \xBA'/"
     "31X,'\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC'//"
     "' Version 2.0 (1-11-97)',27X,A/"
     "41X,A/"
     "41X,A//"
     "' A program to compare the rows of a contingency table with',' a given'/"
     "' probability distribution via a chi-square test.'/"
     "' The standardised residuals will be printed and compared',' with the standard'/"
     "' normal distribution.'/)"},
    {BuiltInFormat::DATE_TIME_LINE, "date and time line",
     "(TR22,' Date: ',I2.2,'-',I2.2,'-',I4.4,' ; Time: ',I2.2,':',I2.2,':',I2.2)"},
    {BuiltInFormat::DOUBLE_RULE, "double rule", "(/' ',78('\xCD')//)"},
    {BuiltInFormat::JOB_SUMMARY, "job summary",
     "(/' ',A/"
     "' ',78('\xC4')/"
     "' Input table will be read from file           ',A/"
     "' Output listing will be written to file       ',A/"
     "' Number of rows                               = ',I3/"
     "' Number of columns                            = ',I3/"
     "' Comparison distribution'/"
     "'     (Frequencies = 0; probabilities = 1)     = ',I3/"
     "' Data input format'/"
     "'    ',A/)"},
    {BuiltInFormat::ECHO_FILE_NOTE, "note on the echo file",
     "(' Note: Input may be reused after copying PELTECHO.FIL into'/"
     "'       a file with a different name, say DATANAME.SET'/"
     "'       Usage: PELTOVAR <DATANAME.SET'/)"},
    // The rule under the title is a group of its own; the group of values,
    // the last one opened, stays the reversion point.
    {BuiltInFormat::DISTRIBUTION, "comparison distribution",
     "(/' The comparison probability distribution is:'/44('\xC4')/(' ',10F6.3))"},
    {BuiltInFormat::PROBABILITY_SUM, "sum of the probabilities",
     "(/' The sum of the probabilities is ',F6.3)"},
    {BuiltInFormat::CRITICAL_VALUES, "critical values",
     "(//' The critical Chi-square values for this problem are:'/"
     "' X2 = ',F8.2,' for Alpha = .05, and'/"
     "' X2 = ',F8.2,' for Alpha = .01',' with ',I3,' degrees-of-freedom'//"
     "' Please note that the critical values are only available to the',' program in 2'/"
     "' decimals. Significances of observed chi-squares very close to',' the critical'/"
     "' ones might be in error. Please check.'//)"},

    {BuiltInFormat::COMPACT_HEADING, "compact results heading",
     "(//27X,'RESULTS'/"
     "' ',4('\xC4'),'\xC2\xC2',14('\xC4'),'\xC2\xC2',27('\xC4'),'\xC2\xC2',32('\xC4')/"
     "' Row \xB3\xB3  Chi-Square  \xB3\xB3        Frequencies        \xB3\xB3 Standa','rdised Residuals'/"
     "'     \xB3\xB3              \xB3\xB3    1    2    3    4    5  \xB3\xB3   1   ','   2      3      4      5'/"
     "' ',4('\xC4'),'\xC5\xC5',14('\xC4'),'\xC5\xC5',27('\xC4'),'\xC5\xC5',32('\xC4'))"},
    {BuiltInFormat::COMPACT_ROW_2, "compact row, 2 columns",
     "(' ',I3,' \xB3\xB3X2 = ',F8.2,A,'\xB3\xB3',2I5,TR15,'  \xB3\xB3',2(F6.2,A))"},
    {BuiltInFormat::COMPACT_ROW_3, "compact row, 3 columns",
     "(' ',I3,' \xB3\xB3X2 = ',F8.2,A,'\xB3\xB3',3I5,TR10,'  \xB3\xB3',3(F6.2,A))"},
    {BuiltInFormat::COMPACT_ROW_4, "compact row, 4 columns",
     "(' ',I3,' \xB3\xB3X2 = ',F8.2,A,'\xB3\xB3',4I5,TR5,'  \xB3\xB3',4(F6.2,A))"},
    {BuiltInFormat::COMPACT_ROW_5, "compact row, 5 columns",
     "(' ',I3,' \xB3\xB3X2 = ',F8.2,A,'\xB3\xB3',5I5,'  \xB3\xB3',5(F6.2,A))"},
    {BuiltInFormat::COMPACT_CLOSING_RULE, "compact closing rule",
     "(' ',4('\xC4'),'\xC1\xC1',14('\xC4'),'\xC1\xC1',27('\xC4'),'\xC1\xC1',32('\xC4'))"},
    {BuiltInFormat::BLOCK_HEADING, "block results heading",
     "(//'  RESULTS: Frequencies; Standardised residuals; Chi-Square (X2)'/' ',84('\xCD'))"},
    // The slash before the reverted group and the one inside it give the
    // empty records between blocks of six values and after a full block.
    {BuiltInFormat::FREQUENCY_BLOCK, "frequency block",
     "(/' FREQ.  ',I3,' \xB3 ',' X2 = ',F8.2,A,' \xB3 ',6I7/(TR32,6I7/))"},
    {BuiltInFormat::RESIDUAL_BLOCK, "residual block",
     "(' ST.RES.',I3,' \xB3 ',TR15,' \xB3  ',6(F6.2,A)/(TR33,6(F6.2,A)/))"},
    {BuiltInFormat::BLOCK_CLOSING_RULE, "block closing rule", "(' ',83('\xC4'))"},
    {BuiltInFormat::LEGEND, "legend",
     "('Note: # indicates that the standardised residual is larger than',F5.2/"
     "'        in absolute value;'/"
     "'      ! indicates that the Chi-square value exceeds the',' .05 critical value;'/"
     "'      * indicates that the Chi-square value exceeds the',' .05 critical value,'/"
     "'        and is within .005 of the critical value.')"},
    {BuiltInFormat::RESULTS_FILE_NOTE, "note on the results file",
     "(//' The output has also been written in machine-readable form to',' file'/"
     "' PELTOVAR.RES in format:'//"
     "' Row Nr, X2, Frequencies (in real format), Standardised',' Residuals'/"
     "' (I3,F8.2,',I2,'F10.3)')"},
    {BuiltInFormat::CLOSING_RECORDS, "closing records", "(//29X,'SUCCESFUL END OF PROGRAM')"},

    {BuiltInFormat::RESULTS_RECORD, "results record", "(' ',I3,F8.2,100F10.3)"},

    {BuiltInFormat::DISTRIBUTION_FATAL, "fatal message on the probabilities",
     "(/' FATAL ERROR: End of Execution'/"
     "' The probabilities supplied do not form a proper probability',' distribution,'/"
     "' because they do not add to 1.00 within a tolerance of .05'/"
     "' The difference with 1.00 is ',F6.3)"},
    {BuiltInFormat::DISTRIBUTION_WARNING, "warning on the probabilities",
     "(/' WARNING:'/"
     "' The probabilities supplied do not form a proper probability',' distribution,'/"
     "' because they do not add to 1.00 within a tolerance of .01'/"
     "' However, the difference is small enough so that this might'/"
     "' be due to insufficient decimals of the input. Please check.'/"
     "' The difference with 1.00 is ',F6.3)"},
    {BuiltInFormat::ZERO_FREQUENCIES, "fatal message on frequencies adding up to zero",
     "(/' FATAL ERROR: End of Execution'/"
     "' The frequencies supplied add up to zero, so they do not form a'/"
     "' distribution')"},
    {BuiltInFormat::ROWS_WARNING, "warning on the rows",
     "(' WARNING:'/"
     "' You have specified 0 or less rows. The number of rows has been',' reset at 1'//)"},
    {BuiltInFormat::TOO_MANY_COLUMNS, "fatal message on too many columns",
     "(' FATAL ERROR: End of Execution'/"
     "' Your distribution has ',I3,' categories, but the program only',' cateres for ',I2/"
     "' If this is not an input error, please contact the author to',' adapt the program'/"
     "' Please send e-mail to: ',A//)"},
    {BuiltInFormat::TOO_FEW_COLUMNS, "fatal message on too few columns",
     "(' FATAL ERROR: End of Exceution'/"
     "' You have only specified a single category (column)'/"
     "' This must be input error'//)"},

    {BuiltInFormat::TITLE_PROMPT, "title prompt", "(' Enter title of job - ',\\)"},
    {BuiltInFormat::DATA_SOURCE_PROMPT, "data source prompt",
     "(' Data from screen (=0) or from file (=1)    - ',\\)"},
    {BuiltInFormat::INPUT_FILE_PROMPT, "input file prompt",
     "(' Enter name input file for frequencies      - ',\\)"},
    {BuiltInFormat::LISTING_FILE_PROMPT, "listing file prompt",
     "(' Enter name of output file                  - ',\\)"},
    {BuiltInFormat::SIZE_PROMPT, "rows and columns prompt",
     "(' Enter number of rows and columns           - ',\\)"},
    {BuiltInFormat::DISTRIBUTION_HEADING_PROMPT, "distribution heading",
     "(' Input comparison distribution:               ')"},
    {BuiltInFormat::DISTRIBUTION_KIND_PROMPT, "distribution kind prompt",
     "(' Frequencies (=0), probabilities (=1)       - ',\\)"},
    {BuiltInFormat::DATA_FORMAT_NOTE_PROMPT, "data format heading",
     "(' Data input format - invalid formats are taken to be FREE')"},
    {BuiltInFormat::DATA_FORMAT_PROMPT, "data format prompt",
     "(' Enter integer data format; blank is free   - ',\\)"},
    {BuiltInFormat::FREQUENCIES_PROMPT, "frequencies prompt",
     "(' Supply frequencies of comparison distribution',' (',I2,' numbers) in free format')"},
    {BuiltInFormat::PROBABILITIES_PROMPT, "probabilities prompt",
     "(' Supply probabilities of comparison distribution',' (',I3,' numbers)')"},
    {BuiltInFormat::ROWS_PROMPT, "rows prompt",
     "(/' Supply ',I3,' rows of ',I3,' frequencies each, in free',' format')"},
    {BuiltInFormat::ROW_PROMPT, "row prompt", "(A,I3,\\)"},
    {BuiltInFormat::TEXT_RECORD, "text record", "(A)"},
    {BuiltInFormat::TABLE_TOO_LARGE, "fatal message on a table too large",
     "(' FATAL ERROR: End of Execution'/"
     "' The table of',I11,' rows and',I3,' columns does not fit'/"
     "' the working storage of at most 16384 cells.'//)"},
};

// The array takes its length from its entries, so a forgotten entry makes it shorter than the
// enumeration instead of leaving a gap. Together with the check of the order below, this proves
// that each identity occurs exactly once.
static_assert(std::size(SOURCES) == BUILT_IN_FORMAT_COUNT, "one text per built-in format");

// Compares each entry's identity with its index. Two entries that are swapped, say at 3 and 4,
// already fail at i = 3, where the identity found is 4. The length is checked apart, as a table
// cut off at its end would still be in order.
constexpr bool sourcesInOrder() {
    for (std::size_t i = 0; i < std::size(SOURCES); ++i) {
        // The identity is widened to the type of the index before it is compared, since a scoped
        // enumeration does not compare with an integer.
        if (static_cast<std::size_t>(SOURCES[i].id) != i) return false;
    }
    return true;
}
// Without this a misplaced entry would still compile, and a caller would get the layout of another
// format, whose items need not match the values it passes.
static_assert(sourcesInOrder(), "the texts are listed in the order of BuiltInFormat");

// Draws the texts out of SOURCES in the same order, since the compilation takes an array of plain
// texts. The index of a text here stays the index of its program later.
constexpr std::array<std::string_view, BUILT_IN_FORMAT_COUNT> textsOf() {
    std::array<std::string_view, BUILT_IN_FORMAT_COUNT> texts;
    // The array starts with empty views and every one is replaced here, its size being the count
    // that the check above ties to SOURCES.
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = SOURCES[i].text;
    return texts;
}
// A constant of its own because it is used twice: once to add up the room and once as the input of
// the compilation.
constexpr std::array<std::string_view, BUILT_IN_FORMAT_COUNT> TEXTS = textsOf();

// Adds up the room that constantFormatRoom gives for each text. The sum is a template argument
// below, so it has to be known while the program is built, and the function must stay constexpr.
constexpr std::size_t roomForTexts() {
    std::size_t room = 0;
    // One sum serves all the texts because they are compiled into one shared store, not into a
    // store for each.
    for (const std::string_view text : TEXTS) room += constantFormatRoom(text);
    return room;
}

// Each text compiled once, into room to spare; a text that does not compile
// cleanly stops the build here.
constexpr auto COMPILED = compileConstantFormats<roomForTexts()>(TEXTS);
// Checked before COMPILED is used any further: programs that did not fit their room could not be
// copied into FORMATS as a whole.
static_assert(COMPILED.fits, "the built-in formats fit the room made for them");
// The index of the first text with an error mark, where the count itself, one past the last index,
// stands for none. When this fails, the value of firstUnclean is the index in SOURCES of the text
// to look at.
static_assert(COMPILED.firstUnclean == BUILT_IN_FORMAT_COUNT,
              "a built-in format compiles without an error mark");

// The compiled formats in storage of the size they take.
constexpr auto FORMATS = constantFormats<COMPILED.byteStart[BUILT_IN_FORMAT_COUNT]>(COMPILED);

// Takes the program of each text out of FORMATS by its index, so that a lookup at run time is a
// single read of an array.
constexpr std::array<FormatProgram, BUILT_IN_FORMAT_COUNT> programTable() {
    std::array<FormatProgram, BUILT_IN_FORMAT_COUNT> programs;
    // FORMATS has to be complete at this point, which is why it is a constant declared ahead of
    // this function.
    for (std::size_t i = 0; i < programs.size(); ++i) programs[i] = FORMATS.program(i);
    return programs;
}
// What builtInFormat reads. Being constexpr it is filled before any code runs, so a format may be
// asked for during the start of the program as well.
constexpr std::array<FormatProgram, BUILT_IN_FORMAT_COUNT> PROGRAMS = programTable();

// The one way from an identity to an index, shared by the three lookups below. COUNT is an
// enumerator too but names no format, and a number cast to BuiltInFormat can lie beyond it; the
// assertion is there for both.
std::size_t indexOf(BuiltInFormat which) {
    const auto index = static_cast<std::size_t>(which);
    PELTOVAR_ASSERT(index < BUILT_IN_FORMAT_COUNT,
                    "a built-in format is a BuiltInFormat below COUNT");
    // Usable for PROGRAMS and SOURCES alike, as both have one entry for each format in the same
    // order.
    return index;
}

}  // namespace

// Nothing is compiled here; the call costs the check of the index and a copy of the entry.
FormatProgram builtInFormat(BuiltInFormat which) {
    return PROGRAMS[indexOf(which)];
}

// The four formats differ in the number of columns but keep the bars of the table in line:
// 2I5,TR15 takes 10 + 15 = 25 positions, 3I5,TR10 takes 15 + 10, 4I5,TR5 takes 20 + 5 and 5I5
// takes 25. A change of one field width has to be made in all four and in the heading.
FormatProgram compactRowFormat(std::int32_t columnCount) {
    // Brings the count into 2 to 5 first, so that the sum below cannot leave the four compact
    // rows: 1 becomes 2 and 9 becomes 5. For n = 4 the sum is COMPACT_ROW_2 + 2, which is
    // COMPACT_ROW_4; this needs the four enumerators to stay next to each other and in ascending
    // order.
    const std::int32_t n = columnCount < 2 ? 2 : columnCount > 5 ? 5 : columnCount;
    return builtInFormat(
        static_cast<BuiltInFormat>(static_cast<std::int32_t>(BuiltInFormat::COMPACT_ROW_2) + n - 2));
}

// The view is of a string literal, so it stays valid for the whole run.
std::string_view builtInFormatText(BuiltInFormat which) { return SOURCES[indexOf(which)].text; }

// As with the text, the caller may keep the view, since it refers to constant storage.
std::string_view builtInFormatName(BuiltInFormat which) { return SOURCES[indexOf(which)].name; }

}  // namespace peltovar
