// The report font: a TrueType font with Arabic letters, registered for Qt under the family name "Arabic".
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvessa::devices {

inline constexpr const char* kReportFontFamily = "Arabic";
inline constexpr const char* kShippedFontRegular = "fonts/NotoSansArabic-Regular.ttf";
inline constexpr const char* kShippedFontBold = "fonts/NotoSansArabic-Bold.ttf";

// Arial from the system font folders, else Tahoma, else the font shipped with the program.
std::optional<std::filesystem::path> find_report_font(const std::vector<std::filesystem::path>& system_font_folders,
                                                      const std::filesystem::path& shipped_font);

// The system font folders searched for Arial and Tahoma.
std::vector<std::filesystem::path> system_font_folders();

// Registers the report font once per process (needs the GUI application object); returns an empty
// text on success, else the reason.
std::string register_report_font();

}  // namespace orvessa::devices
