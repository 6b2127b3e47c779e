// End-to-end sessions at a real terminal: the program on a pseudo-terminal,
// answers typed after their prompts, and the screen a person sees.
#include <gtest/gtest.h>

#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/process_runner.h"
#include "tests/test_support.h"

namespace peltovar::testing {
namespace {

namespace fs = std::filesystem;

constexpr char CTRL_Z = '\x1a';
constexpr char CTRL_C = '\x03';
constexpr char SCRATCH_KIND[] = "terminal";

// The child's environment: the test's own, with every locale variable removed
// and the given settings added.
std::vector<std::string> localeEnvironment(const std::vector<std::string>& settings) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        if (entry.starts_with("LC_") || entry.starts_with("LANG=") || entry.starts_with("LANGUAGE="))
            continue;
        entries.emplace_back(entry);
    }
    entries.insert(entries.end(), settings.begin(), settings.end());
    return entries;
}

// The program on a pseudo-terminal with the locale settings.
Launch terminal(const std::vector<std::string>& settings) {
    return {.console = Console::terminal, .environment = localeEnvironment(settings)};
}

#define SKIP_WITHOUT_TERMINAL(session)                                                    \
    do {                                                                                  \
        if (!(session).started())                                                         \
            GTEST_SKIP() << "this machine has no pseudo-terminals (" << (session).startError() \
                         << ")";                                                          \
    } while (false)

// Types a line and presses Enter.
void typeLine(Process& session, std::string_view line) {
    session.type(std::string(line) + "\r");
}

// The lines of a screen fed with the bytes a terminal received: CR goes to the
// start of the line, LF to the next line, other bytes are written in place.
std::vector<std::string> screenLines(const std::string& bytes) {
    std::vector<std::string> lines(1);
    std::size_t row = 0, column = 0;
    for (char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            if (++row == lines.size()) lines.emplace_back();
        } else if (c == '\b') {
            if (column > 0) --column;
        } else {
            std::string& line = lines[row];
            if (line.size() <= column) line.resize(column + 1, ' ');
            line[column++] = c;
        }
    }
    return lines;
}

// Expects the lines of block to stand one after another on the screen.
void expectLines(const std::vector<std::string>& screen, const std::vector<std::string>& block) {
    std::size_t first = 0;
    while (first < screen.size() && screen[first] != block.front()) ++first;
    std::string shown;
    for (const std::string& line : screen) shown += "[" + visible(line) + "]\n";
    ASSERT_LT(first, screen.size()) << "no line [" << block.front() << "] on the screen:\n"
                                    << shown;
    for (std::size_t i = 0; i < block.size(); ++i) {
        ASSERT_LT(first + i, screen.size()) << "the screen ends early:\n" << shown;
        EXPECT_EQ("[" + visible(block[i]) + "]", "[" + visible(screen[first + i]) + "]")
            << "screen line " << first + i << ":\n" << shown;
    }
}

const char TITLE_PROMPT[] = "Enter title of job - ";
const char SOURCE_PROMPT[] = "Data from screen (=0) or from file (=1)    - ";
const char LISTING_PROMPT[] = "Enter name of output file                  - ";
const char SIZE_PROMPT[] = "Enter number of rows and columns           - ";
const char KIND_PROMPT[] = "Frequencies (=0), probabilities (=1)       - ";
const char FORMAT_PROMPT[] = "Enter integer data format; blank is free   - ";

// A 2 by 3 job typed at the terminal, each answer after its prompt.
void typeKeyboardJob(Process& session, const std::string& title) {
    const std::pair<std::string, std::string> steps[] = {
        {TITLE_PROMPT, title},
        {SOURCE_PROMPT, "0"},
        {LISTING_PROMPT, "out.lst"},
        {SIZE_PROMPT, "2 3"},
        {KIND_PROMPT, "0"},
        {FORMAT_PROMPT, ""},
        // The prompts that end their line are followed by the line end that
        // comes before a read; the terminal shows it as CR CR LF.
        {"( 3 numbers) in free format\r\r\n", "1 1 2"},
        {" Row   1\r\r\n\r\r\n", "10 20 30"},
        {" Row   2\r\r\n\r\r\n", "5 5 5"},
    };
    for (const auto& [prompt, answer] : steps) {
        ASSERT_TRUE(session.waitFor(prompt))
            << "no prompt [" << visible(prompt) << "]:\n" << visible(session.output());
        typeLine(session, answer);
    }
}

