// The engine: its entries, the end of a run a run-time error ends, OPEN, the begins of the statements.
#include <algorithm>
#include <type_traits>
#include <utility>

#include "recordio/engine.h"

namespace peltovar {

RecordIoEngine::RecordIoEngine(Platform& platform, std::vector<std::string> fileNames)
    : units_(platform, std::move(fileNames)) {
    inRecord_.reserve(1024);
}

RecordIoEngine::~RecordIoEngine() { underWayStatement_.emplace<std::monostate>(); }

void RecordIoEngine::endRun(RunTimeError& error) {
    if (opening_) {
        if (!error.statement) error.statement = StatementKind::open;
        if (!error.unitName) error.unitName = openName_;
        if (!error.place) error.place = openHint_;
    } else {
        std::visit(
            [&](const auto& statement) {
                using S = std::decay_t<decltype(statement)>;
                if constexpr (!std::is_same_v<S, std::monostate>) {
                    if (!error.statement) error.statement = statement.kind();
                    if (!error.unitName) error.unitName = statement.unitName();
                    if constexpr (std::is_base_of_v<ReadStatement, S>) {
                        if (!error.place) error.place = statement.where(error.number);
                    }
                }
            },
            underWayStatement_);
        if (!error.unitName) error.unitName = *lastUnitName_;
    }
    opening_ = false;
    finishStatement();
    units_.runEnding().end(error);
}

void RecordIoEngine::endIfInterrupted(std::string_view fileName) {
    try {
        units_.runEnding().checkInterrupt();
    } catch (RunTimeError& error) {
        error.statement = StatementKind::write;
        error.unitName = std::string(fileName);
        endRun(error);
    }
}

void RecordIoEngine::runTimeError(int number) {
    RunTimeError error(number);
    endRun(error);
}

void RecordIoEngine::stopRun(const std::string_view* message, int exitStatus) {
    // A write that fails while the units are closed ends the run with its
    // report, as anywhere else.
    asEntry([&] { units_.runEnding().stopRun(message, exitStatus); });
    PELTOVAR_ASSERT(false, "the stop ends the run");
}

void RecordIoEngine::open(int unit, std::string_view text, OpenStatus status,
                          std::string_view hint) {
    std::string_view given = text.substr(0, std::min(text.size(), FILE_NAME_LIMIT));
    openName_ = std::string(trimBlanks(given));
    opening_ = true;
    // The hint is about the name as given: a name obtained for a blank one
    // goes without it.
    openHint_.clear();
    if (openName_.empty()) openName_ = units_.obtainBlankName(unit);
    else openHint_ = hint;
    units_.openUnit(unit, openName_, status);
    opening_ = false;
    openHint_.clear();
    lastUnitName_ = &openName_;
}

std::uint64_t RecordIoEngine::findFurtherData(int unit) {
    return asEntry([&]() -> std::uint64_t {
        UnitEntry* found = units_.find(unit, true);
        if (found == nullptr) return 0;
        UnitInput input(units_);
        input.bind(found);
        try {
            return input.findFurtherData();
        } catch (const RunTimeError& error) {
            // Where a READ would fail the data end: nothing more to say. A
            // signal still ends the run.
            if (error.signal != 0) throw;
            return 0;
        }
    });
}

void RecordIoEngine::beginWrite(int unit, FormatProgram program) {
    asEntry([&] {
        UnitEntry& entry = lookup(unit, false);
        CopiedRecords* copies = copying_ && unit == copySource_ ? &copies_ : nullptr;
        startStatement<FormattedWrite>(entry, outputRecord_, copies, copiesMarked_)
            .begin(program);
    });
}

void RecordIoEngine::writeListDirected(int unit, std::span<const std::int32_t> ints,
                                       std::span<const double> doubles) {
    asEntry([&] {
        UnitEntry& entry = lookup(unit, false);
        CopiedRecords* copies = copying_ && unit == copySource_ ? &copies_ : nullptr;
        startStatement<ListWrite>(entry, outputRecord_, copies, copiesMarked_).write(ints, doubles);
        finishStatement();
    });
}

void RecordIoEngine::writeRecord(int unit, const char* bytes, std::size_t size) {
    asEntry([&] {
        UnitEntry& entry = lookup(unit, false);
        CopiedRecords* copies = copying_ && unit == copySource_ ? &copies_ : nullptr;
        startStatement<RecordWrite>(entry, outputRecord_, copies, copiesMarked_).write(bytes, size);
        finishStatement();
    });
}

void RecordIoEngine::beginCopies(int source, std::span<const int> targets) {
    asEntry([&] {
        copies_.clear();
        copyTargets_.clear();
        copiesMarked_ = false;
        // Every target gets the records after the group, statement by statement:
        // they follow the source's where they meet (the console), and a disk
        // file takes them as it takes the records written to it after the group.
        for (const int target : targets) {
            UnitEntry& entry = lookup(target, false);
            copyTargets_.push_back(&entry);
            copiesMarked_ = copiesMarked_ || units_.console().translatesLiterals(entry);
        }
        copySource_ = source;
        copying_ = true;
    });
}

void RecordIoEngine::endCopies() {
    asEntry([&] {
        copying_ = false;
        const std::vector<CopiedRecords::Record>& records = copies_.records;
        for (UnitEntry* target : copyTargets_) {
            // One statement per write statement of the group.
            for (std::size_t from = 0; from < records.size();) {
                std::size_t to = from + 1;
                while (to < records.size() && !records[to].statementStart) ++to;
                startStatement<CopyWrite>(*target).write(copies_, from, to);
                finishStatement();
                from = to;
            }
        }
        copies_.clear();
        copyTargets_.clear();
    });
}

void RecordIoEngine::beginFreeRead(int unit, std::span<const ItemDescriptor> items) {
    asEntry([&] {
        UnitEntry& entry = lookup(unit, true);
        startStatement<FreeRead>(entry, freeReader_).begin(items);
    });
}

void RecordIoEngine::beginFormattedRead(int unit, FormatProgram program,
                                        std::span<const ItemDescriptor> items) {
    asEntry([&] {
        UnitEntry& entry = lookup(unit, true);
        startStatement<FormattedRead>(entry, inRecord_).begin(program, items);
    });
}

}  // namespace peltovar
