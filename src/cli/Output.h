// Where the command line writes: descriptors, a buffered writer for output that comes in
// many small pieces, and the program's name that starts every message.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace cli {

// Input is read and output leaves in blocks of this size (output in writes of at least this
// size, unless it is all there is): few system calls, and memory that stays the same for any
// amount.
inline constexpr std::size_t blockSize = 64 * 1024;

// The descriptors the command line reads and writes.
struct Streams {
    int out = 1;
    int err = 2;
    int in = 0;
};

// Writes all size bytes to fd, continuing after interrupted and partial writes. 0, or the
// errno of the write that failed.
int WriteAll(int fd, const char *data, std::size_t size);

// Output gathered into writes of a block or more. After a failed write it takes nothing more;
// Error() tells why.
class BufferedOutput {
public:
    explicit BufferedOutput(int fd);
    void Write(std::string_view text);
    // Room for at least size more characters at the end of the buffer, to write into
    // directly and then Commit. The buffer is not cleared first: a run that writes one
    // identifier touches no memory it does not write.
    char *Reserve(std::size_t size);
    // Takes what was written up to end; a block or more goes out.
    void Commit(char *end);
    bool Flush();
    int Error() const { return error_; }

private:
    int fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    int error_ = 0;
};

// Says things on standard error as "program: message", one line each.
class Messenger {
public:
    Messenger(std::string program, int fd) : program_(std::move(program)), fd_(fd) {}
    void Say(std::string_view message) const;
    // A line of its own, without the program's name (the hint after a usage error).
    void Tell(std::string_view line) const;
    std::string_view Program() const { return program_; }

private:
    std::string program_;
    int fd_;
};

} // namespace cli
