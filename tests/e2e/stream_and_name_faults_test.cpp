// End-to-end faults around the files: standard error, output or input as a
// unit's file, the CSV file's name kept from the start, files cut back to
// whole records at the file-size limit, memory exhausted from the start,
// names with control characters or a NUL, links to no file, /dev/zero as
// standard input. Every run is bounded by the test: one that does not end is
// killed and fails.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/process_runner.h"
#include "tests/test_support.h"

namespace peltovar::testing {
namespace {

namespace fs = std::filesystem;

// Shorter than the 30 s default of Launch::limit. A run still going after 20 s is killed, which
// expectEnd takes as a failure, so a hang shows up as a failed test.
constexpr auto RUN_LIMIT = std::chrono::seconds(20);
constexpr char SCRATCH_KIND[] = "streams";
const std::string ALREADY_CONNECTED = "file already connected to a different unit";

// A 2 by 3 job typed at the keyboard, its listing named by the caller; every
// expected frequency is 5 or more, so a whole run warns of nothing.
std::string keyboardJob(const std::string& listing) {
    // The answers in the order they are asked: title, 0 for a table typed in (1 takes it from a
    // file, whose name then comes next), listing, rows and columns, three more answers, then the
    // two rows. The smallest expected frequency is that of row 2, column 1: 24 * 18 / 84 = 5.14.
    // Even 8 8 7 as the second row would give 23 * 18 / 83 = 4.99 and break the promise above.
    return typedLines({"Fault job", "0", listing, "2 3", "0", "", "1 1 2", "10 20 30", "8 8 8"});
}

// The echo file of keyboardJob after the answers up to the listing's name.
std::string echoUpToListing(const std::string& listing) {
    // The listing's name is echoed before its file is opened, so a run refused at that OPEN leaves
    // exactly these three records.
    return textRecord("Fault job") + integerRecord({0}) + textRecord(listing);
}

// The refusal of a --csv name goes with exit status 2 and ends in a bare LF, unlike the run-time
// reports with status 1, which end in CR LF.
std::string csvRefusal(const std::string& name, const std::string& cause) {
    return "peltovar: cannot write the CSV file '" + name + "': " + cause + "\n";
}

// ---------------------------------------------------------------------------
// Standard error as the file of a unit.

TEST(StandardErrorFileTest, AUnitOnTheFileOfStandardErrorIsRefusedBeforeItIsCut) {
    // The report lands in the very file under dispute, so errorBytes proves two things at once:
    // the unit was refused, and the file was not cut after standard error was connected to it. In
    // the 2>> case "kept\n" must still stand before the report.
    const struct {
        const char* name;
        std::string listing;
        std::vector<std::string> arguments;
        std::string errorFile;
        bool append;
        std::string before;  // what errorFile holds before the run
        int status;
        std::string errorBytes;  // what errorFile holds after it
        // The 2> PELTECHO.FIL case has "-" because there the echo file is the error file, already
        // compared through errorBytes. The PELTOVAR.RES case expects an empty echo file: that
        // refusal comes before any answer is echoed.
        std::string echo;        // PELTECHO.FIL after it ("-" : not checked)
    } cases[] = {
        {"2> out.lst", "out.lst", {}, "out.lst", false, "", 1,
         report("F6413: OPEN(out.lst)", ALREADY_CONNECTED), echoUpToListing("out.lst")},
        {"2>> out.lst", "out.lst", {}, "out.lst", true, "kept\n", 1,
         "kept\n" + report("F6413: OPEN(out.lst)", ALREADY_CONNECTED), echoUpToListing("out.lst")},
        {"listing /dev/stderr", "/dev/stderr", {}, "err.txt", false, "", 1,
         report("F6413: OPEN(/dev/stderr)", ALREADY_CONNECTED), echoUpToListing("/dev/stderr")},
        {"2> PELTECHO.FIL", "out.lst", {}, "PELTECHO.FIL", false, "", 1,
         report("F6413: OPEN(PELTECHO.FIL)", ALREADY_CONNECTED), "-"},
        {"2> PELTOVAR.RES", "out.lst", {}, "PELTOVAR.RES", false, "", 1,
         report("F6413: OPEN(PELTOVAR.RES)", ALREADY_CONNECTED), ""},
        {"--csv /dev/stderr", "out.lst", {"--csv", "/dev/stderr"}, "err.txt", false, "", 2,
         csvRefusal("/dev/stderr", "it is standard error"), "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        // Only the appending case needs the file beforehand; in the others the launch creates it.
        if (!c.before.empty()) writeFile(dir / c.errorFile, c.before);
        const RunResult result =
            runProgram(dir.path(), keyboardJob(c.listing),
                       {.arguments = c.arguments, .limit = RUN_LIMIT, .errorFile = c.errorFile,
                        .errorAppend = c.append});
        // RunResult::err is empty whenever errorFile is set, so nothing is expected here and the
        // report is looked for in the file instead.
        expectEnd(result, c.status, "");
        EXPECT_BYTES(c.errorBytes, fileText(dir / c.errorFile));
        if (c.echo != "-") { EXPECT_BYTES(c.echo, fileText(dir / "PELTECHO.FIL")); }
        // A refused run must not leave a listing behind. Where out.lst is itself the error file,
        // it exists through the launch and proves nothing.
        if (c.errorFile != "out.lst") { EXPECT_FALSE(fs::exists(dir / "out.lst")); }
        // Status 2 means the name was refused before the echo file was created; with status 1 the
        // run had already begun.
        if (c.status == 2) { EXPECT_FALSE(fs::exists(dir / "PELTECHO.FIL")); }
    }
}

TEST(StandardErrorFileTest, TheDeviceNamesAndTheNullDeviceKeepTheirMeaning) {
    // ERR writes to standard error, a file here; the null device is shared.
    ScratchDir dir(SCRATCH_KIND);
    // ERR as the listing's name is not a file in the directory: the listing goes to standard
    // error, so its text must turn up in err.txt, with no refusal for sharing it.
    RunResult result = runProgram(dir.path(), keyboardJob("ERR"),
                                  {.limit = RUN_LIMIT, .errorFile = "err.txt"});
    expectEnd(result, 0, "");
    EXPECT_NE(std::string::npos, fileText(dir / "err.txt").find("Number of rows"));

    // Listing and standard error are the same device here, the very situation refused for a
    // regular file, yet the run must end with status 0.
    ScratchDir nullDir(SCRATCH_KIND);
    result = runProgram(nullDir.path(), keyboardJob("/dev/null"),
                        {.limit = RUN_LIMIT, .errorFile = "/dev/null"});
    expectEnd(result, 0, "");
}

// ---------------------------------------------------------------------------
// Pipes, FIFOs and terminals of the standard streams.

TEST(StandardStreamObjectTest, ANameThatOpensAStandardStreamIsRefused) {
    // Without outputFile or errorFile all three standard streams are pipes, so these names lead to
    // a pipe and not to a file with a name of its own. A listing is refused at its OPEN with
    // status 1, a CSV name with status 2.
    const struct {
        const char* name;
        std::string listing;
        std::vector<std::string> arguments;
        int status;
        std::string err;
    } cases[] = {
        {"listing /dev/stdout on a pipe", "/dev/stdout", {}, 1,
         report("F6413: OPEN(/dev/stdout)", ALREADY_CONNECTED)},
        {"listing /proc/self/fd/1", "/proc/self/fd/1", {}, 1,
         report("F6413: OPEN(/proc/self/fd/1)", ALREADY_CONNECTED)},
        {"listing /dev/stdin on a pipe", "/dev/stdin", {}, 1,
         report("F6413: OPEN(/dev/stdin)", ALREADY_CONNECTED)},
        {"listing /dev/stderr on a pipe", "/dev/stderr", {}, 1,
         report("F6413: OPEN(/dev/stderr)", ALREADY_CONNECTED)},
        {"--csv /dev/stdout", "out.lst", {"--csv", "/dev/stdout"}, 2,
         csvRefusal("/dev/stdout", "it is standard output")},
        {"--csv /proc/self/fd/0", "out.lst", {"--csv", "/proc/self/fd/0"}, 2,
         csvRefusal("/proc/self/fd/0", "it is standard input")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        const RunResult result = runProgram(dir.path(), keyboardJob(c.listing),
                                            {.arguments = c.arguments, .limit = RUN_LIMIT});
        expectEnd(result, c.status, c.err);
        // Nothing of a listing or a CSV file reached standard output.
        EXPECT_EQ(std::string::npos, result.out.find("Date:")) << visible(result.out);
        // "Date:" would come from a listing, "row,total" from a CSV file. Prompts may stand in the
        // output of a status 1 run, so only these marks are searched for; a status 2 run must have
        // written nothing at all.
        EXPECT_EQ(std::string::npos, result.out.find("row,total")) << visible(result.out);
        if (c.status == 2) { EXPECT_BYTES("", result.out); }
    }
}

TEST(StandardStreamObjectTest, AtATerminalTheTerminalByAnyOfItsNamesIsRefused) {
    // /dev/stderr is left out because standard error stays a pipe even with Console::terminal, so
    // that name would not lead to the terminal.
    for (const std::string name : {"/dev/tty", "/dev/stdout", "/dev/stdin"}) {
        SCOPED_TRACE(name);
        ScratchDir dir(SCRATCH_KIND);
        Process run(dir.path(), {.console = Console::terminal, .limit = RUN_LIMIT});
        if (!run.started()) GTEST_SKIP() << run.startError();
        // The result of type() is not checked: the run ends over the third answer, so the program
        // need not take the lines after it.
        run.type(keyboardJob(name));
        expectEnd(run.finish(), 1, report("F6413: OPEN(" + name + ")", ALREADY_CONNECTED));
    }
}

// /dev/stdout is refused on a pipe, but here it leads to the null device, which the CSV file uses
// too. Three outputs on one device must still give a whole run, so the refusal depends on what the
// name opens and not on how it is spelled.
TEST(StandardStreamObjectTest, TheNullDeviceIsSharedWithStandardOutput) {
    ScratchDir dir(SCRATCH_KIND);
    const RunResult result =
        runProgram(dir.path(), keyboardJob("/dev/stdout"),
                   {.arguments = {"--csv", "/dev/null"}, .limit = RUN_LIMIT,
                    .outputFile = "/dev/null"});
    expectEnd(result, 0, "");
}

TEST(StandardStreamObjectTest, ACsvFileThatCannotBeWrittenIsRefusedBeforeTheFirstPrompt) {
    ScratchDir dir(SCRATCH_KIND);
    fs::create_directory(dir / "sub");
    writeFile(dir / "plain", "x\n");
    // The last two names are recognised although neither file exists yet: Peltecho.fil differs
    // from the echo file only in the case of its letters, and sub/../PELTOVAR.RES leads back into
    // the run's directory.
    const struct {
        std::string csv;
        std::string cause;
    } cases[] = {
        {"nodir/rows.csv", "no such directory"},
        {"plain/rows.csv", "'plain' is not a directory"},
        {"sub", "it is a directory"},
        {"Peltecho.fil", "it is the echo file PELTECHO.FIL"},
        {"sub/../PELTOVAR.RES", "it is the results file PELTOVAR.RES"},
    };
    // The cases share one directory, which works only because a refused run creates nothing: a
    // file left by one case would make the checks of the next fail too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        const RunResult result = runProgram(dir.path(), keyboardJob("out.lst"),
                                            {.arguments = {"--csv", c.csv}, .limit = RUN_LIMIT});
        expectEnd(result, 2, csvRefusal(c.csv, c.cause));
        EXPECT_BYTES("", result.out);
        for (const char* file : {"PELTECHO.FIL", "PELTOVAR.RES", "out.lst"})
            EXPECT_FALSE(fs::exists(dir / file)) << file;
    }
}

// ---------------------------------------------------------------------------
// The CSV file's name, kept from the start of the run.

TEST(CsvNameKeptTest, AListingNamedAsTheCsvFileLeavesTheCsvFileAsItWas) {
    // The first listing is the CSV file's own name, the second a link to it, so comparing names
    // alone would not catch both. The listing is what gets refused, at its OPEN with status 1,
    // because the CSV name is taken first.
    for (const std::string listing : {"rows.csv", "c.lst"}) {
        SCOPED_TRACE(listing);
        ScratchDir dir(SCRATCH_KIND);
        writeFile(dir / "rows.csv", "precious\n");
        fs::create_symlink("rows.csv", dir / "c.lst");
        const RunResult result = runProgram(dir.path(), keyboardJob(listing),
                                            {.arguments = {"--csv", "rows.csv"}, .limit = RUN_LIMIT});
        expectEnd(result, 1, report("F6413: OPEN(" + listing + ")", ALREADY_CONNECTED));
        EXPECT_BYTES("precious\n", fileText(dir / "rows.csv"));
        EXPECT_BYTES(echoUpToListing(listing), fileText(dir / "PELTECHO.FIL"));
    }
}

// ---------------------------------------------------------------------------
// A write that fails part-way: every file holds whole records only.

TEST(WholeRecordsTest, EveryFileEndsInALineEndAfterAWriteFailsAtTheFileSizeLimit) {
    constexpr std::size_t rows = 300;
    // The 1 after the title has the table read from rows.dat, so the 300 rows are not typed and
    // the job ends with the answer 1 1 1.
    const std::string job = "Limit job\n1\nrows.dat\nout.lst\n300 3\n0\n\n1 1 1\n";
    std::string table;
    // Rows vary with periods 7 and 5, so they repeat only after 35: row 0 is "1 2 3" and row 8 is
    // "2 5 3".
    for (std::size_t i = 0; i < rows; ++i)
        table += std::to_string(i % 7 + 1) + " " + std::to_string(i % 5 + 2) + " 3\n";
    const Launch withCsv = {.arguments = {"--csv", "rows.csv"}, .limit = RUN_LIMIT};
    // The listing must stay first: whole[0] is the size checked against the largest limit.
    const std::vector<std::string> files = {"out.lst", "PELTOVAR.RES", "PELTECHO.FIL", "rows.csv"};
    ScratchDir wholeDir(SCRATCH_KIND);
    writeFile(wholeDir / "rows.dat", table);
    const RunResult wholeRun = runProgram(wholeDir.path(), job, withCsv);
    ASSERT_EQ(0, wholeRun.exitStatus) << visible(wholeRun.err);
    std::vector<std::string> whole;
    // The date line is masked here and in the limited runs, so that runs at different times can be
    // compared.
    for (const std::string& file : files) whole.push_back(maskDateLine(fileText(wholeDir / file)));
    // The listing passes every limit below.
    ASSERT_GT(whole[0].size(), 20000u);

    for (const rlim_t limit : {rlim_t{1}, rlim_t{50}, rlim_t{700}, rlim_t{1024}, rlim_t{1500},
                               rlim_t{4000}, rlim_t{20000}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        ScratchDir dir(SCRATCH_KIND);
        writeFile(dir / "rows.dat", table);
        Launch limited = withCsv;
        // The limit holds for each file by itself, not for their sum, so a short file may be
        // complete while the listing is cut.
        limited.fileSizeLimit = limit;
        const RunResult result = runProgram(dir.path(), job, limited);
        // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. The
        // program starts with default actions, so ending by itself shows that it dealt with the
        // signal and reported the failed write.
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(1, result.exitStatus);
        EXPECT_NE(std::string::npos, result.err.find("- no space left on device")) << result.err;
        for (std::size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i]);
            const std::optional<std::string> bytes = readFile(dir / files[i]);
            // A run stopped early may not have created every file, and a missing file holds no cut
            // record.
            if (!bytes) continue;
            EXPECT_TRUE(bytes->empty() || bytes->ends_with(CRLF)) << "a record cut in two";
            // With the limit of 1 byte this and the check above leave only an empty file, since CR
            // LF alone takes 2 bytes.
            EXPECT_LE(bytes->size(), limit);
            const std::string masked = maskDateLine(*bytes);
            // Whole lines are not enough: what is left must also be the beginning of the same file
            // from the unlimited run, with no record lost or changed in between.
            EXPECT_TRUE(whole[i].starts_with(masked))
                << firstDifference(whole[i].substr(0, masked.size()), masked);
        }
    }
}

// ---------------------------------------------------------------------------
// Memory exhausted, the engine's first blocks included.

#if defined(__SANITIZE_ADDRESS__)
#define PELTOVAR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of the sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__. The query
// stands in an #if of its own because a preprocessor without __has_feature could not parse it,
// even behind a defined() test.
#define PELTOVAR_ADDRESS_SANITIZER 1
#endif
#endif

TEST(MemoryExhaustedTest, EveryAddressSpaceLimitEndsInTheReportOrInAWholeRun) {
#ifdef PELTOVAR_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizers' own memory does not fit an address-space limit";
#else
    const std::string job = keyboardJob("out.lst");
    // Both flags must be set by the end. Otherwise a range lying wholly below or wholly above the
    // program's needs would pass without ever meeting exhausted memory. From 3000 to 9000 KB in
    // steps of 25 there are at most 241 runs.
    bool reported = false, completed = false;
    // From where the dynamic loader itself fails (status 127, outside the
    // program) to where the whole run fits.
    for (rlim_t kb = 3000; kb <= 9000; kb += 25) {
        SCOPED_TRACE("address space " + std::to_string(kb) + " KB");
        ScratchDir dir(SCRATCH_KIND);
        const RunResult result =
            runProgram(dir.path(), job, {.console = Console::inputFile, .inputFile = job,
                                         .limit = RUN_LIMIT, .addressSpaceLimit = kb * 1024});
        ASSERT_TRUE(result.exited) << "signal " << result.signal << ": " << visible(result.err);
        // The program's own code never ran, so there is neither a report nor a file to check.
        if (result.exitStatus == 127) continue;
        // This is how the C++ runtime announces an exception nobody caught; running out of memory
        // must end in the program's own report instead.
        EXPECT_EQ(std::string::npos, result.err.find("terminate called")) << result.err;
        if (result.exitStatus == 1) {
            reported = true;
            EXPECT_NE(std::string::npos, result.err.find("run-time error F6700: "))
                << visible(result.err);
            EXPECT_TRUE(result.err.ends_with("- heap space limit exceeded\r\n"))
                << visible(result.err);
        } else {
            ASSERT_EQ(0, result.exitStatus) << visible(result.err);
            completed = true;
        }
        for (const char* file : {"out.lst", "PELTOVAR.RES", "PELTECHO.FIL"}) {
            const std::optional<std::string> bytes = readFile(dir / file);
            if (bytes) { EXPECT_TRUE(bytes->empty() || bytes->ends_with(CRLF)) << file; }
        }
        // The first limit that lets the run through ends the search, after its files have been
        // checked as well.
        if (completed) break;
    }
    EXPECT_TRUE(reported) << "no limit met exhausted memory in the program";
    EXPECT_TRUE(completed) << "no limit let the whole run through";
#endif
}

// ---------------------------------------------------------------------------
// Names: control characters, a NUL, links to no file.

TEST(FileNameTest, ANameHoldingANulIsRefusedAsItStands) {
    ScratchDir dir(SCRATCH_KIND);
    writeFile(dir / "table7.dat", "1 2 3\n4 5 6\n");
    writeFile(dir / "towns.dat", "unrelated\n");
    // Built by count, because a "\0" literal would be taken as an empty C string and the NUL would
    // be lost.
    const std::string nul(1, '\0');
    // Cut at the NUL, each name would be that of an existing file: an unrelated one, or the table
    // being read. Hence the check that both keep their bytes, and that the report shows the whole
    // name with the NUL as \x00.
    const struct {
        std::string listing;
        std::string shown;
    } cases[] = {
        {"towns.dat" + nul + "zz", "towns.dat\\x00zz"},
        {"table7.dat" + nul + "zz", "table7.dat\\x00zz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string job =
            typedLines({"Nul job", "1", "table7.dat", c.listing, "2 3", "0", "", "1 1 2"});
        const RunResult result = runProgram(dir.path(), job, {.limit = RUN_LIMIT});
        expectEnd(result, 1, report("F6416: OPEN(" + c.shown + ")", "file not found"));
        EXPECT_BYTES("1 2 3\n4 5 6\n", fileText(dir / "table7.dat"));
        EXPECT_BYTES("unrelated\n", fileText(dir / "towns.dat"));
    }
}

TEST(FileNameTest, ControlCharactersOfTheAnswersReachATerminalEscaped) {
    ScratchDir dir(SCRATCH_KIND);
    // ESC [2J clears the screen of a usual terminal, so the sequence would act if it were shown as
    // typed.
    const std::string title = "T\x1b[2J";
    Process run(dir.path(), {.console = Console::terminal, .limit = RUN_LIMIT});
    if (!run.started()) GTEST_SKIP() << run.startError();
    run.type(typedLines({title, "0", "out.lst", "2 3", "0", "", "1 1 2", "10 20 30", "8 8 8"}));
    const RunResult result = run.finish();
    expectEnd(result, 0, "");
    EXPECT_NE(std::string::npos, result.out.find("T\\x1B[2J")) << visible(result.out);
    // The output holds the terminal's echo as well as what the program wrote, so neither may carry
    // the raw sequence.
    EXPECT_EQ(std::string::npos, result.out.find("\x1b[2J")) << visible(result.out);
    // The listing keeps the bytes as typed.
    EXPECT_NE(std::string::npos, fileText(dir / "out.lst").find(title + " "));
}

TEST(FileNameTest, ALinkToNoFileIsWrittenThroughAndALoopIsNamedAsSuch) {
    const std::string job = keyboardJob("l.lst");
    ScratchDir wholeDir(SCRATCH_KIND);
    const Launch withCsv = {.arguments = {"--csv", "c.csv"}, .limit = RUN_LIMIT};
    // This run without links gives the reference contents for the four files.
    ASSERT_EQ(0, runProgram(wholeDir.path(), job, withCsv).exitStatus);

    // Each of the four files through a link to a file that does not exist yet.
    ScratchDir dir(SCRATCH_KIND);
    const std::pair<const char*, const char*> links[] = {
        {"l.lst", "lst-target"}, {"PELTECHO.FIL", "echo-target"},
        {"PELTOVAR.RES", "res-target"}, {"c.csv", "csv-target"}};
    for (const auto& [link, target] : links) fs::create_symlink(target, dir / link);
    expectEnd(runProgram(dir.path(), job, withCsv), 0, "");
    for (const auto& [link, target] : links) {
        SCOPED_TRACE(link);
        // The link must survive: a run that put a new file in its place would leave the target
        // unwritten.
        EXPECT_TRUE(fs::is_symlink(dir / link));
        EXPECT_BYTES(maskDateLine(fileText(wholeDir / link)), maskDateLine(fileText(dir / target)));
    }

    // Each link leads to the other, so opening either fails with ELOOP. The report must be F6414
    // and not the "file not found" of F6416.
    ScratchDir loopDir(SCRATCH_KIND);
    fs::create_symlink("b.lst", loopDir / "a.lst");
    fs::create_symlink("a.lst", loopDir / "b.lst");
    expectEnd(runProgram(loopDir.path(), keyboardJob("a.lst"), {.limit = RUN_LIMIT}), 1,
              report("F6414: OPEN(a.lst)", "access not allowed"));
}

// /dev/zero gives NUL bytes without end, so no end of file ever stops the read. The program has to
// give up by its own count, or the run is killed at RUN_LIMIT.
TEST(FileNameTest, DevZeroAsStandardInputIsNotText) {
    ScratchDir dir(SCRATCH_KIND);
    const RunResult result =
        runProgram(dir.path(), "", {.limit = RUN_LIMIT, .inputPath = "/dev/zero"});
    expectEnd(result, 1,
              report("F6505: READ(CON)",
                     "more than 65536 NUL or Ctrl-Z bytes in a row (not a text file)"));
}

}  // namespace
}  // namespace peltovar::testing
