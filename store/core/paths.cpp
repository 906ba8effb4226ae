// Data folder, database path resolution and local_config.json.
#include "store/core/paths.hpp"

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace orvessa {

// Finds the folders and files the store uses on this machine and keeps local_config.json, a JSON
// object of per-machine settings. The database path runs from data_folder through
// resolve_database_path, which reads the config, into get_database_path, which keeps the answer
// for the life of the process. Config changes are read, altered and put in place through a
// temporary file. An environment variable that is set but empty counts as unset.
fs::path data_folder() {
    const char* local = std::getenv("LOCALAPPDATA");
    fs::path base;
    if (local && *local) {
        base = local;
    } else {
        const char* home = std::getenv("HOME");
        base = home && *home ? fs::path(home) : fs::current_path();
    }
    fs::path folder = base / "OrvesaPOS";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

fs::path program_folder() {
    std::error_code error;
    // Linux keeps a link to the running executable here; when it cannot be read, the current
    // folder is used.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
}

Json read_local_config(const fs::path& folder) {
    std::ifstream in(folder / "local_config.json", std::ios::binary);
    if (!in) return Json::object();
    std::stringstream buffer;
    buffer << in.rdbuf();
    // With exceptions turned off, broken JSON parses to a discarded value, which is not an object,
    // so it reads as {} just like a file holding an array.
    Json parsed = Json::parse(buffer.str(), nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
}

void update_local_config(const fs::path& folder, const std::function<void(Json&)>& change, int indent) {
    Json config = read_local_config(folder);
    change(config);
    fs::path target = folder / "local_config.json";
    fs::path temporary = folder / "local_config.json.tmp";
    {
        // The file holds the device secret: readable by this user only, from its first byte.
        std::error_code ignored;
        // The 0600 mode below takes effect only when open creates the file; a leftover temporary
        // would keep its old permissions.
        fs::remove(temporary, ignored);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) throw std::runtime_error("cannot write " + temporary.string());
        const std::string text = config.dump(indent, ' ', false);
        size_t written = 0;
        // One write may take only part of the text, so each round goes on from the bytes already
        // written.
        while (written < text.size()) {
            const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        // An error can surface as late as close; throwing on it keeps the rename from putting an
        // incomplete file over the old config.
        const bool closed = ::close(fd) == 0;
        if (written != text.size() || !closed) throw std::runtime_error("cannot write " + temporary.string());
    }
    // Rename is atomic: a reader sees the old file or the new one, never half of it.
    fs::rename(temporary, target);
}

fs::path resolve_database_path(const fs::path& folder) {
    Json config = read_local_config(folder);
    auto custom = config.find("custom_db_path");
    if (custom != config.end() && custom->is_string() && !custom->get<std::string>().empty()) {
        fs::path path = custom->get<std::string>();
        std::error_code error;
        // Only the folder has to exist, not the file. A bare name such as shop.db has no parent
        // folder and falls through to the default.
        if (path.has_parent_path() && fs::is_directory(path.parent_path(), error)) return path;
    }
    fs::path path = folder / "orvesa_pos.db";
    std::error_code error;
    if (!fs::exists(path, error)) {
        fs::path seed = program_folder() / "resources" / "orvesa_pos.db";
        // The seed is copied only when no database is there yet. A failed copy is not reported,
        // and the path is returned either way.
        if (fs::exists(seed, error)) fs::copy_file(seed, path, error);
    }
    return path;
}

const fs::path& get_database_path() {
    // Being static, this is worked out on the first call only; a later change of custom_db_path
    // counts from the next start of the program.
    static const fs::path path = resolve_database_path(data_folder());
    return path;
}

fs::path error_log_folder() {
    const char* local = std::getenv("LOCALAPPDATA");
    fs::path base = local && *local ? fs::path(local) : fs::current_path();
    return base / "OrvessaPOS" / "logs";
}

bool is_network_location(const fs::path& path) {
    const std::string text = path.string();
    if (text.rfind("\\\\", 0) == 0 || text.rfind("//", 0) == 0 || text.find("://") != std::string::npos) return true;
    // The nearest folder that exists tells the file system the file would live on.
    std::error_code missing;
    fs::path probe = path.is_absolute() ? path : fs::absolute(path, missing);
    // For /mnt/share/new/store.db with no folder "new" yet, the walk stops at /mnt/share. The root
    // is its own parent, which ends the loop.
    while (!probe.empty() && !fs::exists(probe, missing)) {
        if (probe == probe.parent_path()) break;
        probe = probe.parent_path();
    }
    struct statfs info {};
    if (probe.empty() || statfs(probe.c_str(), &info) != 0) return false;
    const auto kind = static_cast<unsigned long>(info.f_type);
    constexpr unsigned long kNfs = 0x6969, kSmb = 0x517B, kCifs = 0xFF534D42, kSmb2 = 0xFE534D42;
    return kind == kNfs || kind == kSmb || kind == kCifs || kind == kSmb2;
}

}  // namespace orvessa
