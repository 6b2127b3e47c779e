// Units: the console entries, finding a unit, opening with its device and same-file rules, the blank-name prompt, file buffers.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "recordio/unit_table.h"

#include "recordio/error_catalogue.h"
#include "recordio/invariant.h"
#include "recordio/unit_input.h"

namespace peltovar {

namespace {

// Cuts after the last colon, backslash or slash: "C:\DATA\A.TXT" gives "A.TXT", "A:X" gives "X",
// and a bare name is returned whole.
std::string_view lastComponent(std::string_view path) {
    std::size_t cut = path.find_last_of(":\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The device a name denotes (USER already made CON), and in `stem` the part
// of the name that names it: the part before the last ".", in any case.
Device deviceOf(std::string_view name, std::string_view& stem) {
    stem = name.substr(0, name.find_last_of('.'));
    if (equalNoCase(stem, "CON")) return Device::console;
    if (equalNoCase(stem, "NUL")) return Device::nul;
    if (equalNoCase(stem, "ERR")) return Device::err;
    return Device::none;
}

// Turns the errno value of a failed open into a run-time error number; whatever has no case of its
// own, such as EACCES, counts as access not allowed.
int openErrorNumber(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return ERR_FILE_NOT_FOUND;
    case EEXIST: return ERR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERR_HEAP_EXHAUSTED;
    default: return ERR_ACCESS_NOT_ALLOWED;
    }
}

// The length of bytes[0, count) up to the end of its last CR LF, 0 for none.
// Looked for from the end, eight bytes at a time while eight remain (the LFs
// among them found at once), then byte by byte.
long long lengthToLastLineEnd(const char* bytes, long long count) {
    long long i = count;  // the bytes before i are still to be looked at
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ONES = 0x0101010101010101U;
        constexpr std::uint64_t LOW_BITS = 0x7F7F7F7F7F7F7F7FU;
        for (; i >= 8; i -= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i - 8, sizeof word);
            const std::uint64_t x = word ^ (ONES * '\n');
            // The high bit of each byte that is an LF, and of no other.
            std::uint64_t lf = ~(((x & LOW_BITS) + LOW_BITS) | x | LOW_BITS);
            while (lf != 0) {
                const int top = 63 - std::countl_zero(lf);
                const long long at = i - 8 + top / 8;
                if (at >= 1 && bytes[at - 1] == '\r') return at + 1;
                lf ^= std::uint64_t{1} << top;
            }
        }
    }
    for (; i >= 2; --i)
        if (bytes[i - 1] == '\n' && bytes[i - 2] == '\r') return i;
    return 0;
}

}  // namespace

bool namesDevice(std::string_view name) {
    if (equalNoCase(name, "USER")) return true;
    std::string_view stem;
    return deviceOf(name, stem) != Device::none;
}

UnitTable::UnitTable(Platform& platform, std::vector<std::string> fileNames)
    : platform_(platform), runEnding_(platform, *this), console_(platform, runEnding_),
      fileNames_(std::move(fileNames)) {
    consoleIn_ = std::make_unique<UnitEntry>();
    consoleIn_->fileName = "CON";
    consoleIn_->kind = UnitKind::console;
    consoleIn_->device = Device::console;
    consoleIn_->handle = STDIN_HANDLE;
    consoleIn_->inBuffer.resize(CONSOLE_BUFFER_SIZE);
    // Room for a block read ahead, taken once.
    consoleIn_->held.reserve(CONSOLE_BUFFER_SIZE);
    consoleIn_->isTerminal = platform_.isCharacterDevice(STDIN_HANDLE);
    consoleIn_->seekable = !consoleIn_->isTerminal && platform_.seekRelative(STDIN_HANDLE, 0);
    stdoutIsTerminal_ = platform_.isCharacterDevice(STDOUT_HANDLE);
    consoleShared_ = consoleIn_->isTerminal && stdoutIsTerminal_;
    if (consoleShared_) {
        consoleOut_ = consoleIn_.get();
    } else {
        ownConsoleOut_ = std::make_unique<UnitEntry>();
        ownConsoleOut_->fileName = "CON";
        ownConsoleOut_->kind = UnitKind::console;
        ownConsoleOut_->device = Device::console;
        ownConsoleOut_->handle = STDOUT_HANDLE;
        consoleOut_ = ownConsoleOut_.get();
    }
    for (auto [handle, identity] : {std::pair{STDIN_HANDLE, &stdinFile_},
                                    std::pair{STDOUT_HANDLE, &stdoutFile_},
                                    std::pair{STDERR_HANDLE, &stderrFile_}}) {
        *identity = platform_.handleIdentity(handle);
        if (identity->nullDevice) *identity = {};
    }
    console_.attach(*consoleOut_, consoleShared_, stdoutIsTerminal_);
}

