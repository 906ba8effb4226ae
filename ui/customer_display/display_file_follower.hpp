// Following the display file the till rewrites: re-read only when it changed (a watcher on its folder, with
// a slow look at its time stamp as a fallback), turned into the display screen's "cart_update".
#pragma once
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QFileSystemWatcher;

namespace orvessa::ui {

// The display file's content as a "cart_update" message (its formatted prices read back as numbers; the
// "welcome" state as an empty cart); nullopt for a text that is not a display file.
std::optional<std::string> cart_update_from_display_file(const std::string& content);
// The till's language written in the display file ("ar", "en"), empty when it names none.
std::string display_file_language(const std::string& content);

class DisplayFileFollower : public QObject {
    Q_OBJECT
public:
    // `changed` gets the file's whole content each time it is replaced (and once at start when it exists).
    DisplayFileFollower(std::filesystem::path file, std::function<void(const std::string&)> changed,
                        QObject* parent = nullptr);
    // Reads the file when its time stamp or size moved since the last read; true when it was read.
    bool check();
    int reads() const { return m_reads; }

private:
    std::filesystem::path m_file;
    std::function<void(const std::string&)> m_changed;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer m_poll;
    std::optional<std::filesystem::file_time_type> m_stamp;
    std::uintmax_t m_size = 0;
    int m_reads = 0;
};

}  // namespace orvessa::ui
