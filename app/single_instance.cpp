// flock-based single-instance lock; the kernel drops it when the process ends, even when killed.
#include "app/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvessa {

std::filesystem::path SingleInstanceLock::default_lock_file() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    return folder / "orvessa_pos.lock";
}

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::acquire(const std::filesystem::path& lock_file) {
    // Close-on-exec keeps a program started from here from inheriting the descriptor, which would
    // hold the lock after this process ends.
    int fd = ::open(lock_file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    // LOCK_NB makes a held lock fail at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd));
}

// Closing releases the lock; the file itself stays.
SingleInstanceLock::~SingleInstanceLock() { ::close(m_fd); }

}  // namespace orvessa
