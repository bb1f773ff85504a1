/*
 * Runs programs and forked children for tests and collects what they print and how they end.
 * RunProgram spawns a binary with a merged environment and sends standard output and error either
 * to given descriptors or to scratch files that it reads back and removes. RunChild reruns this
 * same binary in child mode through RunProgram and marks a run that never reached the piece.
 * RunInChild forks instead and gathers what the body writes into a pipe. PseudoTerminal opens a
 * terminal pair whose master side readAll drains. Setup failures go to ADD_FAILURE, so these
 * helpers belong inside a running GoogleTest test.
 */
#include "support/CliRun.h"
#include "support/ChildMode.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace Tavrolin::Fill::Test {

namespace {

// A new empty file under /tmp, for the child to write into.
std::string scratchFile() {
    // mkstemp replaces the six X's in place, so the name must be a writable array.
    char name[] = "/tmp/tq-run-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        ADD_FAILURE() << "cannot make a file for a program's output";
        // On failure the stream goes to /dev/null, which the cleanup in RunProgram never removes.
        return "/dev/null";
    }
    // Only the name is kept; the child opens the file again and truncates it.
    close(fd);
    return name;
}

} // namespace

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

CliRun RunProgram(std::vector<std::string> argv, int errFd, const std::vector<std::string>& env, int outFd) {
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    // Given entries come first, and an inherited variable is kept unless a given entry starts with
    // its "NAME=": with {"VAR=1"}, an inherited "VAR=0" is dropped but "VARX=2" stays. An
    // inherited entry without '=' yields an empty name and is always kept.
    std::vector<std::string> variables(env);
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& v : env) replaced = replaced || (!name.empty() && v.compare(0, name.size(), name) == 0);
        if (!replaced) variables.push_back(entry);
    }
    std::vector<char*> environment;
    for (std::string& v : variables) environment.push_back(v.data());
    environment.push_back(nullptr);
    // Scratch files are made only for a stream that has no descriptor of its own.
    const std::string outFile = outFd >= 0 ? std::string() : scratchFile();
    const std::string errFile = errFd >= 0 ? std::string() : scratchFile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    CliRun run;
    pid_t child = 0;
    // pointers[0] is used as a path, since posix_spawn does not search PATH.
    if (posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environment.data()) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        // A normal exit gives its code; a child ended by a signal gives 128 plus the signal
        // number.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (outFd < 0) run.out = slurp(outFile);
    if (errFd < 0) run.err = slurp(errFile);
    for (const std::string& f : {outFile, errFile})
        if (!f.empty() && f != "/dev/null") std::remove(f.c_str());
    return run;
}

PseudoTerminal::PseudoTerminal() {
    // Both sides are opened with O_NOCTTY and O_CLOEXEC, so the terminal never becomes this
    // process's controlling one and does not leak into spawned programs.
    mMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mMaster < 0 || grantpt(mMaster) != 0 || unlockpt(mMaster) != 0) {
        ADD_FAILURE() << "no pseudo-terminal could be opened";
        return;
    }
    mTerminal = open(ptsname(mMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mTerminal < 0) ADD_FAILURE() << "the pseudo-terminal's terminal side could not be opened";
}

PseudoTerminal::~PseudoTerminal() {
    closeTerminal();
    if (mMaster >= 0) close(mMaster);
}

// Closing the terminal side lets readAll end once the master has been drained.
void PseudoTerminal::closeTerminal() {
    if (mTerminal >= 0) close(mTerminal);
    mTerminal = -1;
}

std::string PseudoTerminal::readAll() {
    std::string shown;
    char buffer[4096];
    // The end shows as EIO once no terminal side is open.
    for (ssize_t n; mMaster >= 0 && (n = read(mMaster, buffer, sizeof buffer)) > 0;) shown.append(buffer, size_t(n));
    return shown;
}

// The child runs body with the pipe's write end and exits with the value it returns; the parent
// collects everything written into that pipe as run.out.
CliRun RunInChild(const std::function<int(int reportFd)>& body) {
    CliRun run;
    int ends[2];
    if (pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe for the child";
        return run;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        ADD_FAILURE() << "no child process";
        return run;
    }
    if (child == 0) {
        close(ends[0]);
        _exit(body(ends[1]));
    }
    // The parent closes its own write end first; otherwise read would never see end of file and
    // the loop would not finish.
    close(ends[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        run.out.append(buffer, static_cast<size_t>(n));
    }
    close(ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // A normal exit gives its code, a signal gives 128 plus its number, and any other status gives
    // -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return run;
}

CliRun RunChild(const std::string& name, const std::vector<std::string>& env) {
    char exe[4096] = {};
    // readlink does not add a terminator, so one byte of the zeroed buffer is kept back for it.
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return {};
    CliRun run = RunProgram({exe, "--child", name}, -1, env);
    // A binary without the piece, or one that never reached it, is no pass.
    if (run.out.find("[       OK ] ChildMode.Run") == std::string::npos &&
        run.out.find("[  FAILED  ] ChildMode.Run") == std::string::npos)
        run.status = -2;
    return run;
}

} // namespace Tavrolin::Fill::Test
