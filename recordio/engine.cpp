// The engine's construction and OPEN: the statement's tag while the unit table opens the unit.
#include <algorithm>
#include <utility>

#include "recordio/engine.h"

namespace peltovar {

RecordIoEngine::RecordIoEngine(Platform& platform, std::vector<std::string> fileNames)
    : units_(platform, std::move(fileNames), *this), input_(units_) {
    record_.assign(RECORD_INITIAL_SIZE, ' ');
    inRecord_.reserve(1024);
}

RecordIoEngine::~RecordIoEngine() = default;

void RecordIoEngine::openUnit(int unit, std::string_view text, OpenStatus status) {
    StatementKind savedStatement = statement_;
    statement_ = StatementKind::open;
    unit_ = nullptr;
    std::string_view given = text.substr(0, std::min(text.size(), FILE_NAME_LIMIT));
    openName_ = std::string(trimBlanks(given));
    reportName_ = openName_;
    if (openName_.empty()) {
        openName_ = units_.obtainBlankName(unit);
        statement_ = StatementKind::open;
        reportName_ = openName_;
    }
    units_.openUnit(unit, openName_, status);
    statement_ = savedStatement;
}

}  // namespace peltovar