std::string keyboardJobEcho(const std::string& title) {
    return textRecord(title) + integerRecord({0}) + textRecord("out.lst") +
           integerRecord({2, 3}) + integerRecord({0}) + textRecord("", 40) +
           std::string(8, ' ') + "1.000000000000000" + std::string(8, ' ') +
           "1.000000000000000" + std::string(8, ' ') + "2.000000000000000" + CRLF +
           integerRecord({10, 20, 30}) + integerRecord({5, 5, 5});
}

TEST(TerminalSessionTest, EachAnswerStandsOnItsPromptsLineAndTheNextRecordBelow) {
    ScratchDir dir(SCRATCH_KIND);
    Process session(dir.path(), terminal({"LC_ALL=C"}));
    SKIP_WITHOUT_TERMINAL(session);
    typeKeyboardJob(session, "Terminal job");
    if (HasFatalFailure()) return;
    RunResult outcome = session.finish();
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(0, outcome.exitStatus) << visible(outcome.err);
    // Row 2's expected frequencies are below 5.
    EXPECT_EQ(smallExpectedWarning(2), outcome.err);

    // The answer follows its prompt as echoed by the terminal, and the next
    // prompt begins the following line with nothing written between.
    const std::string dialogBytes = std::string(TITLE_PROMPT) + "Terminal job" + CRLF +
                                    SOURCE_PROMPT + "0" + CRLF + LISTING_PROMPT;
    EXPECT_NE(std::string::npos, outcome.out.find(dialogBytes))
        << visible(outcome.out);
    // After a typed row the next row's prompt starts at once on the next line.
    EXPECT_NE(std::string::npos, outcome.out.find("10 20 30" + CRLF + " Row   2"))
        << visible(outcome.out);

    std::vector<std::string> screen = screenLines(outcome.out);
    expectLines(screen, {
        std::string(TITLE_PROMPT) + "Terminal job",
        std::string(SOURCE_PROMPT) + "0",
        std::string(LISTING_PROMPT) + "out.lst",
        std::string(SIZE_PROMPT) + "2 3",
        "Input comparison distribution:",
        std::string(KIND_PROMPT) + "0",
        "Data input format - invalid formats are taken to be FREE",
        FORMAT_PROMPT,
        "",
        "Terminal job",
    });
    expectLines(screen, {
        "Supply frequencies of comparison distribution ( 3 numbers) in free format",
        "1 1 2",
        "",
        "The comparison probability distribution is:",
    });
    // Each row prompt is a line with the row number and a line of one blank,
    // which the terminal gets without it; the row is typed on the line below.
    expectLines(screen, {
        "Supply   2 rows of   3 frequencies each, in free format",
        " Row   1",
        "",
        "10 20 30",
        " Row   2",
        "",
        "5 5 5",
        "",
        "",
        "The critical Chi-square values for this problem are:",
    });
    expectLines(screen, {
        "                            SUCCESFUL END OF PROGRAM",
        "Stop - Program terminated.",
        "",
    });
    // A line that ends in a blank is a prompt whose answer was left empty:
    // the records that end their line reach the terminal without their
    // trailing blanks, the prompts left open for an answer with them.
    for (const std::string& line : screen) {
        if (line.ends_with(' ')) {
            EXPECT_EQ(FORMAT_PROMPT, line);
        }
    }
    // One empty line follows the stop message, and the cursor stands on the line below it.
    ASSERT_GE(screen.size(), 3u);
    EXPECT_EQ("Stop - Program terminated.", screen[screen.size() - 3]);
    EXPECT_EQ("", screen[screen.size() - 2]);
    EXPECT_EQ("", screen.back());

    EXPECT_BYTES(keyboardJobEcho("Terminal job"), fileText(dir / "PELTECHO.FIL"));
}

struct TypedLineCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> steps;  // prompt, then the bytes typed
    std::string expectedErr;
    std::string expectedEcho;
};

std::string letters(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += static_cast<char>('a' + i % 26);
    return out;
}

