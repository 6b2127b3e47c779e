// The in-memory platform used by tests and by the in-process fuzz targets.
#include "tests/support/memory_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace peltovar {

// Files and standard streams are served here from strings held in memory. A name passes through
// fullPath and the links to become a key of files; openFile stores that key with a position in
// handles_ and returns the slot's index plus 3, the numbers below being left to the standard
// streams. Reads, writes, seeks and truncation then work at the slot's own position on the shared
// contents, so two handles on one file see each other's bytes but move separately. Slots are not
// reused after closing.
std::string MemoryPlatform::resolve(const std::string& name) {
    std::string path = fullPath(name);
    // The bound of eight hops ends the search when links form a circle.
    for (int hops = 0; hops < 8; ++hops) {
        auto link = links.find(path);
        if (link == links.end()) break;
        path = link->second;
    }
    return path;
}

// The hash of the full path serves as the inode, so two names that lead to the same key compare as
// the same file. A path that is not in files gives an identity left at its defaults.
FileIdentity MemoryPlatform::identityOfPath(const std::string& path) {
    if (files.count(path) == 0) return {};
    FileIdentity id;
    id.device = 1;
    id.inode = std::hash<std::string>{}(path);
    id.known = true;
    id.regular = true;
    return id;
}

FileIdentity MemoryPlatform::fileIdentity(const std::string& name) {
    return identityOfPath(resolve(name));
}

FileIdentity MemoryPlatform::handleIdentity(int handle) {
    // The paths of redirected streams are looked up as they stand, with no links followed and no
    // directory added, so tests must give them as full paths.
    if (handle == STDIN_HANDLE) return identityOfPath(standardInputFile);
    if (handle == STDOUT_HANDLE) return identityOfPath(standardOutputFile);
    std::size_t index = static_cast<std::size_t>(handle - 3);
    if (handle < 3 || index >= handles_.size() || !handles_[index].open) return {};
    return identityOfPath(handles_[index].path);
}

bool MemoryPlatform::isCharacterDevice(int handle) {
    if (handle == STDIN_HANDLE) return inputIsTerminal;
    if (handle == STDOUT_HANDLE) return outputIsTerminal;
    return false;
}

// At a terminal, what has not been read yet moves to discardedInput and later reads find the end
// of the input. The flag is set even when nothing was waiting, so a test can tell the call from
// its effect.
void MemoryPlatform::discardTypedInput(int handle) {
    if (handle != STDIN_HANDLE || !inputIsTerminal) return;
    discardedTypedInput = true;
    if (inputPosition < standardInput.size()) {
        discardedInput = standardInput.substr(inputPosition);
        standardInput.resize(inputPosition);
    }
}

long MemoryPlatform::readBytes(int handle, char* buffer, long size, int& error) {
    if (handle == STDIN_HANDLE) {
        // The position is held to the size before subtracting; otherwise a position past the end
        // would wrap round to a huge count.
        std::size_t left = standardInput.size() - std::min(inputPosition, standardInput.size());
        std::size_t n = std::min(left, static_cast<std::size_t>(size));
        if (inputIsPipe) {
            // With breaks at 5 and 9, reads from 0 deliver 5 bytes and then 4. A break at the
            // present position is passed over, as it would give a read of 0 bytes, which means the
            // end.
            for (std::size_t at : inputBreaks)
                if (at > inputPosition) n = std::min(n, at - inputPosition);
        }
        if (inputIsTerminal) {
            const char* start = standardInput.data() + inputPosition;
            const void* lf = std::memchr(start, '\n', n);
            if (lf) n = static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1;
        }
        std::memcpy(buffer, standardInput.data() + inputPosition, n);
        inputPosition += n;
        return static_cast<long>(n);
    }
    std::size_t index = static_cast<std::size_t>(handle - 3);
    if (handle < 3 || index >= handles_.size() || !handles_[index].open) {
        error = EBADF;
        return -1;
    }
    OpenFile& f = handles_[index];
    const std::string& data = files[f.path];
    std::size_t left = data.size() - std::min(f.position, data.size());
    std::size_t n = std::min(left, static_cast<std::size_t>(size));
    std::memcpy(buffer, data.data() + f.position, n);
    f.position += n;
    return static_cast<long>(n);
}

