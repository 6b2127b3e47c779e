// What every statement under way holds: its unit and the tag its run-time error reports give.
#pragma once

#include "recordio/unit_entry.h"
#include "recordio/unit_table.h"

namespace peltovar {

// The common part of the statement objects: made when a statement begins and
// gone when it ends. They keep no storage of their own; what outlives a
// statement (records, decoded formats) is the engine's and lent to them.
class Statement {
public:
    ReportTag reportTag() const { return {kind_, unit_->fileName, place_}; }

protected:
    Statement(StatementKind kind, UnitTable& units, UnitEntry& entry)
        : units_(units), unit_(&entry), kind_(kind) {}
    ~Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    [[noreturn]] void runTimeError(int number) { units_.runEnding().runTimeError(number); }

    UnitTable& units_;
    UnitEntry* const unit_;
    StatementKind kind_;
    // A READ tells where in its input an error was met.
    const ReportPlace* place_ = nullptr;
};

}  // namespace peltovar