UnitTable::~UnitTable() = default;

int UnitTable::findSlot(int unit) {
    for (int i = 1; i <= highestSlot_; ++i)
        if (slots_[i].entry && slots_[i].unitNumber == unit) return i;
    return 0;
}

void UnitTable::closeSlot(int slot) {
    UnitEntry& e = *slots_[slot].entry;
    if (e.handle > 2) platform_.closeFile(e.handle);
    slots_[slot].entry.reset();
    forgetFound();
}

UnitEntry* UnitTable::find(int unit, bool forRead) {
    // Every statement looks its unit up: the few units a job uses are kept.
    const int quick = unit == CONSOLE_UNIT ? QUICK_UNITS : unit;
    if (quick < 0 || quick > QUICK_UNITS) return findInSlots(unit, forRead);
    UnitEntry*& found = found_[forRead ? 1 : 0][quick];
    if (found == nullptr) found = findInSlots(unit, forRead);
    return found;
}

UnitEntry* UnitTable::findInSlots(int unit, bool forRead) {
    if (int slot = findSlot(unit)) {
        UnitEntry& e = *slots_[slot].entry;
        if (e.device == Device::console) return forRead ? consoleIn_.get() : consoleOut_;
        return &e;
    }
    if (unit == CONSOLE_UNIT || unit == 0) return forRead ? consoleIn_.get() : consoleOut_;
    if (unit == 5) return consoleIn_.get();
    if (unit == 6) return consoleOut_;
    return nullptr;
}

std::string UnitTable::obtainBlankName(int unit) {
    while (nextFileName_ < fileNames_.size()) {
        std::string arg = fileNames_[nextFileName_++];
        if (arg.size() > 80) arg.resize(80);
        std::string_view name = trimBlanks(arg);
        if (!name.empty()) return std::string(name);
        break;  // a blank argument: ask for the name
    }
    UnitEntry& out = *consoleOut_;
    UnitEntry& in = *consoleIn_;
    bool outLineOpen = out.lineOpen, outNoAdvance = out.noAdvance;
    bool inLineOpen = in.lineOpen, inNoAdvance = in.noAdvance;
    if (out.lineOpen) console_.putBytes("\r\n", 2);
    for (;;) {
        std::string prompt = "File name missing or blank - please enter file name\r\nUNIT " +
                             std::to_string(unit) + "? ";
        console_.putBytes(prompt.data(), prompt.size());
        console_.flush();
        // One line of standard input, through the console's input side.
        UnitInput input(*this);
        input.bind(&in);
        if (consoleShared_) {
            in.dropTypedLine();
        }
        char name[80];
        std::size_t length = 0;
        for (;;) {
            int c = input.nextInputChar();
            if (c == '\r' || c == '\n') {
                input.ungetInputChar();
                break;
            }
            if (length < 79) name[length++] = static_cast<char>(c);
        }
        input.skipRestOfRecord();
        std::string_view typed = trimBlanks(std::string_view(name, length));
        if (!typed.empty()) {
            out.lineOpen = outLineOpen;
            out.noAdvance = outNoAdvance;
            in.lineOpen = inLineOpen;
            in.noAdvance = inNoAdvance;
            if (consoleShared_) {
                in.lineOpen = outLineOpen;
                in.noAdvance = outNoAdvance;
            }
            return std::string(typed);
        }
    }
}

void UnitTable::reserveName(int unit, std::string name) {
    KeptName* free = nullptr;
    for (KeptName& k : kept_)
        if (!free && (k.unit == 0 || k.unit == unit)) free = &k;
    PELTOVAR_ASSERT(free != nullptr, "no more names are kept than the unit table holds");
    free->unit = unit;
    free->path = platform_.fullPath(name);
    free->file = platform_.fileIdentity(name);
    if (free->file.nullDevice) free->file = {};
    free->name = std::move(name);
}

