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
    bool outputIsTerminal = false;
    std::string standardOutput;
    std::string standardError;
    // Files by full path ("/work/" + name for a relative name).
    std::map<std::string, std::string> files;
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

    bool isCharacterDevice(int handle) override;
    long readBytes(int handle, char* buffer, long size, int& error) override;
    bool writeBytes(int handle, const char* data, long size, int& error) override;
    bool fileExists(const std::string& name) override;
    int openFile(const std::string& name, OpenAccess access, bool create, int& error) override;
    bool seekRelative(int handle, long offset) override;
    bool truncateHere(int handle, int& error) override;
    void closeFile(int handle) override;
    std::string fullPath(const std::string& name) override;
    LocalDateTime localDateTime() override { return clock; }
    bool terminalIsUtf8() override { return utf8Locale; }
    int argumentCount() override { return static_cast<int>(arguments.size()); }
    std::string argument(int number) override;

    // The contents of a file by the name given to the program.
    const std::string& file(const std::string& name) { return files[fullPath(name)]; }

private:
    struct OpenFile {
        std::string path;
        std::size_t position = 0;
        bool open = false;
    };
    std::vector<OpenFile> handles_;
};

}  // namespace peltovar