bool MemoryPlatform::writeBytes(int handle, const char* data, long size, int& error) {
    std::size_t n = static_cast<std::size_t>(size);
    if (handle == STDOUT_HANDLE) {
        // A write goes through whole or not at all: with a limit of 100 and 90 bytes stored, 10
        // more fit, while 11 fail and leave the 90 as they were.
        if (standardOutputLimit >= 0 &&
            standardOutput.size() + n > static_cast<std::size_t>(standardOutputLimit)) {
            error = standardOutputError;
            if (signalAtOutputFailure != 0) signalPending = signalAtOutputFailure;
            return false;
        }
        standardOutput.append(data, n);
        return true;
    }
    if (handle == STDERR_HANDLE) {
        standardError.append(data, n);
        return true;
    }
    std::size_t index = static_cast<std::size_t>(handle - 3);
    if (handle < 3 || index >= handles_.size() || !handles_[index].open) {
        error = EBADF;
        return false;
    }
    OpenFile& f = handles_[index];
    std::string& contents = files[f.path];
    // The size is noted before the limit is tested, so refused writes appear in fileWrites too.
    if (recordFileWrites) fileWrites[f.path].push_back(size);
    if (auto limit = fileSizeLimits.find(f.path);
        limit != fileSizeLimits.end() && f.position + n > limit->second) {
        error = ENOSPC;
        return false;
    }
    // The contents grow but never shrink here: writing 3 bytes at position 4 of a 10-byte file
    // keeps its tail. A gap left by a seek past the end is filled with zero bytes.
    if (contents.size() < f.position + n) contents.resize(f.position + n, '\0');
    std::memcpy(contents.data() + f.position, data, n);
    f.position += n;
    return true;
}

bool MemoryPlatform::fileExists(const std::string& name) {
    std::string path = resolve(name);
    return files.count(path) != 0 ||
           std::find(lockedFiles.begin(), lockedFiles.end(), path) != lockedFiles.end();
}

int MemoryPlatform::openFile(const std::string& name, OpenAccess, bool create, int& error) {
    std::string path = resolve(name);
    // Locked names are tested first, so they give EACCES whether or not the file is to be created.
    // After that, create demands a new file and its absence an existing one; neither empties a
    // file.
    if (std::find(lockedFiles.begin(), lockedFiles.end(), path) != lockedFiles.end()) {
        error = EACCES;
        return -1;
    }
    bool exists = files.count(path) != 0;
    if (create && exists) {
        error = EEXIST;
        return -1;
    }
    if (!create && !exists) {
        error = ENOENT;
        return -1;
    }
    if (create) files[path];
    handles_.push_back(OpenFile{path, 0, true});
    // The slot has just been added, so a size of 1 gives handle 3, which the other methods turn
    // back into index 0.
    return static_cast<int>(handles_.size()) + 2;
}

bool MemoryPlatform::seekRelative(int handle, long offset) {
    if (handle == STDIN_HANDLE) {
        if (inputIsTerminal || inputIsPipe) return false;
        inputPosition = static_cast<std::size_t>(static_cast<long>(inputPosition) + offset);
        return true;
    }
    std::size_t index = static_cast<std::size_t>(handle - 3);
    if (handle < 3 || index >= handles_.size()) return false;
    handles_[index].position =
        static_cast<std::size_t>(static_cast<long>(handles_[index].position) + offset);
    return true;
}

bool MemoryPlatform::truncateHere(int handle, int& error) {
    std::size_t index = static_cast<std::size_t>(handle - 3);
    if (handle < 3 || index >= handles_.size()) {
        error = EBADF;
        return false;
    }
    // The file ends at the handle's position: a longer one is cut, a shorter one is filled up with
    // zero bytes.
    files[handles_[index].path].resize(handles_[index].position);
    return true;
}

void MemoryPlatform::closeFile(int handle) {
    std::size_t index = static_cast<std::size_t>(handle - 3);
    if (handle >= 3 && index < handles_.size()) handles_[index].open = false;
}

// The directory is put in front as it is, so currentDirectory must end with a slash. Dots are not
// resolved: "./A" and "A" are different keys.
std::string MemoryPlatform::fullPath(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return currentDirectory + name;
}

std::string MemoryPlatform::argument(int number) {
    if (number < 1 || number > argumentCount()) return {};
    return arguments[static_cast<std::size_t>(number - 1)];
}

}  // namespace peltovar
