/*
 * Reads a file whole into a string, up to a byte cap, and refuses anything that is not a regular
 * file. The file is opened without blocking and checked with fstat, by kind and size, before any
 * byte is read. It is then read in 64 KiB blocks, and the cap is checked again as the blocks
 * arrive. OpenFile closes the descriptor on every exit, throws included.
 */
#include "io/file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace scenario {

namespace {

// Closes the descriptor however the read ends.
class OpenFile {
  public:
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { ::close(fd_); }
    int fd() const { return fd_; }

  private:
    int fd_;
};

// What a file that is not regular is, in the words of a message.
std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// EFBIG is the number the failure carries, while the message gives the cap rounded down to whole
// MiB.
RefusedFile too_large(const std::filesystem::path& path, std::uintmax_t largest) {
    return RefusedFile(EFBIG, path, "larger than " + size_in_mib(largest));
}

}  // namespace

RefusedFile::RefusedFile(int number, std::filesystem::path refused_path, std::string reason)
    : SystemFailure(number, std::move(refused_path)), reason_(std::move(reason)) {}

std::string size_in_mib(std::uintmax_t bytes) {
    // Shifting by 20 rounds down, so 16 << 20 gives "16 MiB" and 1.5 MiB gives "1 MiB".
    return std::to_string(bytes >> 20) + " MiB";
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path,
                                           std::uintmax_t largest, FileIdentity* identity) {
    // O_NONBLOCK: opening a FIFO waits for a writer otherwise; a regular file ignores it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Only a missing file yields nothing; every other open failure throws with its errno.
        if (errno == ENOENT) return std::nullopt;
        throw SystemFailure(errno, path);
    }
    const OpenFile file(fd);
    struct stat info {};
    // fstat runs on the open descriptor, not the path, so the checks apply to the very file that
    // is read.
    if (::fstat(fd, &info) != 0) throw SystemFailure(errno, path);
    if (!S_ISREG(info.st_mode)) {
        const std::string kind = kind_of(info.st_mode);
        // kind_of's fallback already says "not a regular file", so it is not repeated: a folder
        // gives "a folder, not a regular file".
        throw RefusedFile(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, path,
                          kind == "not a regular file" ? kind : kind + ", not a regular file");
    }
    if (static_cast<std::uintmax_t>(info.st_size) > largest) throw too_large(path, largest);
    if (identity != nullptr) *identity = {info.st_dev, info.st_ino};
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char block[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got == 0) break;
        if (got < 0) {
            // A read interrupted by a signal is retried rather than failed.
            if (errno == EINTR) continue;
            throw SystemFailure(errno, path);
        }
        // st_size was checked before the reads began, but the file can grow while it is read, so
        // the cap is checked again on each block.
        if (content.size() + static_cast<std::size_t>(got) > largest)
            throw too_large(path, largest);
        content.append(block, static_cast<std::size_t>(got));
    }
    return content;
}

}  // namespace scenario
