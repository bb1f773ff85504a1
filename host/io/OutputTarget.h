#pragma once

// Where an output goes, checked before anything is rendered: what sits at
// its path (a regular file, a symbolic link, a device, FIFO or socket, a
// descriptor of this process), its format and its folder. OutputFile writes
// to a target checked here.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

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

// What becomes of an output folder that is not there: one picture's path
// with a missing folder is more likely a slip (refused), a sequence's is the
// new shot of a farm (made, with its parents).
enum class MissingFolder { Refuse, Make };

// The one check of an output's folder: it must be (or, with
// MissingFolder::Make, become) a folder this process may make files in. The
// folders made are appended to `made`, outermost first, so that a run that
// then writes nothing can take them back. False with the reason in `error`,
// naming the folder ("the folder F does not exist", "F is not a folder",
// "the folder F: Permission denied", "cannot make the folder F: ..."); the
// caller says what could not be written.
bool CheckOutputFolder(const std::string& folder, MissingFolder missing, std::vector<std::string>& made,
                       std::string& error);

// The folder part of `path` ("." when it has none, "/" at the root) and the
// name after it.
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);

} // namespace Tavrolin::Fill
