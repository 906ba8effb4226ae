// The program's one theme: named colours, the application palette and font, and the style sheet every
// widget takes its look from. A widget picks its look by object name, or by its "variant" property when
// several widgets share a look or one widget changes look.
#pragma once
#include <QColor>
#include <QString>

class QApplication;
class QWidget;

namespace orvessa::ui {

struct ThemeColours {
    // Brand
    QColor brand_dark{"#1e1b4b"};     // the sidebar, headings, the start of the backdrops
    QColor accent{"#4f46e5"};         // primary buttons, logos, selection
    QColor accent_bright{"#6366f1"};  // the sidebar's logo
    QColor accent_deep{"#4338ca"};    // the login subtitle, the middle of the login backdrop
    QColor accent_text{"#3730a3"};    // text on accent_wash
    QColor accent_wash{"#eef2ff"};    // chips, plain buttons, the feature panel
    QColor accent_border{"#c7d2fe"};
    QColor accent_soft{"#a5b4fc"};    // disabled primary buttons, captions on the sidebar
    QColor backdrop_end{"#1d4ed8"};   // the end of the login backdrop
    QColor backdrop_bubble{255, 255, 255, 18};
    // Sidebar
    QColor sidebar_text{"#e0e7ff"};
    QColor sidebar_section{"#818cf8"};
    QColor sidebar_hover = QColor::fromRgbF(1, 1, 1, 0.10f);
    QColor sidebar_current = QColor::fromRgbF(1, 1, 1, 0.22f);
    QColor sidebar_scroll_handle = QColor::fromRgbF(1, 1, 1, 0.25f);
    // Surfaces
    QColor window{"#f5f6fb"};
    QColor card{Qt::white};
    QColor border{"#e0e0e0"};
    QColor panel{"#eceff1"};
    QColor hint_background{"#f1f5f9"};
    QColor tile{"#f8fafc"};
    QColor own_message{"#e3f2fd"};
    QColor reply_message{"#eeeeee"};
    // Text
    QColor text{"#1f2937"};
    QColor input_text{"#111827"};
    QColor body_text{"#374151"};
    QColor secondary_text{"#475569"};
    QColor muted_text{"#64748b"};
    QColor slate_text{"#546e7a"};
    QColor placeholder_text{"#37474f"};
    QColor on_accent{Qt::white};
    // Status (the snack bar's green, red, orange and blue)
    QColor success{"#2e7d32"};
    QColor danger{"#c62828"};
    QColor warning{"#ef6c00"};
    QColor info{"#1565c0"};
    QColor teal{"#00897b"};  // the till's mixed payment
    QColor notice_background{"#fff7ed"};
    QColor notice_border{"#fdba74"};
    QColor notice_text{"#9a3412"};
};

const ThemeColours& theme_colours();

// The application style sheet with its colours filled in; throws std::logic_error on an unknown colour name.
QString application_style_sheet();

// Palette, font and style sheet of the whole program: called once, right after the QApplication is made.
void apply_theme(QApplication& app);

// Switches a widget to another look of the style sheet and restyles it at once.
void set_variant(QWidget* widget, const char* variant);

}  // namespace orvessa::ui