TEST(TerminalSessionTest, TypedLinesAreLimitedTo130CharactersAndCtrlZEndsTheInput) {
    const std::string endOfFile = report("F6501: READ(CON)", "end of file encountered");
    const std::string overflow = report("F6407: READ(CON)", "terminal buffer overflow");
    const std::string ctrlZLine = std::string(1, CTRL_Z) + "\r";
    const TypedLineCase cases[] = {
        {"a line of 130 characters is read",
         {{TITLE_PROMPT, letters(130) + "\r"}, {SOURCE_PROMPT, ctrlZLine}},
         endOfFile,
         textRecord(letters(80))},
        {"a line of 131 characters is refused", {{TITLE_PROMPT, letters(131) + "\r"}}, overflow,
         ""},
        {"a line longer than the buffer is refused", {{TITLE_PROMPT, letters(300) + "\r"}},
         overflow, ""},
        {"Ctrl-Z alone on a line", {{TITLE_PROMPT, ctrlZLine}}, endOfFile, ""},
        // What is typed before the Ctrl-Z on its line is not read.
        {"Ctrl-Z after values",
         {{TITLE_PROMPT, "Ctrl-Z job\r"}, {SOURCE_PROMPT, "1 2" + ctrlZLine}},
         endOfFile,
         textRecord("Ctrl-Z job")},
        // Only a Ctrl-Z that ends its line ends the input; inside a line it is text.
        {"Ctrl-Z inside a line",
         {{TITLE_PROMPT, std::string("ab") + CTRL_Z + "cd\r"}, {SOURCE_PROMPT, ctrlZLine}},
         endOfFile,
         textRecord(std::string("ab") + CTRL_Z + "cd")},
    };
    for (const TypedLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        Process session(dir.path(), terminal({"LC_ALL=C"}));
        SKIP_WITHOUT_TERMINAL(session);
        for (const auto& [prompt, typed] : c.steps) {
            ASSERT_TRUE(session.waitFor(prompt))
                << "no prompt [" << prompt << "]:\n" << visible(session.output());
            session.type(typed);
        }
        RunResult outcome = session.finish();
        expectEnd(outcome, 1, c.expectedErr);
        EXPECT_BYTES(c.expectedEcho, fileText(dir / "PELTECHO.FIL"));
    }
}

// What the program was typed and did not read is not left to the shell that
// reads the terminal after it: at a run-time error or a fatal stop the
// terminal's input is discarded.
TEST(TerminalSessionTest, WhatWasTypedAndNotReadIsDiscardedWhenTheRunEndsEarly) {
    const struct {
        const char* name;
        std::string typed;  // at the title prompt, at once
        int exitStatus;
        std::string err;
    } cases[] = {
        // The title line is too long; the rest of it and the next line wait unread.
        {"a line of 140 characters, then another",
         std::string(140, 'B') + "\r" + "echo typed for the shell\r", 1,
         report("F6407: READ(CON)", "terminal buffer overflow")},
        // 21 columns stop the run; the line typed ahead waits unread.
        {"a fatal stop with a line typed ahead",
         "Fatal job\r0\rout.lst\r2 21\recho typed for the shell\r", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        Process session(dir.path(), terminal({"LC_ALL=C"}));
        SKIP_WITHOUT_TERMINAL(session);
        ASSERT_TRUE(session.waitFor(TITLE_PROMPT)) << visible(session.output());
        session.type(c.typed);
        RunResult outcome = session.awaitEnd();
        expectEnd(outcome, c.exitStatus, c.err);
        EXPECT_EQ("", visible(session.unreadTypedInput()));
    }
}

TEST(TerminalSessionTest, CtrlCAtAPromptEndsTheRunInOrder) {
    ScratchDir dir(SCRATCH_KIND);
    Process session(dir.path(), terminal({"LC_ALL=C"}));
    SKIP_WITHOUT_TERMINAL(session);
    ASSERT_TRUE(session.waitFor(TITLE_PROMPT)) << visible(session.output());
    typeLine(session, "Interrupted job");
    ASSERT_TRUE(session.waitFor(SOURCE_PROMPT)) << visible(session.output());
    // The terminal turns Ctrl-C into SIGINT for the program.
    session.type(std::string(1, CTRL_C));
    RunResult outcome = session.finish();
    expectEnd(outcome, 128 + SIGINT,
                 report("F6424: READ(CON)", "run interrupted by a signal"));
    EXPECT_BYTES(textRecord("Interrupted job"), fileText(dir / "PELTECHO.FIL"));
}

// ---------------------------------------------------------------------------
// The code page of the console.

bool localeAvailable(const char* name) {
    locale_t probe = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (probe == static_cast<locale_t>(nullptr)) return false;
    freelocale(probe);
    return true;
}

bool isValidUtf8(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 2) return false;
        i += length;
    }
    return true;
}

