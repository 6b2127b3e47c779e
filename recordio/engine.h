// The record I/O engine: the unit table, the statement under way, and the storage lent to it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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

    // OPEN: the name as given, blank for the blank-name procedure; `hint`,
    // when given, is a further line of the report of an OPEN that fails.
    void openUnit(int unit, std::string_view name, OpenStatus status, std::string_view hint = {});
    std::uint64_t findFurtherData(int unit);
    std::string_view unitFileName(int unit) {
        const UnitEntry* entry = units_.find(unit, true);
        return entry ? std::string_view(entry->fileName) : std::string_view();
    }
    // The entry a statement on `unit` uses, the unit opened first if need be.
    UnitEntry& lookup(int unit, bool forRead) {
        if (UnitEntry* entry = units_.find(unit, forRead)) return *entry;
        openUnit(unit, "", OpenStatus::UNKNOWN);
        return lookup(unit, forRead);
    }

    // Formatted write.
    void beginWrite(int unit, FormatProgram program);
    void putItem(const ItemDescriptor& item) { underWay<FormattedWrite>().putItem(item); }
    void putInterleaved(const ItemDescriptor& first, const ItemDescriptor& second) {
        underWay<FormattedWrite>().putInterleaved(first, second);
    }
    void putInteger(std::int32_t value) { underWay<FormattedWrite>().putInteger(value); }
    void putDouble(double value) { underWay<FormattedWrite>().putDouble(value); }
    void putText(const char* text, std::int32_t length) {
        underWay<FormattedWrite>().putText(text, length);
    }
    void endWrite() {
        underWay<FormattedWrite>().end();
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
        underWay<FreeRead>().transfer(items);
    }
    ReadEnd endFreeRead() {
        const ReadEnd found = underWay<FreeRead>().end();
        finishStatement();
        return found;
    }
    void beginFormattedRead(int unit, FormatProgram program, std::span<const ItemDescriptor> items);
    void continueFormattedRead(std::span<const ItemDescriptor> items) {
        underWay<FormattedRead>().transfer(items);
    }
    ReadEnd endFormattedRead() {
        const ReadEnd found = underWay<FormattedRead>().end();
        finishStatement();
        return found;
    }

private:
    // The tag of an OPEN while it opens its unit, else that of the statement
    // under way; between statements, the last one's unit name stays.
    ReportTag reportTag() const {
        if (opening_) {
            return {StatementKind::open, openName_, openHint_.empty() ? nullptr : &openHint_};
        }
        if (underWay_) return underWay_->reportTag();
        return {StatementKind::none, *lastUnitName_};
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
        underWay_ = &s;
        lastUnitName_ = &entry.fileName;
        units_.runEnding().checkInterrupt();
        return s;
    }
    void finishStatement() {
        underWay_ = nullptr;
        underWayStatement_.emplace<std::monostate>();
    }

    // The statement under way, first in the engine so that the engine's
    // address is its address. Subtle: the destructor ends it first, as it may
    // still use the storage below (a run that ended in a statement).
    std::variant<std::monostate, FormattedWrite, ListWrite, RecordWrite, FormattedRead, FreeRead,
                 CopyWrite>
        underWayStatement_;
    // What the unit table asks for the reports: reportTag().
    class TagSource final : public StatementUnderWay {
    public:
        explicit TagSource(const RecordIoEngine& engine) : engine_(engine) {}
        ReportTag reportTag() const override { return engine_.reportTag(); }

    private:
        const RecordIoEngine& engine_;
    };
    TagSource tagSource_{*this};
    UnitTable units_;

    // The storage lent to the statements (the destructor ends the statement
    // under way before any of it goes): the decoded steps of a written
    // format and those of a format read with, the output record, the input
    // record of a formatted read, the free-format reader.
    std::vector<FormatStep> decodedSteps_;
    DecodeCache readSteps_;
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

    // The common part of the statement under way.
    const Statement* underWay_ = nullptr;
    const std::string* lastUnitName_ = &openName_;
    std::string openName_;
    // The further line of the report of the OPEN under way.
    struct OpenHint final : ReportPlace {
        std::string text;
        bool empty() const { return text.empty(); }
        std::string where(int) const override { return text; }
    };
    OpenHint openHint_;
    bool opening_ = false;
};

}  // namespace peltovar
