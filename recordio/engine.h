// The record I/O engine: the unit table, the statement under way, and the storage lent to it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "recordio/format_interpreter.h"
#include "recordio/free_format_reader.h"
#include "recordio/free_read_statement.h"
#include "recordio/invariant.h"
#include "recordio/item_descriptor.h"
#include "recordio/platform.h"
#include "recordio/read_statement.h"
#include "recordio/record_io.h"
#include "recordio/unit_entry.h"
#include "recordio/unit_table.h"
#include "recordio/write_statement.h"

namespace peltovar {

class RecordIoEngine {
public:
    // fileNames: the command-line arguments that name files left blank, in order.
    RecordIoEngine(Platform& platform, std::vector<std::string> fileNames);
    ~RecordIoEngine();

    UnitTable& units() { return units_; }

    // Each entry below is one entry into the engine: a run-time error met
    // in it ends the statement under way, then the run, with the report
    // (endRun); RunEnded leaves it.

    // OPEN: the name as given, blank for the blank-name procedure; `hint`,
    // when given, is a further line of the report of an OPEN that fails.
    void openUnit(int unit, std::string_view name, OpenStatus status, std::string_view hint = {}) {
        asEntry([&] { open(unit, name, status, hint); });
    }
    std::uint64_t findFurtherData(int unit);
    std::string_view unitFileName(int unit) {
        const UnitEntry* found = units_.find(unit, true);
        return found ? std::string_view(found->fileName) : std::string_view();
    }
    void reserveName(int unit, std::string name) {
        asEntry([&] { units_.reserveName(unit, std::move(name)); });
    }

    // Formatted write.
    void beginWrite(int unit, FormatProgram program);
    void putItem(const ItemDescriptor& item) {
        asEntry([&] { underWay<FormattedWrite>().putItem(item); });
    }
    void putInterleaved(const ItemDescriptor& first, const ItemDescriptor& second) {
        asEntry([&] { underWay<FormattedWrite>().putInterleaved(first, second); });
    }
    void putInteger(std::int32_t value) {
        asEntry([&] { underWay<FormattedWrite>().putInteger(value); });
    }
    void putDouble(double value) {
        asEntry([&] { underWay<FormattedWrite>().putDouble(value); });
    }
    void putText(const char* text, std::int32_t length) {
        asEntry([&] { underWay<FormattedWrite>().putText(text, length); });
    }
    void endWrite() {
        asEntry([&] { underWay<FormattedWrite>().end(); });
        finishStatement();
    }
    void writeListDirected(int unit, std::span<const std::int32_t> ints,
                           std::span<const double> doubles);
    // One record of the given bytes, as a write statement writes its record.
    void writeRecord(int unit, const char* bytes, std::size_t size);
    // Records written to `source` from here to endCopies are written to each
    // unit of `targets` as well, after them and statement by statement, as
    // separate write statements would write them: each record is edited once.
    // The targets are looked up (opened if need be) here.
    void beginCopies(int source, std::span<const int> targets);
    void endCopies();

    // Reads.
    void beginFreeRead(int unit, std::span<const ItemDescriptor> items);
    void continueFreeRead(std::span<const ItemDescriptor> items) {
        asEntry([&] { underWay<FreeRead>().transfer(items); });
    }
    ReadEnd endFreeRead() {
        const ReadEnd found = asEntry([&] { return underWay<FreeRead>().end(); });
        finishStatement();
        return found;
    }
    void beginFormattedRead(int unit, FormatProgram program, std::span<const ItemDescriptor> items);
    void continueFormattedRead(std::span<const ItemDescriptor> items) {
        asEntry([&] { underWay<FormattedRead>().transfer(items); });
    }
    ReadEnd endFormattedRead() {
        const ReadEnd found = asEntry([&] { return underWay<FormattedRead>().end(); });
        finishStatement();
        return found;
    }

    // Between statements, during a long computation for the file
    // `fileName`: a signal that asked the run to end ends it, reported as
    // for a WRITE to the file.
    void endIfInterrupted(std::string_view fileName);
    // Run-time error `number` for the statement under way, or between
    // statements for the unit of the last one.
    [[noreturn]] void runTimeError(int number);
    void warnAtStop(std::string_view line) { units_.runEnding().warnAtStop(line); }
    [[noreturn]] void stopRun(const std::string_view* message, int exitStatus);

private:
    // `work` as one entry into the engine (see above).
    template <class Work>
    std::invoke_result_t<Work&> asEntry(Work&& work) {
        try {
            return work();
        } catch (RunTimeError& error) {
            endRun(error);
        }
    }
    // The end of the run that `error` asks for: what its thrower left unset
    // is that of the OPEN in progress, else of the statement under way, else
    // (between statements) no statement and the last one's unit; then the
    // statement ends, and the run with the report.
    [[noreturn]] void endRun(RunTimeError& error);
    void open(int unit, std::string_view name, OpenStatus status, std::string_view hint);
    // The entry a statement on `unit` uses, the unit opened first if need be.
    UnitEntry& lookup(int unit, bool forRead) {
        if (UnitEntry* found = units_.find(unit, forRead)) return *found;
        open(unit, "", OpenStatus::UNKNOWN, {});
        return lookup(unit, forRead);
    }
    // The statement under way, of the kind the caller knows it to be.
    template <class S>
    S& underWay() {
        S* s = std::get_if<S>(&underWayStatement_);
        // A transfer or an end without its statement's beginning is a misuse
        // of the engine, named and stopped in every build.
        PELTOVAR_ASSERT(s != nullptr, "a transfer is made only while a statement of its kind is under way");
        return *s;
    }
    // Makes the statement object of a statement beginning on `entry`.
    template <class S, class... Lent>
    S& startStatement(UnitEntry& entry, Lent&... lent) {
        S& s = underWayStatement_.emplace<S>(units_, entry, lent...);
        lastUnitName_ = &entry.fileName;
        units_.runEnding().checkInterrupt();
        return s;
    }
    void finishStatement() { underWayStatement_.emplace<std::monostate>(); }

    // The statement under way, first in the engine so that the engine's
    // address is its address. Subtle: the destructor ends it first, as it may
    // still use the storage below (a run that a signal or a stop ended while
    // it was under way: RunEnded leaves it alive).
    std::variant<std::monostate, FormattedWrite, ListWrite, RecordWrite, FormattedRead, FreeRead,
                 CopyWrite>
        underWayStatement_;
    UnitTable units_;

    // The storage lent to the statements (the destructor ends the statement
    // under way before any of it goes): the output record, the input record
    // of a formatted read, the free-format reader.
    OutputRecordStorage outputRecord_;
    std::vector<char> inRecord_;
    FreeFormatReader freeReader_;
    // The records of the copies under way (beginCopies), and where they go.
    CopiedRecords copies_;
    std::vector<UnitEntry*> copyTargets_;
    int copySource_ = 0;
    bool copying_ = false;
    // A target translates literal text: the records keep its marks.
    bool copiesMarked_ = false;

    // The unit of the last statement, or of the last OPEN.
    const std::string* lastUnitName_ = &openName_;
    std::string openName_;
    // The further line of the report of the OPEN under way.
    std::string openHint_;
    bool opening_ = false;
};

}  // namespace peltovar
