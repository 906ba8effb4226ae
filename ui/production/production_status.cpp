/*
 * Turns an order's stored status word into the translated text and theme colour of its chip, each
 * with a fallback for other words.
 */
#include "ui/production/production_status.hpp"

#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::production {

QString status_text(const std::string& status) {
    // ProductionView::actions_for also treats a missing status as a draft; keep the two alike.
    if (status == "draft" || status.empty()) return pair_text("مسودة", "Draft");
    if (status == "released") return pair_text("جاهز للصرف", "Released");
    if (status == "materials_issued") return pair_text("تم صرف المواد", "Materials issued");
    if (status == "completed") return pair_text("مكتمل", "Completed");
    if (status == "cancelled") return pair_text("ملغي", "Cancelled");
    // An unlisted word is shown as stored.
    return qs(status);
}

QColor status_colour(const std::string& status) {
    const ThemeColours& c = theme_colours();
    if (status == "released") return c.info;
    if (status == "materials_issued") return c.warning;
    if (status == "completed") return c.success;
    if (status == "cancelled") return c.danger;
    // Draft, empty and unlisted words share this colour.
    return c.muted_text;
}

}  // namespace orvessa::ui::production
