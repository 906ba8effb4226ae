// The main window's three layouts (wide, compact, small) and the sizes each one uses.
#pragma once

namespace orvessa::ui {

struct ResponsiveMetrics {
    bool compact = false;
    bool small = false;
    int sidebar_expanded = 260;
    int sidebar_collapsed = 78;
    int content_padding = 20;
    int header_height = 65;
    bool date_chip = true;
};

// The layout for a window width (0 or less: unknown, the wide layout).
ResponsiveMetrics responsive_metrics(int width);

// The layout's name as the style sheet selects on it: "small", "compact" or "wide".
const char* layout_size_name(const ResponsiveMetrics& metrics);

}  // namespace orvessa::ui
