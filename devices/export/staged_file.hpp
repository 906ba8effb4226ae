// Writes an export beside its final path and moves it into place only when complete, so a failed export
// leaves nothing partial behind.
#pragma once
#include <filesystem>

namespace orvessa::devices {

class StagedFile {
public:
    explicit StagedFile(std::filesystem::path target);
    ~StagedFile();  // removes the staging file unless committed
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::filesystem::path& staging_path() const { return m_staging; }
    const std::filesystem::path& target() const { return m_target; }
    // Renames the finished staging file over the target; throws std::runtime_error on failure.
    void commit();

private:
    std::filesystem::path m_target;
    std::filesystem::path m_staging;
    bool m_committed = false;
};

}  // namespace orvessa::devices
