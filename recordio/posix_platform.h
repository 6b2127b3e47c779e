// The platform of the real program: POSIX file descriptors, the local clock, the command line.
#pragma once

#include <string>
#include <vector>

#include "recordio/platform.h"

namespace peltovar {

class PosixPlatform : public Platform {
public:
    PosixPlatform(int argc, char** argv);

    bool isCharacterDevice(int handle) override;
    bool isTerminal(int handle) override;
    long readBytes(int handle, char* buffer, long size, int& error) override;
    bool writeBytes(int handle, const char* data, long size, int& error) override;
    bool fileExists(const std::string& name) override;
    bool isRegularFile(const std::string& name) override;
    int openFile(const std::string& name, OpenAccess access, bool create, int& error) override;
    bool seekRelative(int handle, long offset) override;
    bool truncateHere(int handle, int& error) override;
    NameKind nameKind(const std::string& name) override;
    bool mayCreateIn(const std::string& directory) override;
    long long positionOf(int handle) override;
    bool truncateTo(int handle, long long length, int& error) override;
    void closeFile(int handle) override;
    std::string fullPath(const std::string& name) override;
    FileIdentity fileIdentity(const std::string& name) override;
    FileIdentity handleIdentity(int handle) override;
    void discardTypedInput(int handle) override;
    LocalDateTime localDateTime() override;
    bool terminalIsUtf8() override;
    int argumentCount() override { return static_cast<int>(arguments_.size()); }
    std::string argument(int number) override;
    const volatile std::sig_atomic_t* pendingSignalWord() override;

private:
    // Whether a read or write on the handle may wait: true for anything but
    // a regular file (a pipe, a FIFO, a terminal, a device). Found once per
    // handle.
    bool mayWait(int handle);
    void forgetHandle(int handle);

    enum class HandleWaits : signed char { unknown, no, yes };
    std::vector<std::string> arguments_;
    std::vector<HandleWaits> handleWaits_;
};

}  // namespace peltovar
