// Units and files: opening with OLD and UNKNOWN, the cut at the first write,
// one file per unit, device names, the blank-name procedure, buffered file
// output, the unit limit, the stop and the run-time error report.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "recordio/format_compiler.h"
#include "tests/support/memory_platform.h"
#include "recordio/record_io.h"
#include "tests/recordio/engine_run.h"
#include "tests/test_support.h"

using namespace peltovar;
using peltovar::testing::EngineRun;
using peltovar::testing::firstDifference;
using peltovar::testing::report;
using peltovar::testing::STOP;

namespace {

// Numbers start at 1 and follow the prefix directly, so lines(2, "a ") gives "a 1\r\na 2\r\n"; a
// count of 0 gives an empty string. Tests use the result both as the old contents of a file and as
// the listing they expect, so a change here moves both sides.
std::string lines(int count, const std::string& prefix) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\r\n";
    return text;
}

// ---------------------------------------------------------------------------
// Opening

struct OpenFailure {
    // Handed to openUnit as it stands, blanks included; the report is expected to show it without
    // the outer blanks but with its upper and lower case kept.
    const char* name;
    OpenStatus status;
    const char* locked;  // a file that exists but refuses every opening, or ""
    std::string expectedReport;
};

// An opening that fails ends the run with status 1 and leaves standard output empty, so not even
// the text of the normal stop appears. The locked file is tried with both statuses because
// UNKNOWN, which may create a file, must still report F6414 when the file exists and refuses to
// open.
TEST(Units, OpenFailuresReportTheTrimmedNameAndEndTheRun) {
    const OpenFailure cases[] = {
        {"data.txt", OpenStatus::OLD, "", report("F6416: OPEN(data.txt)", "file not found")},
        {"  Data.TXT   ", OpenStatus::OLD, "",
         report("F6416: OPEN(Data.TXT)", "file not found")},
        {"locked.txt", OpenStatus::UNKNOWN, "/work/locked.txt",
         report("F6414: OPEN(locked.txt)", "access not allowed")},
        {"locked.txt", OpenStatus::OLD, "/work/locked.txt",
         report("F6414: OPEN(locked.txt)", "access not allowed")},
    };
    for (const OpenFailure& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRun run;
        // The locked file is given by its full path while the opening uses the bare name; the
        // platform resolves relative names against /work.
        if (*c.locked) run.platform.lockedFiles.push_back(c.locked);
        int status = run([&](RecordIo& io) { io.openUnit(9, c.name, c.status); });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(firstDifference(c.expectedReport, run.platform.standardError), "");
        EXPECT_EQ(run.platform.standardOutput, "");
    }
}

