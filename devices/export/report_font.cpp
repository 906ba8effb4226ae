// Finding and registering the report font.
#include "devices/export/report_font.hpp"

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "devices/export/export_paths.hpp"

namespace orvessa::devices {

namespace fs = std::filesystem;

namespace {

// Finds one font file for the PDF report, loads it into Qt and makes it stand in for the family
// name the report asks for. The system folders are searched first and the shipped font is the
// fallback. register_report_font does this work once per process under a mutex and keeps the
// outcome, either empty or an error text, for later calls. A QGuiApplication must exist before
// that first call.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// file_name must be lower case, because only the name on disk is lowered: ARIAL.TTF matches
// "arial.ttf". An error while walking ends that folder's search and the next folder is tried.
std::optional<fs::path> find_font_file(const std::vector<fs::path>& folders, const std::string& file_name) {
    for (const fs::path& folder : folders) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) continue;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        for (fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
            if (lower(it->path().filename().string()) == file_name && it->is_regular_file(error)) return it->path();
        }
    }
    return std::nullopt;
}

int add_font(const fs::path& file) { return QFontDatabase::addApplicationFont(QString::fromStdString(file.string())); }

}  // namespace

std::vector<fs::path> system_font_folders() {
    std::vector<fs::path> folders{"/usr/share/fonts", "/usr/local/share/fonts"};
    if (const char* home = std::getenv("HOME"); home && *home) {
        folders.push_back(fs::path(home) / ".fonts");
        folders.push_back(fs::path(home) / ".local/share/fonts");
    }
    return folders;
}

std::optional<fs::path> find_report_font(const std::vector<fs::path>& system_folders, const fs::path& shipped_font) {
    // The name outranks the folder: Tahoma is considered only when no folder holds Arial.
    for (const char* name : {"arial.ttf", "tahoma.ttf"}) {
        if (auto found = find_font_file(system_folders, name)) return found;
    }
    std::error_code error;
    if (fs::is_regular_file(shipped_font, error)) return shipped_font;
    return std::nullopt;
}

std::string register_report_font() {
    static std::mutex mutex;
    static std::string outcome;
    static bool done = false;
    std::lock_guard lock(mutex);
    if (done) return outcome;
    // Set before the work, so a failure is remembered too and later calls return the same text
    // without another search.
    done = true;
    fs::path shipped = get_resource_path(kShippedFontRegular);
    std::optional<fs::path> file = find_report_font(system_font_folders(), shipped);
    if (!file) {
        outcome = "No report font with Arabic letters was found (Arial, Tahoma or " + shipped.string() + ")";
        return outcome;
    }
    int id = add_font(*file);
    // A negative id means Qt refused the file, and the empty list sends that case through the same
    // error as a file without families.
    QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        outcome = "The report font could not be loaded: " + file->string();
        return outcome;
    }
    // The result is not checked, so a bold file that fails to load does not stop the report.
    if (*file == shipped) add_font(get_resource_path(kShippedFontBold));  // a real bold face for headings
    // ReportPainter asks for kReportFontFamily; this links that name to the family found inside
    // the loaded file.
    QFont::insertSubstitution(kReportFontFamily, families.front());
    return outcome;
}

}  // namespace orvessa::devices
