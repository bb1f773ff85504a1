/*
 * Decides, before anything is written, what kind of output a path names and what a replacement
 * must keep. checkWith() follows symbolic links itself and turns names of this process's
 * descriptors into a duplicated descriptor. It sends character devices, FIFOs and sockets to
 * in-place writing, and for a regular file it records the resolved path, mode and owner; a missing
 * file gets 0666 less the umask. check() and checkPlace() differ only in whether the .png ending
 * is required, and they fill the caller's target only on success. CheckOutputFolder() can also
 * make missing folders, reporting those it made.
 */
#include "host/io/OutputTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace Tavrolin::Fill {

namespace {

// N when `path` names descriptor N of this process (/dev/stdout and the like
// lead there), -1 otherwise.
int descriptorNamed(const std::string& path) {
    // These names are recognised by their text, so that they become a Descriptor target rather
    // than a file to replace.
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                    "/proc/" + std::to_string(getpid()) + "/fd/"};
    for (const std::string& prefix : prefixes) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = path.substr(prefix.size());
        // At most nine digits, so atoi cannot overflow an int; "/dev/fd/" alone, "/dev/fd/1x" or a
        // ten-digit number gives -1 at once, without trying the other prefixes.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::atoi(digits.c_str());
    }
    return -1;
}

// Follows symbolic links from `path` as far as they lead: the last name,
// which may not exist, or a descriptor's number in `descriptor`. False with
// errno set on a loop or an unreadable link.
bool followLinks(const std::string& path, std::string& last, int& descriptor) {
    std::string at = path;
    // After 40 links the path is taken as a loop and errno is set to ELOOP.
    for (int hop = 0; hop < 40; ++hop) {
        descriptor = descriptorNamed(at);
        if (descriptor >= 0) return true;
        struct stat info {};
        // A name that is missing or is not a link ends the walk, and that name becomes the result.
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            last = at;
            return true;
        }
        char buffer[PATH_MAX];
        // One byte is kept spare; readlink adds no terminating zero, so the length n is what
        // builds the string.
        const ssize_t n = readlink(at.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) return false;
        const std::string to(buffer, static_cast<size_t>(n));
        // A relative target is read from the link's own folder, so a link out/a.png pointing to
        // ../b.png leads to out/../b.png.
        at = to[0] == '/' ? to : FolderOf(at) + "/" + to;
    }
    errno = ELOOP;
    return false;
}

bool endsWithPng(const std::string& path) {
    const std::string base = BaseOf(path);
    // The base needs a name before its ending, so ".png" alone is refused; the comparison ignores
    // case, so "A.PNG" passes.
    if (base.size() <= 4) return false;
    std::string ending = base.substr(base.size() - 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".png";
}

mode_t processUmask() {
    // Read rather than set and set back, which would race with other threads
    // making files.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    // When /proc has no Umask line, the mask is read once by setting it and setting it back, and
    // then kept.
    static const mode_t once = [] {
        const mode_t m = umask(022);
        umask(m);
        return m;
    }();
    return once;
}

std::string reason(int error) { return std::strerror(error); }

} // namespace

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a.png" gives ".", "/a.png" gives "/" and "out/a.png" gives "out".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CheckOutputFolder(const std::string& folder, MissingFolder missing, std::vector<std::string>& made,
                       std::string& error) {
    // From the folder up to the first that is there; the missing ones are
    // made from the top down.
    std::vector<std::string> absent;
    // Walks upward while stat reports a missing name, recording each one; a relative "a/b" with
    // neither folder present records "a/b", then "a", and stops at the first name without a slash.
    for (std::string at = folder;;) {
        struct stat info {};
        if (stat(at.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) break;
            error = at + " is not a folder";
            return false;
        }
        if (errno != ENOENT) {
            error = "the folder " + folder + ": " + reason(errno);
            return false;
        }
        // Refuse reports the first missing level before any folder is made.
        if (missing == MissingFolder::Refuse) {
            error = "the folder " + folder + " does not exist";
            return false;
        }
        absent.push_back(at);
        const size_t slash = at.find_last_of('/');
        if (slash == std::string::npos) break;
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
    // Folders are made from the top down, "a" before "a/b"; EEXIST counts as success, but such a
    // folder is not added to made, which lists only what this call created.
    for (auto it = absent.rbegin(); it != absent.rend(); ++it) {
        // Another task of the same farm may make it at the same moment.
        if (mkdir(it->c_str(), 0777) == 0) {
            made.push_back(*it);
        } else if (errno != EEXIST) {
            error = "cannot make the folder " + *it + ": " + reason(errno);
            return false;
        }
    }
    // The check uses the effective ids, and asks for both writing and searching, which creating a
    // file in the folder needs.
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = "the folder " + folder + ": " + reason(errno);
        return false;
    }
    return true;
}

