// The engine: its construction, OPEN with its report tag, and the begins of the statements.
#include <algorithm>
#include <utility>

#include "recordio/engine.h"

namespace peltovar {

RecordIoEngine::RecordIoEngine(Platform& platform, std::vector<std::string> fileNames)
    : units_(platform, std::move(fileNames), tagSource_) {
    inRecord_.reserve(1024);
}

RecordIoEngine::~RecordIoEngine() { underWayStatement_.emplace<std::monostate>(); }

void RecordIoEngine::openUnit(int unit, std::string_view text, OpenStatus status,
                              std::string_view hint) {
    std::string_view given = text.substr(0, std::min(text.size(), FILE_NAME_LIMIT));
    openName_ = std::string(trimBlanks(given));
    opening_ = true;
    // The hint is about the name as given: a name obtained for a blank one
    // goes without it.
    openHint_.text.clear();
    if (openName_.empty()) openName_ = units_.obtainBlankName(unit);
    else openHint_.text = hint;
    units_.openUnit(unit, openName_, status);
    opening_ = false;
    openHint_.text.clear();
    lastUnitName_ = &openName_;
}

std::uint64_t RecordIoEngine::findFurtherData(int unit) {
    UnitEntry* entry = units_.find(unit, true);
    if (entry == nullptr) return 0;
    UnitInput input(units_);
    input.bind(entry);
    return input.findFurtherData();
}

void RecordIoEngine::beginWrite(int unit, FormatProgram program) {
    UnitEntry& entry = lookup(unit, false);
    CopiedRecords* copies = copying_ && unit == copySource_ ? &copies_ : nullptr;
    startStatement<FormattedWrite>(entry, outputRecord_, decodedSteps_, copies, copiesMarked_)
        .begin(program);
}

void RecordIoEngine::writeListDirected(int unit, std::span<const std::int32_t> ints,
                                       std::span<const double> doubles) {
    UnitEntry& entry = lookup(unit, false);
    CopiedRecords* copies = copying_ && unit == copySource_ ? &copies_ : nullptr;
    startStatement<ListWrite>(entry, outputRecord_, copies, copiesMarked_).write(ints, doubles);
    finishStatement();
}

void RecordIoEngine::writeRecord(int unit, const char* bytes, std::size_t size) {
    UnitEntry& entry = lookup(unit, false);
    CopiedRecords* copies = copying_ && unit == copySource_ ? &copies_ : nullptr;
    startStatement<RecordWrite>(entry, outputRecord_, copies, copiesMarked_).write(bytes, size);
    finishStatement();
}

void RecordIoEngine::beginCopies(int source, std::span<const int> targets) {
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
}

void RecordIoEngine::endCopies() {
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
}

void RecordIoEngine::beginFreeRead(int unit, std::span<const ItemDescriptor> items) {
    UnitEntry& entry = lookup(unit, true);
    startStatement<FreeRead>(entry, freeReader_).begin(items);
}

void RecordIoEngine::beginFormattedRead(int unit, FormatProgram program,
                                        std::span<const ItemDescriptor> items) {
    UnitEntry& entry = lookup(unit, true);
    startStatement<FormattedRead>(entry, readSteps_, inRecord_).begin(program, items);
}

}  // namespace peltovar
