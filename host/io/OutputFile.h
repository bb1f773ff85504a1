#pragma once

// Writing an output without destroying what sits at its path.
//
// A regular file is replaced whole: the bytes go to a hidden temporary file
// in the same folder, which takes the old file's permission bits and is
// renamed over it once complete. A symbolic link is followed, so its target
// is replaced and the link stays. A character device, FIFO or socket is
// opened and written in place, never renamed over. "-" is standard output.
//
// A temporary never outlives a failure or an interrupt: every live one is
// listed in a process-wide table, and SIGINT, SIGTERM, SIGHUP, SIGQUIT and
// SIGPIPE remove them before the process ends as the signal says.
//
// Several threads may write outputs at once (one OutputFile each).

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace Tavrolin::Fill {

// What an output path names.
enum class OutputKind {
    // "-", or a path that names a descriptor of this process (/dev/stdout,
    // /dev/fd/N, /proc/self/fd/N): the descriptor, duplicated when checked,
    // is written in place
    Descriptor,
    NewFile, // nothing there yet (the missing target of a symlink included)
    ReplacedFile, // a regular file, replaced whole
    Stream, // a character device, FIFO or socket, written in place
};

// An output path checked before anything is rendered: its format, what sits
// there and its folder. Copies share a duplicated descriptor.
class OutputTarget {
public:
    // Checks a path a user gave: "-", or a name ending in ".png" (any case)
    // unless a device, FIFO, socket or descriptor sits there; the folder must
    // exist and take a new file; a folder, a block device or a read-only file
    // at the path is refused, and so is a descriptor that is a terminal.
    // False with a one-line reason in `error`.
    //
    // A descriptor ("-", /dev/stdout) is duplicated now, so that a later
    // redirection of descriptor 1 (the module's banner) does not reach the
    // picture: check before any such redirection.
    static bool check(const std::string& path, OutputTarget& target, std::string& error);

    // The same without the format's check, for names the program makes
    // itself (a frame's name from a pattern already checked).
    static bool checkPlace(const std::string& path, OutputTarget& target, std::string& error);

    const std::string& path() const { return mPath; }
    // The file written or replaced: `path` with symbolic links followed.
    const std::string& file() const { return mFile; }
    OutputKind kind() const { return mKind; }
    // "standard output" or the path, for messages.
    std::string name() const;

private:
    friend class OutputFile;
    static bool checkWith(const std::string& path, OutputTarget& target, bool checkFormat, std::string& error);
    std::string mPath, mFile;
    OutputKind mKind = OutputKind::NewFile;
    mode_t mMode = 0; // permission bits a replaced file keeps
    uid_t mOwner = 0; // ... and its owner and group, where this process may give them
    gid_t mGroup = 0;
    bool mHasOwner = false;
    std::shared_ptr<int> mDescriptor; // the duplicate, for OutputKind::Descriptor
};

// Is `path` a name tqfill writes: "-" or "*.png" in any case? False with a
// reason naming the formats written otherwise.
bool CheckOutputFormat(const std::string& path, std::string& error);

// One output being written. Bytes go to stream(); commit() puts them in
// place. Destroyed (or abandoned) uncommitted, a temporary is removed and a
// stream is left as far as it was written.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the temporary file or the stream. A FIFO with no reader is
    // waited for, saying so once on standard error after a second.
    bool open(const OutputTarget& target, std::string& error);
    std::FILE* stream() const { return mStream; }
    // Flushes and closes, gives a replacement the old file's mode, renames
    // it into place. False with `error` set (and nothing replaced) when any
    // step fails.
    bool commit(std::string& error);
    void abandon();

private:
    OutputTarget mTarget;
    std::FILE* mStream = nullptr;
    std::string mTemporary;
    int mSlot = -1;
};

// Writes `size` bytes as the whole of one output, as an OutputFile opened,
// written and committed. False with a one-line reason in `error`.
bool WriteOutput(const OutputTarget& target, const void* data, std::size_t size, std::string& error);

// Removes every live temporary file now. Async-signal-safe: for a signal
// handler of the program's own that ends the process.
void RemoveLiveTemporaries();

// How many temporaries are live (for tests).
int LiveTemporaryCount();

} // namespace Tavrolin::Fill
