// The single-instance guard: an exclusive, non-blocking lock on orvessa_pos.lock held for the process's life.
#pragma once
#include <filesystem>
#include <memory>

namespace orvessa {

class SingleInstanceLock {
public:
    // Null when the file cannot be opened or another process holds the lock.
    static std::unique_ptr<SingleInstanceLock> acquire(const std::filesystem::path& lock_file);
    static std::filesystem::path default_lock_file();  // in the temporary folder
    ~SingleInstanceLock();

private:
    explicit SingleInstanceLock(int fd) : m_fd(fd) {}
    int m_fd;
};

}  // namespace orvessa
