// What every statement under way holds: its unit, and its kind for the reports of its run-time errors.
#pragma once

#include <string>

#include "recordio/run_time_error.h"
#include "recordio/unit_entry.h"
#include "recordio/unit_table.h"

namespace peltovar {

// The common part of the statement objects: made when a statement begins and
// gone when it ends. They keep no storage of their own; what outlives a
// statement (the records, the free-format reader) is the engine's and lent to them.
class Statement {
public:
    StatementKind kind() const { return kind_; }
    const std::string& unitName() const { return unit_->fileName; }

protected:
    Statement(StatementKind kind, UnitTable& units, UnitEntry& entry)
        : units_(units), unit_(&entry), kind_(kind) {}
    ~Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The report names the statement, and for a READ where it stood, as
    // the engine's entry point finds them.
    [[noreturn]] static void runTimeError(int number) { raiseRunTimeError(number); }

    UnitTable& units_;
    UnitEntry* const unit_;
    StatementKind kind_;
};

}  // namespace peltovar
