// The record I/O engine's facade.
#include "recordio/record_io.h"

#include <utility>

#include "recordio/engine.h"

namespace peltovar {

namespace {

// Arguments are numbered from 1 and the last number is included: a count of 2 yields argument(1)
// and argument(2), a count of 0 an empty list.
std::vector<std::string> commandLineArguments(Platform& platform) {
    std::vector<std::string> arguments;
    for (int number = 1; number <= platform.argumentCount(); ++number)
        arguments.push_back(platform.argument(number));
    return arguments;
}

}  // namespace

// The arguments are collected before the engine is constructed, so the platform must already be
// able to report them here.
RecordIo::RecordIo(Platform& platform) : RecordIo(platform, commandLineArguments(platform)) {}
RecordIo::RecordIo(Platform& platform, std::vector<std::string> fileNames)
    : engine_(std::make_unique<RecordIoEngine>(platform, std::move(fileNames))) {}
// Defaulted here rather than in the header because unique_ptr can delete only a complete type, and
// the header merely forward-declares RecordIoEngine.
RecordIo::~RecordIo() = default;

void RecordIo::openUnit(int unit, std::string_view name, OpenStatus status,
                        std::string_view hint) {
    engine_->openUnit(unit, name, status, hint);
}
void RecordIo::beginWrite(int unit, FormatProgram program) { engine_->beginWrite(unit, program); }
void RecordIo::putItem(const ItemDescriptor& item) { engine_->putItem(item); }
void RecordIo::putInterleaved(const ItemDescriptor& first, const ItemDescriptor& second) {
    engine_->putInterleaved(first, second);
}
void RecordIo::putInteger(std::int32_t value) { engine_->putInteger(value); }
void RecordIo::putDouble(double value) { engine_->putDouble(value); }
void RecordIo::putText(std::string_view text) {
    // The length goes along with the pointer because a string_view need not end in NUL.
    engine_->putText(text.data(), static_cast<std::int32_t>(text.size()));
}
void RecordIo::endWrite() { engine_->endWrite(); }
void RecordIo::beginCopies(int source, std::span<const int> targets) {
    engine_->beginCopies(source, targets);
}
void RecordIo::endCopies() { engine_->endCopies(); }
void RecordIo::writeRecord(int unit, std::string_view record) {
    engine_->writeRecord(unit, record.data(), record.size());
}

// Both overloads share one engine call that takes a span of each type and leave the other type's
// span empty.
void RecordIo::writeListDirected(int unit, std::span<const std::int32_t> values) {
    engine_->writeListDirected(unit, values, {});
}
void RecordIo::writeListDirected(int unit, std::span<const double> values) {
    engine_->writeListDirected(unit, {}, values);
}

void RecordIo::beginFreeRead(int unit, std::span<const ItemDescriptor> items) {
    engine_->beginFreeRead(unit, items);
}
void RecordIo::continueFreeRead(std::span<const ItemDescriptor> items) {
    engine_->continueFreeRead(items);
}
ReadEnd RecordIo::endFreeRead() { return engine_->endFreeRead(); }

void RecordIo::beginFormattedRead(int unit, FormatProgram program,
                                  std::span<const ItemDescriptor> items) {
    engine_->beginFormattedRead(unit, program, items);
}
void RecordIo::continueFormattedRead(std::span<const ItemDescriptor> items) {
    engine_->continueFormattedRead(items);
}
ReadEnd RecordIo::endFormattedRead() { return engine_->endFormattedRead(); }
std::uint64_t RecordIo::findFurtherData(int unit) { return engine_->findFurtherData(unit); }
std::string_view RecordIo::unitFileName(int unit) { return engine_->unitFileName(unit); }

bool RecordIo::showsOnTerminal(int unit) { return engine_->units().showsOnTerminal(unit); }
void RecordIo::reserveUnitName(int unit, std::string_view name) {
    // Blanks are trimmed here, whereas openUnit hands its name on as given.
    engine_->reserveName(unit, std::string(trimBlanks(name)));
}
void RecordIo::warnAtStop(std::string_view line) { engine_->warnAtStop(line); }
// RunEnding::stopRun takes a null message as the request for the standard stop line.
void RecordIo::stopRun() { engine_->stopRun(nullptr, 0); }
void RecordIo::stopRun(std::string_view message, int exitStatus) {
    // The address of the parameter stays valid throughout, since the stop leaves by throwing. An
    // empty message is not null: it prints just a line end. Status 0 still becomes 1 when closing
    // a unit fails.
    engine_->stopRun(&message, exitStatus);
}
void RecordIo::endIfInterrupted(std::string_view fileName) {
    // Signal number 2, for instance, ends the run with status 130.
    engine_->endIfInterrupted(fileName);
}
// The status is 1 unless a signal cuts short a write during the closing; closeAll then makes it
// 128 plus the signal number.
void RecordIo::runTimeError(int number) { engine_->runTimeError(number); }

}  // namespace peltovar
