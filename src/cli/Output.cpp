/*
 * Writes the command line's output. WriteAll pushes bytes to a descriptor until every byte is out
 * or a write fails. BufferedOutput gathers pieces in one growing buffer, either copied in by Write
 * or written in place between Reserve and Commit, and sends them once a block has gathered or on
 * Flush. Once a write fails, its errno is kept and later pieces are dropped. Messenger writes each
 * message as one whole line.
 */
#include "cli/Output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace cli {

#ifndef _WIN32 // Windows: windows/Console.cpp
int WriteAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}
#endif

BufferedOutput::BufferedOutput(int fd) : fd_(fd) {}

char *BufferedOutput::Reserve(std::size_t size)
{
    if (used_ + size > capacity_) {
        // Less than a block waits in the buffer; a block and the largest piece asked for fit.
        capacity_ = std::max(used_ + size, blockSize + size);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity_);
        if (used_ > 0)
            std::memcpy(grown.get(), buffer_.get(), used_);
        buffer_ = std::move(grown);
    }
    return buffer_.get() + used_;
}

void BufferedOutput::Commit(char *end)
{
    // end must lie within the room the last Reserve returned.
    used_ = std::size_t(end - buffer_.get());
    if (used_ >= blockSize)
        Flush();
}

void BufferedOutput::Write(std::string_view text)
{
    if (error_ != 0 || text.empty()) // nothing to copy: an empty buffer may not exist yet
        return;
    char *at = Reserve(text.size());
    std::memcpy(at, text.data(), text.size());
    Commit(at + text.size());
}

bool BufferedOutput::Flush()
{
    if (error_ == 0 && used_ > 0)
        error_ = WriteAll(fd_, buffer_.get(), used_);
    // Cleared even after a failure, so the kept bytes are dropped and never resent.
    used_ = 0;
    return error_ == 0;
}

void Messenger::Say(std::string_view message) const
{
    std::string line;
    line.reserve(program_.size() + message.size() + 3);
    line += program_;
    line += ": ";
    line += message;
    line += '\n';
    WriteAll(fd_, line.data(), line.size());
}

void Messenger::Tell(std::string_view text) const
{
    std::string line(text);
    line += '\n';
    WriteAll(fd_, line.data(), line.size());
}

} // namespace cli
