// A run-time error on its way from where it is met to the engine's entry point that ends the run.
#pragma once

#include <optional>
#include <string>

namespace peltovar {

enum class StatementKind { none, open, read, write, close };

// Thrown where a run-time error, or a signal that ends the run, is met, and
// caught only at the engine's entry points: the entry point fills in what
// the thrower left unset from the statement under way (or the OPEN in
// progress), ends that statement, then ends the run with the report.
struct RunTimeError {
    explicit RunTimeError(int errorNumber) : number(errorNumber) {}

    int number;
    // The signal that ends the run, its report F6424; 0 for an error.
    int signal = 0;
    // The statement the report names; unset: the one under way.
    std::optional<StatementKind> statement;
    // The unit the report names; unset: the statement's.
    std::optional<std::string> unitName;
    // The line after the message that says where the statement stood in its
    // input (without its "- " and line end), empty for none; unset: the
    // statement's own place for `number`.
    std::optional<std::string> place;
};

// Run-time error `number`, its report naming what the entry point finds.
[[noreturn]] inline void raiseRunTimeError(int number) { throw RunTimeError(number); }

}  // namespace peltovar