bool OutputTarget::checkWith(const std::string& path, OutputTarget& target, bool checkFormat, std::string& error) {
    target.mPath = path;
    std::string& file = target.mFile;
    OutputKind& kind = target.mKind;
    if (path.empty()) {
        error = "no output file name";
        return false;
    }
    const std::string shown = path == "-" ? "standard output" : path;
    // "-" is descriptor 1 and skips the link walk.
    int fd = path == "-" ? 1 : -1;
    std::string last;
    if (fd < 0 && !followLinks(path, last, fd)) {
        error = "cannot write " + path + ": " + reason(errno);
        return false;
    }
    if (fd >= 0) {
        // A terminal is refused whichever name led to it, /dev/stdout included.
        if (isatty(fd)) {
            error = "will not write a picture to a terminal (" + shown +
                    "): send it to a file or a pipe, or give -o FILE.png";
            return false;
        }
        // The shared_ptr owns the duplicate, so every copy of the target uses the same descriptor,
        // and it is closed when the last copy goes.
        const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (copy < 0) {
            error = "cannot write " + shown + ": " + reason(errno);
            return false;
        }
        target.mDescriptor = std::shared_ptr<int>(new int(copy), [](int* p) {
            ::close(*p);
            delete p;
        });
        file = path;
        kind = OutputKind::Descriptor;
        return true;
    }

    struct stat info {};
    // stat follows links, so the kind is that of whatever the path finally leads to.
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = path + " is a folder: give a file name";
            return false;
        }
        if (S_ISBLK(info.st_mode)) {
            error = path + " is a block device: tqfill writes files, character devices, FIFOs and sockets";
            return false;
        }
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
            // These are written in place, so only write access is checked; they return before the
            // format and folder checks.
            if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
                error = "cannot write " + path + ": " + reason(errno);
                return false;
            }
            file = path;
            kind = OutputKind::Stream;
            return true;
        }
        if (!S_ISREG(info.st_mode)) {
            error = "cannot write " + path + ": not a file, device, FIFO or socket";
            return false;
        }
        // The resolved path is the one renamed over, so a link stays and its target is replaced,
        // and the temporary is made in the target's own folder.
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved)) {
            error = "cannot write " + path + ": " + reason(errno);
            return false;
        }
        file = resolved;
        kind = OutputKind::ReplacedFile;
        // The permission bits with the set-id and sticky bits, and the owner, are kept for
        // commit() to give the replacement.
        target.mMode = info.st_mode & 07777;
        target.mOwner = info.st_uid;
        target.mGroup = info.st_gid;
        target.mHasOwner = true;
        // A file its owner made read-only is not ours to replace.
        if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
            error = "cannot replace " + path + ": " + reason(errno);
            return false;
        }
    } else if (errno == ENOENT) {
        // A missing file takes the last name of the link walk, so a dangling link has its target
        // created.
        file = last;
        kind = OutputKind::NewFile;
        // With a umask of 022, 0666 & ~022 gives 0644.
        target.mMode = 0666 & ~processUmask();
    } else {
        error = "cannot write " + path + ": " + reason(errno);
        return false;
    }

    // The folder of the real file must already exist and be writable; it is never made here.
    if (checkFormat && !CheckOutputFormat(path, error)) return false;
    std::vector<std::string> none;
    std::string why;
    if (!CheckOutputFolder(FolderOf(file), MissingFolder::Refuse, none, why)) {
        error = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

bool CheckOutputFormat(const std::string& path, std::string& error) {
    if (path == "-" || endsWithPng(path)) return true;
    error = "cannot write " + path +
            ": tqfill writes PNG pictures only; give a name ending in .png, or - for standard output";
    return false;
}

bool OutputTarget::check(const std::string& path, OutputTarget& target, std::string& error) {
    OutputTarget checked;
    if (!checkWith(path, checked, true, error)) return false;
    // The check fills a fresh object, so a failure leaves the caller's target untouched.
    target = std::move(checked);
    return true;
}

bool OutputTarget::checkPlace(const std::string& path, OutputTarget& target, std::string& error) {
    OutputTarget checked;
    if (!checkWith(path, checked, false, error)) return false;
    target = std::move(checked);
    return true;
}

// Messages show the path as the user gave it, not the resolved file.
std::string OutputTarget::name() const { return mPath == "-" ? "standard output" : mPath; }

} // namespace Tavrolin::Fill