// A title typed in UTF-8 letters, 14 bytes for 10 characters.
const std::string UTF8_TITLE = "T\xC3\xABst j\xC3\xB6" "b \xE2\x95\x90";

TEST(TerminalCodePageTest, BoxCharactersArriveInTheTerminalsCharacterSet) {
    const struct {
        const char* name;
        std::vector<std::string> settings;
        bool utf8;
        std::string bannerTop;    // the banner's first line after its 30 blanks
        std::string resultsRule;  // the start of the rule above the results heading
    } cases[] = {
        {"LANG=C.UTF-8", {"LANG=C.UTF-8"}, true,
         "\xE2\x95\x94" + repeated("\xE2\x95\x90", 10) + "\xE2\x95\x97",
         repeated("\xE2\x94\x80", 4) + repeated("\xE2\x94\xAC", 2) + "\xE2\x94\x80"},
        {"LC_ALL=C", {"LC_ALL=C", "LANG=C.UTF-8"}, false,
         "\xC9" + repeated("\xCD", 10) + "\xBB", "\xC4\xC4\xC4\xC4\xC2\xC2\xC4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.utf8 && !localeAvailable("C.UTF-8")) {
            std::cout << "[ SKIPPED  ] " << c.name << ": the locale C.UTF-8 is not installed\n";
            continue;
        }
        ScratchDir dir(SCRATCH_KIND);
        Process session(dir.path(), terminal(c.settings));
        SKIP_WITHOUT_TERMINAL(session);
        typeKeyboardJob(session, UTF8_TITLE);
        if (HasFatalFailure()) return;
        RunResult outcome = session.finish();
        EXPECT_EQ(0, outcome.exitStatus) << visible(outcome.err);
        const std::string& bytes = outcome.out;
        EXPECT_EQ(0u, bytes.find(std::string(30, ' ') + c.bannerTop + "\r\r\n"))
            << visible(bytes.substr(0, 200));
        std::size_t rule = bytes.find("RESULTS\r\r\n");
        ASSERT_NE(std::string::npos, rule) << visible(bytes);
        EXPECT_EQ(c.resultsRule, bytes.substr(rule + 10, c.resultsRule.size()))
            << visible(bytes.substr(rule, 80));
        // The title's bytes are shown as typed: the summary's first line holds
        // them, without the blanks that pad the field to 80 bytes.
        std::string titleLine = "\r\r\n" + UTF8_TITLE + "\r\r\n";
        EXPECT_NE(std::string::npos, bytes.find(titleLine)) << visible(bytes);
        if (c.utf8) {
            EXPECT_TRUE(isValidUtf8(bytes)) << visible(bytes);
        }
        EXPECT_BYTES(keyboardJobEcho(UTF8_TITLE), fileText(dir / "PELTECHO.FIL"));
    }
}

// The whole job with standard input and output redirected to pipes.
std::string redirectedOutput(const std::vector<std::string>& settings, int& exitStatus) {
    ScratchDir dir(SCRATCH_KIND);
    Process run(dir.path(), {.environment = localeEnvironment(settings)});
    const std::string input = UTF8_TITLE + "\n0\nout.lst\n2 3\n0\n\n1 1 2\n10 20 30\n5 5 5\n";
    if (!run.type(input)) ADD_FAILURE() << "the program did not take all the answers";
    RunResult outcome = run.finish();
    exitStatus = outcome.exitStatus;
    return outcome.out;
}

TEST(TerminalCodePageTest, RedirectedOutputIsTheSameInEveryLocale) {
    int plainStatus = -1, utf8Status = -1;
    std::string plain = redirectedOutput({"LC_ALL=C"}, plainStatus);
    std::string utf8 = redirectedOutput({"LANG=C.UTF-8"}, utf8Status);
    EXPECT_EQ(0, plainStatus);
    EXPECT_EQ(0, utf8Status);
    EXPECT_EQ(plain, utf8) << firstDifference(plain, utf8);
    // Not a terminal: the code page 437 bytes go out unchanged.
    EXPECT_EQ(0u, plain.find(std::string(30, ' ') + "\xC9" + repeated("\xCD", 10) + "\xBB\r\n"))
        << visible(plain.substr(0, 200));
}

}  // namespace
}  // namespace peltovar::testing
