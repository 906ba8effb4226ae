// Scratch folders for benchmark stores.
#include "bench/bench_support.hpp"

#include <cstdlib>
#include <vector>

namespace orvessa::bench {
namespace {

struct Cleanup {
    std::vector<std::filesystem::path> folders;
    ~Cleanup() {
        for (const auto& folder : folders) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
};

Cleanup& cleanup() {
    static Cleanup instance;
    return instance;
}

}  // namespace

std::filesystem::path scratch_folder(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("orvessa-bench-" + name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    cleanup().folders.push_back(pattern);
    return pattern;
}

}  // namespace orvessa::bench