void UnitTable::openUnit(int unit, std::string name, OpenStatus status) {
    // No file of the system can have a name that holds a NUL: such a name is
    // refused as it stands, before it is looked at as a device or a path.
    if (name.find('\0') != std::string::npos) raiseRunTimeError(ERR_FILE_NOT_FOUND);
    if (equalNoCase(name, "USER")) name = "CON";

    // Device names: the part before the last "." decides; the name is cut to it.
    std::string_view stem;
    const Device device = deviceOf(name, stem);
    if (device != Device::none) {
        name = std::string(stem);
        status = OpenStatus::OLD;
    }

    std::string path = platform_.fullPath(name);
    checkNotConnected(unit, name, path, device, status);
    if (int slot = findSlot(unit)) {
        UnitEntry& existing = *slots_[slot].entry;
        if (existing.device == device &&
            (device != Device::none ? equalNoCase(existing.fileName, name)
                                    : equalNoCase(existing.fullPath, path)))
            return;
        if (existing.bufferDirty) flushFileBuffer(existing);
        if (existing.handle > 2) platform_.closeFile(existing.handle);
        slots_[slot].entry.reset();
        forgetFound();
    }

    int freeSlot = 0;
    for (int i = 1; i <= MAX_OPEN_UNITS && !freeSlot; ++i)
        if (!slots_[i].entry) freeSlot = i;

    auto entry = std::make_unique<UnitEntry>();
    entry->fileName = name;
    entry->device = device;
    if (device != Device::none) {
        entry->kind = UnitKind::console;
        entry->handle = device == Device::err ? STDERR_HANDLE : -1;
        entry->inBuffer.resize(CONSOLE_BUFFER_SIZE);
        entry->seekable = false;
        entry->fullPath = path;
    } else {
        // What the console has been given so far goes out before a file is touched.
        console_.flush();
        bool exists = platform_.fileExists(name);
        if (status == OpenStatus::OLD && !exists) raiseRunTimeError(ERR_FILE_NOT_FOUND);
        int error = 0;
        int handle = -1;
        // Something other than a regular file (a FIFO, a device) that must
        // exist is opened for reading first: opened for reading and writing,
        // a FIFO would have the program as its own writer and never end.
        constexpr OpenAccess usual[] = {OpenAccess::readWrite, OpenAccess::readOnly,
                                        OpenAccess::writeOnly};
        constexpr OpenAccess readingFirst[] = {OpenAccess::readOnly, OpenAccess::readWrite,
                                               OpenAccess::writeOnly};
        // Something other than a regular file that is to be written (a FIFO, a
        // device) is opened for writing only: a FIFO then waits for its reader,
        // so that what is written reaches one.
        constexpr OpenAccess writingOnly[] = {OpenAccess::writeOnly};
        const bool regularFile = !exists || platform_.isRegularFile(name);
        std::span<const OpenAccess> accesses = usual;
        if (!regularFile && status == OpenStatus::OLD) accesses = readingFirst;
        else if (!regularFile) accesses = writingOnly;
        for (OpenAccess access : accesses) {
            handle = platform_.openFile(name, access, !exists, error);
            if (handle >= 0 || error == EEXIST || error == ENOENT) break;
            // The opening of a FIFO waited and a signal ended the wait.
            if (error == EINTR) runEnding_.checkInterrupt();
        }
        if (handle < 0) raiseRunTimeError(openErrorNumber(error));
        entry->handle = handle;
        entry->kind = UnitKind::file;
        entry->seekable = platform_.seekRelative(handle, 0);
        entry->diskFile = regularFile;
        entry->fullPath = path;
        entry->identity = platform_.handleIdentity(handle);
        entry->writeStarted = !exists;
        entry->inBuffer.resize(FILE_BUFFER_SIZE);
        entry->held.reserve(FILE_BUFFER_SIZE);
        entry->outBuffer.allocate(FILE_BUFFER_SIZE);
    }
    if (!freeSlot) {
        if (entry->handle > 2) platform_.closeFile(entry->handle);
        raiseRunTimeError(ERR_TOO_MANY_UNITS);
    }
    slots_[freeSlot].unitNumber = unit;
    highestSlot_ = std::max(highestSlot_, freeSlot);
    slots_[freeSlot].entry = std::move(entry);
    forgetFound();
}

