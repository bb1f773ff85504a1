#pragma once

// Opening an input for reading from anywhere a user may point at: a file,
// standard input ("-"), a pipe, a FIFO or a device. Nothing is rewound, so
// a stream is read once, front to back.
//
// A FIFO with no writer yet is waited for until one comes, as a shell's
// redirection from it would; after a second the wait is announced on
// standard error, so it is never silent. An interrupt ends the wait.

#include <cstdio>
#include <string>

namespace Tavrolin::Fill {

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False with a one-line reason in `error` when `path` is missing,
    // unreadable or a folder. Standard input itself stays open after close.
    bool open(const std::string& path, std::string& error);
    std::FILE* stream() const { return mStream; }
    // "standard input" or the path, for messages.
    const std::string& name() const { return mName; }
    void close();

private:
    std::FILE* mStream = nullptr;
    std::string mName;
};

} // namespace Tavrolin::Fill
