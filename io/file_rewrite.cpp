#include "io/file_rewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace scenario {

RefusedRewrite::RefusedRewrite(int number, std::filesystem::path refused_path, std::string reason)
    : SystemFailure(number, std::move(refused_path)), reason_(std::move(reason)) {}

namespace {

// Closes a descriptor however the rewrite ends.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

  private:
    int fd_;
};

FileIdentity identity_in(const struct stat& status) {
    return {status.st_dev, status.st_ino};
}

// Refuses unless the name still stands for the regular file that was read.
struct stat still_the_file_read(int folder, const std::string& name, const FileIdentity& read,
                                const std::filesystem::path& path) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode) || identity_in(status) != read) {
        throw RefusedRewrite(ESTALE, path,
                             "replaced by another file since it was read: not rewritten");
    }
    return status;
}

// A file without any write permission, or without it for this user, is one the author has
// kept from changes; editors ask before they write such a file, and a tool does not.
void refuse_read_only(int folder, const std::string& name, const struct stat& status,
                      const std::filesystem::path& path) {
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) {
        throw RefusedRewrite(EACCES, path, "read-only: not rewritten");
    }
}

// A hidden name beside the target, of the shape a later run knows as a temporary of it.
std::string hidden_name(const std::string& name, std::random_device& random) {
    return "." + name + "." + std::to_string(random() % 900000 + 100000);
}

// A temporary in the folder: unnamed where the file system allows, else under a hidden name
// beside the target. Only its writer can open it until it has the target's mode.
int open_temporary(int folder, const std::string& name, std::string& named,
                   const std::filesystem::path& path) {
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw SystemFailure(errno, path);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        named = hidden_name(name, random);
        const int made =
            ::openat(folder, named.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (made >= 0) return made;
        if (errno != EEXIST) throw SystemFailure(errno, path);
    }
    throw SystemFailure(EEXIST, path);
}

// Gives an unnamed temporary a hidden name in the folder, so that it can be renamed.
void name_temporary(int fd, int folder, const std::string& name, std::string& named,
                    const std::filesystem::path& path) {
    if (!named.empty()) return;
    const std::string from = "/proc/self/fd/" + std::to_string(fd);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        named = hidden_name(name, random);
        if (::linkat(AT_FDCWD, from.c_str(), folder, named.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT && ::linkat(fd, "", folder, named.c_str(), AT_EMPTY_PATH) == 0)) {
            return;
        }
        if (errno != EEXIST) {
            named.clear();
            throw SystemFailure(errno, path);
        }
    }
    named.clear();
    throw SystemFailure(EEXIST, path);
}

// The owner and group first, since changing them may clear the set-id bits, then the mode.
// Where this user cannot give the file's owner or group to the new file, the rewrite would
// take the file from its owner: refused.
void keep_owner_and_mode(int fd, const struct stat& old, const std::filesystem::path& path) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) throw SystemFailure(errno, path);
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM) throw SystemFailure(errno, path);
        throw RefusedRewrite(EPERM, path,
                             "owned by a user or group that this user cannot give a new file "
                             "to: not rewritten");
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) throw SystemFailure(errno, path);
}

// Writes the temporary whole and puts it in place of the file that was read.
void replace_with_temporary(int folder, const std::string& name, const FileIdentity& read,
                            std::string_view bytes, const std::function<void()>& before_rename,
                            const std::filesystem::path& path) {
    const struct stat old = still_the_file_read(folder, name, read, path);
    refuse_read_only(folder, name, old, path);
    std::string named;
    const Descriptor temporary(open_temporary(folder, name, named, path));
    // A later run removes hidden temporaries that no writer holds, and only those.
    ::flock(temporary.fd(), LOCK_EX);
    try {
        keep_owner_and_mode(temporary.fd(), old, path);
        write_all(temporary.fd(), bytes, path);
        if (::fsync(temporary.fd()) != 0) throw SystemFailure(errno, path);
        name_temporary(temporary.fd(), folder, name, named, path);
        if (before_rename) before_rename();
        still_the_file_read(folder, name, read, path);
        if (::renameat(folder, named.c_str(), folder, name.c_str()) != 0) {
            throw SystemFailure(errno, path);
        }
    } catch (...) {
        if (!named.empty()) ::unlinkat(folder, named.c_str(), 0);
        throw;
    }
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return identity_in(status);
}

void rewrite_in_place(const std::filesystem::path& path, const FileIdentity& read,
                      std::string_view bytes, const std::function<void()>& before_rename) {
    // An editor writes through a link: the file it names is replaced and the link stays.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error) throw SystemFailure(error.value(), path);
    const Descriptor folder(
        ::open(target.parent_path().c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
    if (folder.fd() < 0) throw SystemFailure(errno, path);
    replace_with_temporary(folder.fd(), target.filename().string(), read, bytes, before_rename,
                           path);
}

}  // namespace scenario
