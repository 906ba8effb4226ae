// Staging file next to the target, renamed into place on success.
#include "devices/export/staged_file.hpp"

#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace orvessa::devices {

namespace fs = std::filesystem;

StagedFile::StagedFile(fs::path target) : m_target(std::move(target)) {
    static std::atomic<unsigned> counter{0};
    // Same folder as the target, so the final rename never crosses file systems; the extension stays
    // last because writers (the PDF writer among them) may look at it.
    std::string name = "." + m_target.stem().string() + ".partial-" + std::to_string(getpid()) + "-" +
                       std::to_string(counter++) + m_target.extension().string();
    m_staging = m_target.parent_path() / name;
}

StagedFile::~StagedFile() {
    if (m_committed) return;
    std::error_code ignored;
    fs::remove(m_staging, ignored);
}

void StagedFile::commit() {
    std::error_code error;
    if (!fs::exists(m_staging, error)) throw std::runtime_error("The export was not written: " + m_target.string());
    fs::rename(m_staging, m_target, error);
    if (error) throw std::runtime_error("Cannot write " + m_target.string() + ": " + error.message());
    m_committed = true;
}

}  // namespace orvessa::devices
