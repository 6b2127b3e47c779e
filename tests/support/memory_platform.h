// An in-memory platform: standard streams as strings, files in a map, a fixed
// clock. Lets the engine and the whole job run in-process in tests.
#pragma once

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "recordio/platform.h"

namespace peltovar {

class MemoryPlatform : public Platform {
public:
    std::string standardInput;
    std::size_t inputPosition = 0;
    // Reads from standard input return at most one line (up to and including
    // LF) when the input is a terminal, as a keyboard does.
    bool inputIsTerminal = false;
    // Standard input as a pipe: it cannot seek, and a read stops at each of
    // these offsets of standardInput, as a pipe delivers what has arrived.
    bool inputIsPipe = false;
    std::vector<std::size_t> inputBreaks;
    bool outputIsTerminal = false;
    std::string standardOutput;
    std::string standardError;
    // The full paths of the files that standard input and output stand for,
    // as when they are redirected to them; empty for none.
    std::string standardInputFile;
    std::string standardOutputFile;
    // Files by full path ("/work/" + name for a relative name).
    std::map<std::string, std::string> files;
    // Links: a full path that denotes the file at another full path.
    std::map<std::string, std::string> links;
    // Names (full paths) that exist but refuse every opening (access not allowed).
    std::vector<std::string> lockedFiles;
    std::string currentDirectory = "/work/";
    LocalDateTime clock;
    bool utf8Locale = false;
    std::vector<std::string> arguments;
    // Fail writes to standard output (error standardOutputError) once this
    // many bytes were written; -1: never.
    long standardOutputLimit = -1;
    int standardOutputError = EPIPE;
    // Files (by full path) whose writes fail with ENOSPC once they would
    // grow past this many bytes; and, when asked for, the size of every
    // write to each file.
    std::map<std::string, std::size_t> fileSizeLimits;
    bool recordFileWrites = false;
    std::map<std::string, std::vector<long>> fileWrites;
    // The signal that asked the run to end; 0 for none. A signal given in
    // signalAtOutputFailure becomes pending when standard output fails, as if
    // it had ended a wait of that write.
    volatile std::sig_atomic_t signalPending = 0;
    int signalAtOutputFailure = 0;

    // The typed input that the run discarded at its end (at a terminal only);
    // empty when nothing was discarded.
    std::string discardedInput;
    bool discardedTypedInput = false;

    bool isCharacterDevice(int handle) override;
    void discardTypedInput(int handle) override;
    long readBytes(int handle, char* buffer, long size, int& error) override;
    bool writeBytes(int handle, const char* data, long size, int& error) override;
    bool fileExists(const std::string& name) override;
    int openFile(const std::string& name, OpenAccess access, bool create, int& error) override;
    bool seekRelative(int handle, long offset) override;
    bool truncateHere(int handle, int& error) override;
    void closeFile(int handle) override;
    std::string fullPath(const std::string& name) override;
    FileIdentity fileIdentity(const std::string& name) override;
    FileIdentity handleIdentity(int handle) override;
    LocalDateTime localDateTime() override { return clock; }
    bool terminalIsUtf8() override { return utf8Locale; }
    const volatile std::sig_atomic_t* pendingSignalWord() override { return &signalPending; }
    int argumentCount() override { return static_cast<int>(arguments.size()); }
    std::string argument(int number) override;

    // The contents of a file by the name given to the program.
    const std::string& file(const std::string& name) { return files[fullPath(name)]; }

private:
    // The full path of the file a name denotes, links followed.
    std::string resolve(const std::string& name);
    FileIdentity identityOfPath(const std::string& path);
    struct OpenFile {
        std::string path;
        std::size_t position = 0;
        bool open = false;
    };
    std::vector<OpenFile> handles_;
};

}  // namespace peltovar