void UnitTable::checkNotConnected(int unit, const std::string& name, const std::string& path,
                                       Device device, OpenStatus status) {
    // Any number of units may be connected to the null device.
    if (device == Device::nul) return;
    // Two names denote one file when their last components and their full
    // paths are the same without regard to case; a device is known by its
    // name, the console entries of slot 0 by none.
    for (int i = 1; i <= MAX_OPEN_UNITS; ++i) {
        const Slot& s = slots_[i];
        if (!s.entry || s.unitNumber == unit || s.entry->device == Device::nul) continue;
        if (equalNoCase(lastComponent(s.entry->fullPath), lastComponent(path)) &&
            equalNoCase(s.entry->fullPath, path))
            raiseRunTimeError(ERR_ALREADY_CONNECTED);
    }
    auto keptForOther = [unit](const KeptName& k) { return k.unit != 0 && k.unit != unit; };
    for (const KeptName& k : kept_) {
        if (keptForOther(k) && equalNoCase(lastComponent(k.path), lastComponent(path)) &&
            equalNoCase(k.path, path))
            raiseRunTimeError(ERR_ALREADY_CONNECTED);
    }
    if (device != Device::none) return;
    // Names the rule above cannot see through (links, a path through another
    // directory) denote one file when the system says so. Checked before the
    // opening creates or cuts anything, so that a unit that will be cut at
    // its first write never destroys another unit's file, the file kept for
    // a unit not yet opened, nor the file, pipe, FIFO, socket or terminal that
    // standard input is read from or standard output or error written to; a
    // file that standard input is read from may still be opened to be read.
    // The null device is shared by any number of them.
    const FileIdentity identity = platform_.fileIdentity(name);
    if (!identity.known || identity.nullDevice) return;
    for (int i = 1; i <= MAX_OPEN_UNITS; ++i) {
        const Slot& s = slots_[i];
        if (!s.entry || s.unitNumber == unit || s.entry->device != Device::none) continue;
        if (identity.sameFileAs(s.entry->identity)) raiseRunTimeError(ERR_ALREADY_CONNECTED);
    }
    // A kept name's file as it was when kept, and as it is now.
    for (const KeptName& k : kept_) {
        if (keptForOther(k) && (identity.sameFileAs(k.file) ||
                                identity.sameFileAs(platform_.fileIdentity(k.name))))
            raiseRunTimeError(ERR_ALREADY_CONNECTED);
    }
    if (status == OpenStatus::UNKNOWN &&
        (identity.sameFileAs(stdinFile_) || identity.sameFileAs(stdoutFile_) ||
         identity.sameFileAs(stderrFile_)))
        raiseRunTimeError(ERR_ALREADY_CONNECTED);
}

// ---- File buffers ----

void UnitTable::flushFileBuffer(UnitEntry& entry) {
    if (entry.outCount == 0 || entry.failed) {
        entry.outCount = 0;
        entry.bufferDirty = false;
        return;
    }
    int error = 0;
    bool ok = platform_.writeBytes(entry.handle, entry.outBuffer.data(), entry.outCount, error);
    if (ok) noteBlockWritten(entry);
    else keepWholeRecords(entry);
    entry.outCount = 0;
    entry.bufferDirty = false;
    if (!ok) {
        entry.failed = true;
        // The statement under way, named by the unit whose block this is.
        runEnding_.writeFailed(error, writeErrorNumber(error), std::nullopt, entry.fileName);
    }
}

void UnitTable::noteBlockWritten(UnitEntry& entry) {
    const long long count = entry.outCount;
    if (const long long end = lengthToLastLineEnd(entry.outBuffer.data(), count))
        entry.recordsEnd = entry.bufferOffset + end;
    entry.bufferOffset += count;
}

void UnitTable::keepWholeRecords(UnitEntry& entry) {
    if (!entry.diskFile) return;
    // What reached the file: the blocks before the buffer and part of it.
    const long long reached = platform_.positionOf(entry.handle);
    if (reached < 0) return;
    const long long taken = std::clamp(reached - entry.bufferOffset, 0LL,
                                       static_cast<long long>(entry.outCount));
    long long end = entry.recordsEnd;
    if (const long long inBlock = lengthToLastLineEnd(entry.outBuffer.data(), taken))
        end = entry.bufferOffset + inBlock;
    // The run ends with the report of the write that failed; a cut that
    // fails too adds nothing to it.
    int error = 0;
    if (end < reached) platform_.truncateTo(entry.handle, end, error);
}

// fileOutput for bytes that start the file's writing, fill its buffer or
// come after a failure.
void UnitTable::fileOutputSlowly(UnitEntry& entry, const char* data, std::size_t size) {
    if (entry.failed) return;
    if (!entry.writeStarted) {
        int error = 0;
        entry.writeStarted = true;
        entry.bufferOffset = entry.recordsEnd = std::max(platform_.positionOf(entry.handle), 0LL);
        if (!platform_.truncateHere(entry.handle, error)) {
            entry.failed = true;
            raiseRunTimeError(ERR_WRITE_REFUSED);
        }
    }
    while (size > 0) {
        std::size_t room = entry.outBuffer.size() - static_cast<std::size_t>(entry.outCount);
        std::size_t n = std::min(size, room);
        std::memcpy(entry.outBuffer.data() + entry.outCount, data, n);
        entry.outCount += static_cast<int>(n);
        entry.bufferDirty = true;
        data += n;
        size -= n;
        if (entry.outCount == static_cast<int>(entry.outBuffer.size())) {
            flushFileBuffer(entry);
        }
    }
}

}  // namespace peltovar