// The two records are far shorter than the 1,024-byte buffer, so it is the closing after the
// failed opening that puts them on disk. The blank before "Listing line" must survive as well: a
// file keeps the first character of a record, which the console would take as carriage control.
TEST(Units, FilesWrittenBeforeAFailedOpeningAreCompleteOnDisk) {
    EngineRun run;
    int status = run([&](RecordIo& io) {
        io.openUnit(1, "PELTECHO.FIL", OpenStatus::UNKNOWN);
        io.openUnit(7, "out.lst", OpenStatus::UNKNOWN);
        run.record(1, "Title of the job");
        run.record(7, " Listing line");
        io.openUnit(9, "missing.dat", OpenStatus::OLD);
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(run.file("PELTECHO.FIL"), "Title of the job\r\n");
    EXPECT_EQ(run.file("out.lst"), " Listing line\r\n");
    EXPECT_EQ(run.platform.standardError, report("F6416: OPEN(missing.dat)", "file not found"));
}

// The old contents are 6,892 bytes and the three new records 17, so writing over the start without
// cutting would leave a long tail of old lines. OLD and UNKNOWN must behave alike here: the status
// decides how the file is opened, not whether the first write cuts it.
TEST(Units, TheFirstWriteCutsAnExistingFile) {
    for (OpenStatus openStatus : {OpenStatus::UNKNOWN, OpenStatus::OLD}) {
        EngineRun run;
        run.addFile("out.lst", lines(500, "old line "));
        int status = run([&](RecordIo& io) {
            io.openUnit(7, "out.lst", openStatus);
            for (const char* text : {"one", "two", "three"}) run.record(7, text);
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(run.file("out.lst"), "one\r\ntwo\r\nthree\r\n");
    }
}

// The cut belongs to the first write and not to the opening or the closing. A unit that is opened,
// read once and closed at the end of the run must leave its 6,892 bytes as they were.
TEST(Units, AFileNeverWrittenKeepsItsContents) {
    const std::string old = lines(500, "old line ");
    for (OpenStatus openStatus : {OpenStatus::UNKNOWN, OpenStatus::OLD}) {
        EngineRun run;
        run.addFile("out.lst", old);
        int status = run([&](RecordIo& io) {
            io.openUnit(7, "out.lst", openStatus);
            // Reading does not cut the file either.
            char text[20];
            ItemDescriptor item = ItemDescriptor::text(text, 20);
            // The compiled format is stored in run.formats rather than passed as a temporary, so
            // that it still exists when endFormattedRead completes the statement.
            io.beginFormattedRead(7, run.formats.emplace_back(compileFormat("(A)")), {&item, 1});
            io.endFormattedRead();
            EXPECT_EQ(std::string(text, 20), "old line 1          ");
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(run.file("out.lst"), old);
    }
}

// The opening alone has to create the file, since no record follows it. Existence is asserted
// first, so the comparison with an empty text is made on a file known to be there.
TEST(Units, ANewFileNeverWrittenExistsEmpty) {
    EngineRun run;
    int status = run([&](RecordIo& io) { io.openUnit(10, "PELTOVAR.RES", OpenStatus::UNKNOWN); });
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(run.hasFile("PELTOVAR.RES"));
    EXPECT_EQ(run.file("PELTOVAR.RES"), "");
}

// The opening tried while unit 10 already holds PELTOVAR.RES. Two tests share it, one varying the
// spelling of the name and the other going through links.
struct SecondOpening {
    int unit;
    const char* name;
    std::string expectedReport;  // "" when the opening succeeds
};

// Names are compared as resolved paths without regard to case: "peltovar.res" and
// "/work/PELTOVAR.RES" are both the file of unit 10. A file of the same name in another directory
// is a different one, and so is PELTOVAR.RE, which guards against comparing just the beginning of
// the name.
TEST(Units, AFileIsConnectedToOneUnitOnly) {
    const SecondOpening cases[] = {
        {7, "peltovar.res", report("F6413: OPEN(peltovar.res)",
                                   "file already connected to a different unit")},
        {7, "/work/PELTOVAR.RES", report("F6413: OPEN(/work/PELTOVAR.RES)",
                                         "file already connected to a different unit")},
        {7, "old/PELTOVAR.RES", ""},
        {7, "PELTOVAR.RE", ""},
        // The same unit on the same file: the opening changes nothing.
        {10, "Peltovar.Res", ""},
    };
    for (const SecondOpening& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRun run;
        int status = run([&](RecordIo& io) {
            io.openUnit(10, "PELTOVAR.RES", OpenStatus::UNKNOWN);
            run.record(10, "first");
            io.openUnit(c.unit, c.name, OpenStatus::UNKNOWN);
            // Reached when the second opening succeeds; a refused one leaves the callable at once,
            // so the file then ends after "first". In the case that opens unit 10 again on its own
            // file, "first" must still be there, which shows that the opening neither cuts the
            // file nor moves the place of writing.
            run.record(10, "second");
        });
        EXPECT_EQ(run.platform.standardError, c.expectedReport);
        EXPECT_EQ(status, c.expectedReport.empty() ? 0 : 1);
        EXPECT_EQ(run.file("PELTOVAR.RES"), c.expectedReport.empty() ? "first\r\nsecond\r\n"
                                                                     : "first\r\n");
    }
}

// Links are followed to their end before files are compared: chain.lnk leads to res.lnk and from
// there to PELTOVAR.RES, so both links are refused. The link to other.dat is accepted, and writing
// through it replaces the contents of its target.
TEST(Units, ALinkToAConnectedFileDenotesTheSameFile) {
    const std::string connected = "file already connected to a different unit";
    const SecondOpening cases[] = {
        {7, "res.lnk", report("F6413: OPEN(res.lnk)", connected)},
        {7, "chain.lnk", report("F6413: OPEN(chain.lnk)", connected)},
        {7, "other.lnk", ""},
    };
    for (const SecondOpening& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRun run;
        run.addFile("other.dat", "other\r\n");
        // Each pair gives the path of a link and then the path it points to; a target may itself
        // be a link.
        run.platform.links = {{"/work/res.lnk", "/work/PELTOVAR.RES"},
                              {"/work/chain.lnk", "/work/res.lnk"},
                              {"/work/other.lnk", "/work/other.dat"}};
        int status = run([&](RecordIo& io) {
            io.openUnit(10, "PELTOVAR.RES", OpenStatus::UNKNOWN);
            run.record(10, "first");
            io.openUnit(c.unit, c.name, OpenStatus::UNKNOWN);
            run.record(c.unit, "listing");
            run.record(10, "second");
        });
        EXPECT_EQ(run.platform.standardError, c.expectedReport);
        EXPECT_EQ(status, c.expectedReport.empty() ? 0 : 1);
        EXPECT_EQ(run.file("PELTOVAR.RES"), c.expectedReport.empty() ? "first\r\nsecond\r\n"
                                                                     : "first\r\n");
        // In the refused cases the listing is never written, so other.dat must keep its old
        // record. In the accepted case the first write cuts it and leaves "listing" alone.
        EXPECT_EQ(run.file("other.dat"), c.expectedReport.empty() ? "listing\r\n" : "other\r\n");
    }
}

// UNKNOWN counts as an opening for writing even though no record follows, so the clash is reported
// at the opening, before anything could be cut. OLD on the answers' file passes, because a unit
// that reads does not disturb standard input reading the same file.
TEST(Units, AFileToBeWrittenIsRefusedWhenStandardInputOrOutputStandsForIt) {
    const std::string connected = "file already connected to a different unit";
    struct RedirectedCase {
        const char* what;
        const char* name;
        OpenStatus status;
        std::string expectedReport;
    };
    const RedirectedCase cases[] = {
        {"the answers' file", "job.set", OpenStatus::UNKNOWN,
         report("F6413: OPEN(job.set)", connected)},
        {"a link to the answers' file", "job.lnk", OpenStatus::UNKNOWN,
         report("F6413: OPEN(job.lnk)", connected)},
        {"the console's file", "screen.txt", OpenStatus::UNKNOWN,
         report("F6413: OPEN(screen.txt)", connected)},
        // Both only read.
        {"the answers' file, read", "job.set", OpenStatus::OLD, ""},
    };
    for (const RedirectedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRun run;
        run.addFile("job.set", "answers\r\n");
        run.addFile("screen.txt", "");
        run.platform.links = {{"/work/job.lnk", "/work/job.set"}};
        // The text of standard input and the file it comes from are set separately. The opening is
        // checked against the path, so without standardInputFile the answers would look like input
        // from no particular file.
        run.platform.standardInput = "answers\r\n";
        run.platform.standardInputFile = "/work/job.set";
        run.platform.standardOutputFile = "/work/screen.txt";
        int status = run([&](RecordIo& io) { io.openUnit(7, c.name, c.status); });
        EXPECT_EQ(run.platform.standardError, c.expectedReport);
        EXPECT_EQ(status, c.expectedReport.empty() ? 0 : 1);
        // Checked for the refused openings too: a refusal that came after the file was cut would
        // give the right report and still lose the answers.
        EXPECT_EQ(run.file("job.set"), "answers\r\n");
    }
}

// USER and CON are two names of one device, and neither case nor extension makes a different one,
// so "con.dat" then "user" clashes. The console and standard error are separate devices and may be
// connected side by side, while the null device may be connected repeatedly.
TEST(Units, TheConsoleAndStandardErrorTakeOneUnitEach) {
    const std::string connected = "file already connected to a different unit";
    struct DeviceCase {
        const char* first;
        const char* second;
        std::string expectedReport;
    };
    const DeviceCase cases[] = {
        {"CON", "con.lst", report("F6413: OPEN(con.lst)", connected)},
        {"USER", "Con", report("F6413: OPEN(Con)", connected)},
        {"con.dat", "user", report("F6413: OPEN(user)", connected)},
        {"ERR", "err.lst", report("F6413: OPEN(err.lst)", connected)},
        {"CON", "ERR", ""},
        {"CON", "NUL", ""},
        {"NUL", "nul.lst", ""},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        EngineRun run;
        int status = run([&](RecordIo& io) {
            // OLD on a device name succeeds although no such file exists; the name is recognised
            // as a device before any file is looked for.
            io.openUnit(9, c.first, OpenStatus::OLD);
            io.openUnit(7, c.second, OpenStatus::UNKNOWN);
        });
        EXPECT_EQ(run.platform.standardError, c.expectedReport);
        EXPECT_EQ(status, c.expectedReport.empty() ? 0 : 1);
        EXPECT_TRUE(run.platform.files.empty());
    }
}

// Records sent to the null device leave no trace: no file appears and standard output holds just
// the text of the stop, because nothing was shown on the console before it.
TEST(Units, AnyNumberOfUnitsMayBeConnectedToTheNullDevice) {
    EngineRun run;
    int status = run([&](RecordIo& io) {
        io.openUnit(7, "nul.txt", OpenStatus::UNKNOWN);
        io.openUnit(9, "NUL", OpenStatus::OLD);
        io.openUnit(10, "Nul.lst", OpenStatus::UNKNOWN);
        run.record(7, " gone");
        run.record(10, " gone too");
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.platform.standardError, "");
    EXPECT_EQ(run.platform.standardOutput, STOP);
    EXPECT_TRUE(run.platform.files.empty());
}

// The name is cut to 81 characters before the blanks are trimmed. The padded name has 5 blanks and
// 80 letters; its first 81 characters hold 5 blanks and 76 letters, so the file is named with 76.
// Trimming first would give 80.
TEST(Units, ANameIsAtMost81CharactersOfTheText) {
    const std::string name85(85, 'n');
    const std::string padded = "     " + std::string(80, 'p');
    EngineRun run;
    int status = run([&](RecordIo& io) {
        io.openUnit(7, name85, OpenStatus::UNKNOWN);
        io.openUnit(9, padded, OpenStatus::UNKNOWN);
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(run.hasFile(std::string(81, 'n')));
    EXPECT_TRUE(run.hasFile(std::string(76, 'p')));
    EXPECT_EQ(run.platform.files.size(), 2u);
}

// Opening a connected unit on another file first writes out and releases the old one. Unit 8 could
// not open first.lst while unit 7 still held it: that would be F6413. Unit 8 writes nothing, so
// the record already in first.lst is not cut.
TEST(Units, ReconnectingAUnitWritesOutAndClosesItsFile) {
    EngineRun run;
    int status = run([&](RecordIo& io) {
        io.openUnit(7, "first.lst", OpenStatus::UNKNOWN);
        run.record(7, "to the first");
        io.openUnit(7, "second.lst", OpenStatus::UNKNOWN);
        run.record(7, "to the second");
        // The first file is free again for another unit.
        io.openUnit(8, "first.lst", OpenStatus::OLD);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.platform.standardError, "");
    EXPECT_EQ(run.file("first.lst"), "to the first\r\n");
    EXPECT_EQ(run.file("second.lst"), "to the second\r\n");
}

TEST(Units, ARunTimeErrorRaisedDuringAWriteShowsTheWrite) {
    EngineRun run;
    int status = run([&](RecordIo& io) {
        io.openUnit(7, "out.lst", OpenStatus::UNKNOWN);
        run.record(7, "written");
        // The write is begun and not ended, so the error is raised while the statement is in
        // progress. The report then names that WRITE and its file, and the unfinished record adds
        // nothing to the file.
        io.beginWrite(7, run.formats.emplace_back(compileFormat("(I3)")));
        io.runTimeError(6422);
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(run.platform.standardError,
              report("F6422: WRITE(out.lst)", "no space left on device"));
    EXPECT_EQ(run.file("out.lst"), "written\r\n");
}

// ---------------------------------------------------------------------------
// Device names

TEST(Units, UserAndConNamesConnectTheConsoleWithCarriageControl) {
    // On the console the first character of a record is used up as carriage control: a blank
    // starts the next line and "0" leaves an empty line before the text. On a disk file the same
    // characters would be kept as data.
    for (const char* name : {"USER", "user", "  User ", "CON", "con.lst"}) {
        SCOPED_TRACE(name);
        EngineRun run;
        int status = run([&](RecordIo& io) {
            io.openUnit(7, name, OpenStatus::UNKNOWN);
            run.record(7, " first line");
            run.record(7, "0after a blank line");
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(firstDifference("first line\r\n\r\nafter a blank line\r\n" + STOP + "\r\n",
                                  run.platform.standardOutput),
                  "");
        EXPECT_TRUE(run.platform.files.empty());
    }
}

// The extension starts at the last point, so "Con.x.y" has the name "Con.x" and is an ordinary
// file, while "con." is still the console. "icon" and "USERS" contain a device name but are not
// equal to one, so they are files too.
TEST(Units, TheDeviceNameIsThePartBeforeTheLastPoint) {
    struct NameCase {
        const char* name;
        bool console;
    };
    const NameCase cases[] = {
        {"CON.TXT", true}, {"con.", true}, {"Con.x.y", false},
        {"console", false}, {"icon", false}, {"USERS", false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRun run;
        run([&](RecordIo& io) {
            io.openUnit(7, c.name, OpenStatus::UNKNOWN);
            run.record(7, " text");
        });
        // A record sent to the console loses its control blank and comes before the stop's text.
        // When the name denotes a file, the console shows the stop alone.
        EXPECT_EQ(run.platform.standardOutput,
                  c.console ? "text\r\n" + STOP + "\r\n" : STOP);
        EXPECT_EQ(run.hasFile(c.name), !c.console);
    }
}

// The report shows "nul" and not "nul.txt": for a device the extension is dropped, while the case
// typed is kept. A read finds the end at once, since the null device never delivers a record.
TEST(Units, TheNullDeviceGivesEndOfFileUnderItsDeviceName) {
    EngineRun run;
    int status = run([&](RecordIo& io) {
        io.openUnit(9, "nul.txt", OpenStatus::OLD);
        std::int32_t value = 0;
        ItemDescriptor item = ItemDescriptor::integer(&value);
        io.beginFreeRead(9, {&item, 1});
        io.endFreeRead();
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(peltovar::testing::withoutPlace(run.platform.standardError), report("F6501: READ(nul)", "end of file encountered"));
    EXPECT_TRUE(run.platform.files.empty());
}

// ---------------------------------------------------------------------------
// The blank-name procedure

const std::string PROMPT_7 = "File name missing or blank - please enter file name\r\nUNIT 7? ";

struct BlankNameCase {
    const char* what;
    // The command-line arguments in order. An opening with a blank name uses up the next one, even
    // if that argument is itself blank.
    std::vector<std::string> arguments;
    std::string input;
    std::string expectedPrompts;  // standard output right after the opening
    std::string expectedListing;  // the file the listing unit 7 was opened on
};

// An opening with a blank name first takes the next argument, trimmed, and asks at the console if
// that is missing or blank. The prompt is repeated until an answer has text: of the answers "",
// four blanks and "out.lst" the third counts, hence three prompts. With the arguments "  " and
// "later.lst" the blank one leads to the prompt; the opening does not go on to the second.
TEST(Units, BlankNamesComeFromTheCommandLineOrThePrompt) {
    const BlankNameCase cases[] = {
        {"argument", {"out.lst"}, "", "", "out.lst"},
        {"argument trimmed", {"   out.lst  "}, "", "", "out.lst"},
        {"no argument", {}, "out.lst\r\n", PROMPT_7, "out.lst"},
        {"answer trimmed", {}, "   out.lst   \n", PROMPT_7, "out.lst"},
        {"blank answers repeat the prompt", {}, "\r\n    \r\nout.lst\r\n",
         PROMPT_7 + PROMPT_7 + PROMPT_7, "out.lst"},
        {"blank argument", {"  ", "later.lst"}, "out.lst\n", PROMPT_7, "out.lst"},
    };
    for (const BlankNameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRun run;
        run.platform.arguments = c.arguments;
        run.platform.standardInput = c.input;
        std::string prompts;
        int status = run([&](RecordIo& io) {
            io.openUnit(7, "", OpenStatus::UNKNOWN);
            // Taken before the callable returns, because the stop adds its own text to standard
            // output afterwards.
            prompts = run.platform.standardOutput;
            run.record(7, "listing");
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(run.platform.standardError, "");
        EXPECT_EQ(firstDifference(c.expectedPrompts, prompts), "");
        EXPECT_EQ(run.file(c.expectedListing), "listing\r\n");
    }
}

// Unit 9 is opened first and takes the single argument, so unit 7 finds none left and prompts.
// Swapping the two openings would give table.dat to the listing. A name of blanks is treated like
// an empty one.
TEST(Units, ArgumentsAreTakenInTheOrderOfTheOpeningsThatNeedThem) {
    EngineRun run;
    run.platform.arguments = {"table.dat"};
    run.platform.standardInput = "out.lst\r\n";
    // The file has to exist beforehand, since unit 9 opens it with OLD and would otherwise end the
    // run with F6416.
    run.addFile("table.dat", "");
    std::string prompts;
    int status = run([&](RecordIo& io) {
        io.openUnit(9, "  ", OpenStatus::OLD);
        io.openUnit(7, "", OpenStatus::UNKNOWN);
        prompts = run.platform.standardOutput;
        run.record(7, "listing");
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(prompts, PROMPT_7);
    EXPECT_EQ(run.file("out.lst"), "listing\r\n");
    EXPECT_EQ(run.file("table.dat"), "");
}

TEST(Units, ThePromptStartsOnANewLineAndShowsTheUnitNumber) {
    EngineRun run;
    run.platform.standardInput = "u.txt\n";
    std::string prompts;
    int status = run([&](RecordIo& io) {
        // The last argument leaves the console line open. The prompt must end that line itself, or
        // it would continue on the same line as "Reading the table".
        run.record(6, " Reading the table", true);
        io.openUnit(-3, "", OpenStatus::UNKNOWN);
        prompts = run.platform.standardOutput;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(firstDifference("Reading the table\r\nFile name missing or blank - please enter "
                              "file name\r\nUNIT -3? ",
                              prompts),
              "");
    EXPECT_TRUE(run.hasFile("u.txt"));
}

// A write to a unit that was never opened runs the same blank-name procedure as an opening without
// a name, so here it takes the argument and creates the file.
TEST(Units, AUnitUsedBeforeItIsOpenedAsksForItsName) {
    EngineRun run;
    run.platform.arguments = {"unit3.txt"};
    int status = run([&](RecordIo&) { run.record(3, "implicitly opened"); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.file("unit3.txt"), "implicitly opened\r\n");
}

// The empty line answers the first prompt as blank, and the second prompt meets the end of the
// input, so two prompts appear. The report has nothing between its parentheses because no name was
// ever obtained. Repeating the prompt must stop here, or the run would never end.
TEST(Units, TheEndOfRedirectedInputDuringThePromptIsAnOpeningError) {
    EngineRun run;
    run.platform.standardInput = "\r\n";
    int status = run([&](RecordIo& io) { io.openUnit(7, "", OpenStatus::UNKNOWN); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(run.platform.standardOutput, PROMPT_7 + PROMPT_7);
    EXPECT_EQ(run.platform.standardError, report("F6501: OPEN()", "end of file encountered"));
}

// ---------------------------------------------------------------------------
// File output

TEST(Units, FileOutputGoesOutInWholeBuffersAndAtTheEnd) {
    // Output leaves in blocks of 1,024 bytes. Ten records of 102 bytes make 1,020 and stay in
    // memory; the eleventh brings 1,122, so 1,024 go out and 98 remain. The long record adds
    // 2,502, making 2,600 waiting: two more blocks go out and 552 bytes wait for the end of the
    // run.
    EngineRun run;
    const std::string line(100, 'x');  // 102 bytes with the record end
    std::string expected;
    int status = run([&](RecordIo& io) {
        io.openUnit(10, "PELTOVAR.RES", OpenStatus::UNKNOWN);
        for (int i = 0; i < 10; ++i) {
            run.record(10, line);
            expected += line + "\r\n";
        }
        EXPECT_EQ(run.file("PELTOVAR.RES"), "") << "1,020 bytes stay in the buffer";
        run.record(10, line);
        expected += line + "\r\n";
        // The file is looked at while the unit is still connected. A block may end in the middle
        // of a record, so the file on disk need not end with a complete line during the run.
        EXPECT_EQ(run.file("PELTOVAR.RES"), expected.substr(0, 1024));
        // A record longer than the buffer.
        const std::string longLine(2500, 'y');
        run.record(10, longLine);
        expected += longLine + "\r\n";
        EXPECT_EQ(run.file("PELTOVAR.RES"), expected.substr(0, 3072));
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.file("PELTOVAR.RES"), expected);
}

// Units 11 to 30 fill the 20 slots, and unit 31 is the first refused. Between them come a console
// record and a second opening of unit 11, neither of which may count against the limit.
TEST(Units, TwentyUnitsAtMost) {
    EngineRun run;
    int status = run([&](RecordIo& io) {
        for (int unit = 11; unit <= 30; ++unit)
            io.openUnit(unit, "f" + std::to_string(unit) + ".txt", OpenStatus::UNKNOWN);
        // The console takes no slot, and reopening a connected unit takes none.
        run.record(6, " console");
        io.openUnit(11, "f11.txt", OpenStatus::UNKNOWN);
        // Shows that the twentieth unit can really be written to; its record must also be complete
        // after the refused opening has ended the run.
        run.record(30, "last slot");
        io.openUnit(31, "f31.txt", OpenStatus::UNKNOWN);
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(run.platform.standardError,
              report("F6418: OPEN(f31.txt)", "too many units connected"));
    EXPECT_EQ(run.file("f30.txt"), "last slot\r\n");
    EXPECT_EQ(run.platform.standardOutput, "console\r\n");
}

// ---------------------------------------------------------------------------
// Ends of the run

struct StopCase {
    const char* what;
    std::vector<std::string> records;  // console records; a trailing '\\' leaves it open
    const char* message;               // nullptr: the stop without a message
    std::string expectedOutput;
};

// With earlier console output, the stop ends the open line and adds one empty line after its text;
// with none, the text stands without that extra line. A message is written as given: its leading
// blanks or "*" are not taken as carriage control, as the first character of a record would be.
TEST(Units, TheStopEndsTheLineAndLeavesOneEmptyLine) {
    const StopCase cases[] = {
        {"no line open", {}, nullptr, STOP},
        {"line open", {" last record"}, nullptr, "last record\r\n" + STOP + "\r\n"},
        {"prompt left open", {" Name? \\"}, nullptr, "Name? \r\n" + STOP + "\r\n"},
        {"message", {" last record"}, "  Columns out of range",
         "last record\r\n  Columns out of range\r\n\r\n"},
        {"message, no line open", {}, "* fatal *", "* fatal *\r\n"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRun run;
        run.start();
        int status = run([&](RecordIo& io) {
            for (const std::string& r : c.records) {
                // The empty check comes first because back() must not be called on an empty
                // string. The backslash is a mark of this table and is removed before writing, so
                // " Name? \" becomes " Name? " with the line left open.
                bool open = !r.empty() && r.back() == '\\';
                run.record(6, open ? r.substr(0, r.size() - 1) : r, open);
            }
            // Cases without a message simply return, and the run then makes the normal stop by
            // itself.
            if (c.message) io.stopRun(c.message, 0);
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(firstDifference(c.expectedOutput, run.platform.standardOutput), "");
        EXPECT_EQ(run.platform.standardError, "");
    }
}

// The record on unit 1 is far below one buffer, so it reaches the disk through the closing that
// the stop performs. The console had no output before, so the message is followed by a single line
// end.
TEST(Units, TheStopWritesEveryFileOut) {
    EngineRun run;
    int status = run([&](RecordIo& io) {
        io.openUnit(1, "PELTECHO.FIL", OpenStatus::UNKNOWN);
        run.record(1, "echo");
        io.stopRun("  Probabilities do not sum to 1", 0);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.file("PELTECHO.FIL"), "echo\r\n");
    EXPECT_EQ(run.platform.standardOutput, "  Probabilities do not sum to 1\r\n");
}

// How a run whose console is lost from its first write ends.
struct LostConsoleCase {
    // Serves as the trace label and also selects the ending in the test body, so a changed text
    // must be changed in both places.
    const char* what;
    int expectedStatus;
    std::string expectedErrors;  // before the report of the lost console
};

// A failing console does not end the run where it fails: the work goes on, the listing is finished
// and the loss is reported last. It turns the status of a normal stop from 0 into 1, but a fatal
// stop keeps its own 2. After a run-time error, that error's report comes first.
TEST(Units, ALostConsoleIsReportedWhenTheRunEndsWithEveryFileComplete) {
    const std::string lost =
        report("F6423: WRITE(CON)", "console output lost (standard output closed or broken pipe)");
    const LostConsoleCase cases[] = {
        {"stop", 1, ""},
        {"fatal stop", 2, ""},
        {"run-time error", 1, report("F6501: READ(CON)", "end of file encountered")},
    };
    for (const LostConsoleCase& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRun run;
        // Standard output accepts no bytes at all, so the very first console write fails.
        run.platform.standardOutputLimit = 0;
        const std::string what = c.what;
        int status = run([&](RecordIo& io) {
            run.record(6, " banner");
            io.openUnit(7, "out.lst", OpenStatus::UNKNOWN);
            // The listing amounts to 5,592 bytes, so five blocks go out while the console is
            // already failing and the last 472 bytes go out at the closing. Both ways of writing
            // must still work after the loss.
            for (int i = 1; i <= 300; ++i) {
                run.record(6, " console line");
                run.record(7, " listing line " + std::to_string(i));
            }
            if (what == "fatal stop") io.stopRun(" FATAL ERROR", 2);
            if (what == "run-time error") {
                std::int32_t value = 0;
                ItemDescriptor item = ItemDescriptor::integer(&value);
                // No input is set, so this read on unit 5 meets the end at once and raises F6501;
                // the report names the unit as CON.
                io.beginFreeRead(5, {&item, 1});
            }
        });
        EXPECT_EQ(status, c.expectedStatus);
        EXPECT_EQ(run.platform.standardOutput, "");
        EXPECT_EQ(firstDifference(c.expectedErrors + lost, peltovar::testing::withoutPlace(run.platform.standardError)), "");
        EXPECT_EQ(run.file("out.lst"), lines(300, " listing line "));
    }
}

struct TypedInputCase {
    const char* what;
    bool terminal;
    int expectedStatus;
    const char* discarded;  // nullptr: nothing discarded, the input left as it is
};

// The first read takes "12". A fatal stop then discards both remaining lines, while the run-time
// error has already read "abc" and discards one. Left in the terminal, such lines would go to
// whatever reads it next, for example a shell. A normal stop discards nothing, and redirected
// input is left alone in every case.
TEST(Units, ARunThatEndsEarlyDiscardsWhatWasTypedAtTheTerminalAndNotRead) {
    const TypedInputCase cases[] = {
        {"stop", true, 0, nullptr},
        {"fatal stop", true, 2, "abc\nnext line\n"},
        // The line of the bad value was read; the lines after it were not.
        {"run-time error", true, 1, "next line\n"},
        {"signal", true, 128 + SIGINT, "abc\nnext line\n"},
        {"fatal stop", false, 2, nullptr},
        {"run-time error", false, 1, nullptr},
        {"signal", false, 128 + SIGINT, nullptr},
    };
    for (const TypedInputCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.terminal ? " at a terminal" : ", input redirected"));
        EngineRun run;
        run.platform.inputIsTerminal = c.terminal;
        run.platform.standardInput = "12\nabc\nnext line\n";
        const std::string what = c.what;
        int status = run([&](RecordIo& io) {
            std::int32_t value = 0;
            ItemDescriptor item = ItemDescriptor::integer(&value);
            io.beginFreeRead(5, {&item, 1});
            io.endFreeRead();
            if (what == "stop") return;
            if (what == "fatal stop") io.stopRun(" FATAL ERROR", 2);
            // The signal is pending before the second read, which must notice it before taking a
            // line; that is why "abc" is among the discarded text. The run-time error case has no
            // branch here: the same read fails on "abc", which is not an integer.
            if (what == "signal") run.platform.signalPending = SIGINT;
            io.beginFreeRead(5, {&item, 1});
            io.endFreeRead();
        });
        EXPECT_EQ(c.expectedStatus, status);
        // The flag and the text are compared separately, since an empty text alone would not tell
        // a discard of nothing from no discard at all.
        EXPECT_EQ(c.discarded != nullptr, run.platform.discardedTypedInput);
        EXPECT_EQ(c.discarded ? c.discarded : "", run.platform.discardedInput);
    }
}

// Standard output and standard error as one stream, in the order of the
// writes, as a terminal or 2>&1 shows them.
struct MergedStreamsPlatform : MemoryPlatform {
    std::string merged;
    bool writeBytes(int handle, const char* data, long size, int& error) override {
        // The base class writes first, so its separate records of the two streams stay complete.
        // Bytes join the merged text after a successful write to one of the two standard handles;
        // writes to files pass through without being added.
        const bool ok = MemoryPlatform::writeBytes(handle, data, size, error);
        if (ok && (handle == STDOUT_HANDLE || handle == STDERR_HANDLE)) merged.append(data, size);
        return ok;
    }
};

struct StopWarningsCase {
    const char* what;
    bool listingOnErr;     // unit 7 connected to ERR gets " listing" first
    const char* message;   // nullptr: the stop without a message
    std::string console;   // standard output, the same as without the warnings
    std::string errors;    // standard error
    std::string merged;    // both in the order written; "": not checked
};

// Warnings are held back until the stop: the open console line is ended first, then the warnings
// go to standard error, then the stop's text to the console. Standard output alone must read as if
// there had been no warnings. The engine is driven directly here, because the test needs its own
// platform to see the order across both streams.
TEST(Units, TheStopWritesItsWarningsAfterTheConsoleAndBeforeItsMessage) {
    const std::string warnings = "w: one\r\nw: two\r\n";
    const StopWarningsCase cases[] = {
        {"line open", false, nullptr, "last record\r\n" + STOP + "\r\n", warnings,
         "last record\r\n" + warnings + STOP + "\r\n"},
        {"message", false, "* fatal *", "last record\r\n* fatal *\r\n\r\n", warnings,
         "last record\r\n" + warnings + "* fatal *\r\n\r\n"},
        // The unit's line is ended before the warnings, and not again at the closing.
        {"a unit on standard error with its line open", true, nullptr,
         "last record\r\n" + STOP + "\r\n", "listing\r\n" + warnings, ""},
    };
    for (const StopWarningsCase& c : cases) {
        SCOPED_TRACE(c.what);
        MergedStreamsPlatform platform;
        RecordIo io(platform);
        std::vector<std::uint8_t> format = compileFormat("(A)");
        // Stays -1 if no RunEnded arrives, so a stop that merely returned would fail the status
        // check below.
        int status = -1;
        try {
            if (c.listingOnErr) {
                io.openUnit(7, "ERR", OpenStatus::UNKNOWN);
                io.beginWrite(7, format);
                io.putText(" listing");
                io.endWrite();
            }
            io.beginWrite(6, format);
            io.putText(" last record");
            io.endWrite();
            io.warnAtStop("w: one");
            io.warnAtStop("w: two");
            if (c.message) io.stopRun(c.message, 0);
            // Reached without a message; with one, the call above has already left by throwing
            // RunEnded.
            io.stopRun();
        } catch (const RunEnded& ended) {
            status = ended.exitStatus;
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(firstDifference(c.console, platform.standardOutput), "");
        EXPECT_EQ(firstDifference(c.errors, platform.standardError), "");
        if (!c.merged.empty()) {
            EXPECT_EQ(firstDifference(c.merged, platform.merged), "");
        }
    }
}

TEST(Units, WarningsAreDroppedByARunTimeErrorAndKeptByAConsoleThatFailsAtTheStop) {
    {
        // Warnings belong to the stop, so a failed opening, which ends the run as a run-time
        // error, must leave standard error with its report and nothing else.
        EngineRun run;
        int status = run([&](RecordIo& io) {
            io.warnAtStop("w: dropped");
            io.openUnit(9, "missing.dat", OpenStatus::OLD);
        });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(run.platform.standardError, report("F6416: OPEN(missing.dat)", "file not found"));
    }
    // A console that fails at the stop fails as at the closing, warnings or
    // not: a lost one is reported after everything else, one on a full
    // device with the closing's report.
    const struct {
        const char* what;
        // The error number the failing console write gives. It decides the report: EPIPE means the
        // console is gone, ENOSPC that its device is full.
        int error;
        int status;
        std::string endReport;
    } consoles[] = {
        {"lost", EPIPE, 1,
         report("F6423: WRITE(CON)",
                "console output lost (standard output closed or broken pipe)")},
        {"full", ENOSPC, 1, report("F6422: CLOSE(CON)", "no space left on device")},
    };
    for (const auto& c : consoles) {
        // Each kind of failure is run with and without a warning: the status and the final report
        // must be the same, and the warning may add just its own line before that report.
        for (bool warned : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (warned ? ", warnings" : ", no warnings"));
            EngineRun run;
            run.platform.standardOutputLimit = 0;
            run.platform.standardOutputError = c.error;
            int status = run([&](RecordIo& io) {
                run.record(6, " last record");
                if (warned) io.warnAtStop("w: kept");
            });
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(run.platform.standardError,
                      std::string(warned ? "w: kept\r\n" : "") + c.endReport);
        }
    }
}

TEST(Units, ASignalThatEndsAWaitOfTheClosingEndsTheRunAsASignalDoes) {
    // The console's last output gives way to a signal at the normal stop and
    // at the closing after a run-time error: the signal's report and status,
    // after the run-time error's own report, and no report of a lost console.
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "run-time error" : "normal stop");
        EngineRun run;
        run.platform.standardOutputLimit = 0;
        run.platform.standardOutputError = EINTR;
        // The failing write of the console also delivers signal 15, as when a signal interrupts a
        // wait.
        run.platform.signalAtOutputFailure = 15;
        run.addFile("data.txt", "x\n");
        int status = run([&](RecordIo& io) {
            io.openUnit(9, "data.txt", OpenStatus::OLD);
            run.record(6, " last record");
            if (failing) {
                std::int32_t value = 0;
                ItemDescriptor item = ItemDescriptor::integer(&value);
                io.beginFreeRead(9, {&item, 1});
            }
        });
        // 143 is 128 + 15. The signal's status also replaces the 1 that the run-time error alone
        // would give.
        EXPECT_EQ(status, 143);
        EXPECT_EQ(peltovar::testing::withoutPlace(run.platform.standardError),
                  (failing ? report("F6101: READ(data.txt)", "invalid INTEGER") : "") +
                      report("F6424: CLOSE(CON)", "run interrupted by a signal"));
    }
}

// Three units are in use, and the report must name the one whose statement failed, under its
// trimmed name. The console line is ended but the text of the normal stop is missing, and the echo
// on the unit not involved is still written out.
TEST(Units, ARunTimeErrorNamesTheStatementAndItsUnit) {
    EngineRun run;
    // The file is empty, so the first read meets the end of the file as soon as it begins.
    run.addFile("data.txt", "");
    int status = run([&](RecordIo& io) {
        io.openUnit(1, "PELTECHO.FIL", OpenStatus::UNKNOWN);
        io.openUnit(9, " data.txt ", OpenStatus::OLD);
        run.record(1, "echo");
        run.record(6, " console line");
        std::int32_t value = 0;
        ItemDescriptor item = ItemDescriptor::integer(&value);
        io.beginFreeRead(9, {&item, 1});
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(peltovar::testing::withoutPlace(run.platform.standardError), report("F6501: READ(data.txt)", "end of file encountered"));
    EXPECT_EQ(run.platform.standardOutput, "console line\r\n");
    EXPECT_EQ(run.file("PELTECHO.FIL"), "echo\r\n");
}

}  // namespace
