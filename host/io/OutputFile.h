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
// listed in the table of Temporaries.h. Where the output goes is checked
// first, as an OutputTarget (OutputTarget.h).
//
// Several threads may write outputs at once (one OutputFile each).

#include <cstddef>
#include <cstdio>
#include <string>

#include "host/io/OutputTarget.h"
#include "host/io/Temporaries.h"

namespace Tavrolin::Fill {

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

} // namespace Tavrolin::Fill
