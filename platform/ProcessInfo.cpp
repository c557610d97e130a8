/*
 * Answers questions about processes by reading their entries under /proc and by sending signal 0.
 * Each call looks afresh and keeps nothing, so an answer may be out of date once the process in
 * question ends. Ids of 0 or below are turned away first, because kill() would take them as
 * process groups.
 */
#include "platform/ProcessInfo.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {

int CurrentProcessId() {
    return static_cast<int>(getpid());
}

int ParentProcessId(int pid) {
    if (pid <= 0) {
        return -1;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!stat || !std::getline(stat, line)) {
        return -1;
    }
    // "pid (comm) state ppid ...": comm may hold blanks and parentheses, so
    // read after the last ')'.
    const std::string::size_type close = line.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    // For "7 (a) b) S 1" this leaves " S 1", so the state is read first and then the parent, 1.
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    long parent = -1;
    if (!(rest >> state >> parent) || parent < 0 || parent > INT_MAX) {
        return -1;
    }
    return static_cast<int>(parent);
}

std::string ProcessImagePath(int pid) {
    if (pid <= 0) {
        return std::string();
    }
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::string buffer(4096, '\0');
    // readlink() adds no terminator; the count it returns sets the length of the string.
    const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (n <= 0) {
        return std::string();
    }
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

bool IsProcessAlive(int pid) {
    if (pid <= 0) {
        return false;
    }
    if (kill(static_cast<pid_t>(pid), 0) == 0) {
        return true;
    }
    // EPERM means that the process exists but may not be signalled by this one.
    return errno == EPERM;
}

bool IsDebuggerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0) {
            // 10 is the length of "TracerPid:"; atoi skips the blank after it, and 0 means no
            // tracer.
            return std::atoi(line.c_str() + 10) != 0;
        }
    }
    return false;
}

void BreakIntoDebugger() {
    raise(SIGTRAP);
}

}  // namespace platform
