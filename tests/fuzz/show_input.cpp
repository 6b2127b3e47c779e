// Runs inputs of a fuzz target once, outside libFuzzer, and shows what each
// run did: the problem found (if any) and, for the I/O targets, the exit
// status, standard output and standard error, and the files left behind (CR
// shown as <CR>, LF as <LF> and a line break, other control bytes as <XX>).
//
//   show_input format_read|free_read|whole_job|digits FILE...
#include <iostream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_entries.h"
#include "tests/test_support.h"

using peltovar::testing::visible;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: show_input format_read|free_read|whole_job|digits FILE...\n";
        return 2;
    }
    const std::string target = argv[1];
    int failures = 0;
    for (int a = 2; a < argc; ++a) {
        const std::string bytes = peltovar::testing::readFile(argv[a]).value_or("");
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const std::uint8_t none = 0;
        if (bytes.empty()) data = &none;
        peltovar::fuzz::Transcript transcript;
        std::string problem;
        if (target == "format_read") {
            problem = peltovar::fuzz::runFormatRead(data, bytes.size(), &transcript);
        } else if (target == "free_read") {
            problem = peltovar::fuzz::runFreeRead(data, bytes.size(), &transcript);
        } else if (target == "whole_job") {
            problem = peltovar::fuzz::runWholeJob(data, bytes.size(), &transcript);
        } else if (target == "digits") {
            problem = peltovar::fuzz::runDigits(data, bytes.size());
        } else {
            std::cerr << "unknown target " << target << "\n";
            return 2;
        }
        std::cout << "==== " << argv[a] << "\n";
        std::cout << "problem: " << (problem.empty() ? "none" : problem) << "\n";
        if (!problem.empty()) ++failures;
        // The digits target runs no job: the problem is all there is to show.
        if (target == "digits") continue;
        std::cout << "exit status: " << transcript.status << "\n";
        std::cout << "== standard output:\n" << visible(transcript.standardOutput) << "\n";
        std::cout << "== standard error:\n" << visible(transcript.standardError) << "\n";
        for (const auto& [name, contents] : transcript.files) {
            std::cout << "== file " << name << ":\n" << visible(contents) << "\n";
        }
    }
    return failures == 0 ? 0 : 1;
}
