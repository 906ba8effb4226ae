// Window widths up to 1366 are compact and up to 1100 small, as on the counters' common screens.
#include "ui/shell/responsive_metrics.hpp"

namespace orvessa::ui {

ResponsiveMetrics responsive_metrics(int width) {
    ResponsiveMetrics m;
    m.compact = width > 0 && width <= 1366;
    m.small = width > 0 && width <= 1100;
    if (m.small) {
        m = {true, true, 220, 64, 6, 58, false};
    } else if (m.compact) {
        m = {true, false, 240, 78, 10, 65, true};
    }
    return m;
}

const char* layout_size_name(const ResponsiveMetrics& metrics) {
    if (metrics.small) return "small";
    return metrics.compact ? "compact" : "wide";
}

}  // namespace orvessa::ui
