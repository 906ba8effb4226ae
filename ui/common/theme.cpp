// The theme: colour names, the style sheet written with @name for each colour, and applying both.
#include "ui/common/theme.hpp"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <QWidget>
#include <stdexcept>
#include <utility>

namespace orvessa::ui {
namespace {

// Rules are grouped by screen; a rule for one widget names it by object name, shared looks by variant.
constexpr const char* kStyleSheet = R"(
/* Main window: sidebar */
QFrame#sidebar { background: @brand_dark; }
QFrame#sidebar QLabel { color: @sidebar_text; }
QFrame#sidebar QToolButton { color: @sidebar_text; background: transparent; border: none; border-radius: 8px;
    padding: 8px; text-align: left; }
QFrame#sidebar QToolButton:hover { background: @sidebar_hover; }
QFrame#sidebar QToolButton[current="true"] { background: @sidebar_current; font-weight: bold; }
QFrame#sidebar QScrollBar:vertical { width: 6px; background: transparent; border: none; }
QFrame#sidebar QScrollBar::handle:vertical { background: @sidebar_scroll_handle; border-radius: 3px; }
QFrame#sidebar QScrollBar::add-line, QFrame#sidebar QScrollBar::sub-line { height: 0; }
QFrame#sidebar QScrollBar::add-page, QFrame#sidebar QScrollBar::sub-page { background: transparent; }
QFrame#sidebar QScrollArea#menu_scroll, QFrame#sidebar QScrollArea#menu_scroll > QWidget > QWidget {
    background: transparent; }
QFrame#sidebar QLabel#sidebar_logo { background: @accent_bright; color: @on_accent; border-radius: 10px;
    font-weight: bold; font-size: 20px; }
QFrame#sidebar QLabel#brand_name { font-size: 18px; font-weight: bold; }
QFrame#sidebar QLabel#brand_tagline { font-size: 10px; color: @accent_soft; }
QFrame#sidebar QLabel#menu_header { color: @sidebar_section; font-size: 11px; padding-top: 8px; }
QFrame#sidebar QLabel#user_role { font-size: 11px; color: @accent_soft; }

/* Main window: header and the floating assistant button */
QFrame#header { background: @card; border-bottom: 1px solid @border; }
QFrame#header QLabel#currency_chip, QFrame#header QLabel#date_chip { background: @accent_wash; color: @accent_text;
    border-radius: 12px; padding: 4px 12px; }
QFrame#header QLabel#header_title { font-size: 22px; font-weight: bold; color: @brand_dark; }
QFrame#header QLabel#header_title[variant="compact"] { font-size: 20px; }
QFrame#header QLabel#header_title[variant="small"] { font-size: 18px; }
QToolButton#assistant_button { background: @accent; color: @on_accent; border-radius: 28px; font-size: 22px; }

/* Snack bar */
QLabel#snack_bar { background: @info; color: @on_accent; border-radius: 8px; padding: 10px 18px; font-size: 14px; }
QLabel#snack_bar[variant="success"] { background: @success; }
QLabel#snack_bar[variant="failure"] { background: @danger; }
QLabel#snack_bar[variant="warning"] { background: @warning; }
QLabel#snack_bar[variant="info"] { background: @info; }

/* Shared looks */
QPushButton[variant="primary"] { background: @accent; color: @on_accent; border: none; border-radius: 8px;
    padding: 8px 16px; }
QPushButton[variant="primary"]:disabled { background: @accent_soft; }
QPushButton[variant="pay_cash"], QPushButton[variant="pay_credit"], QPushButton[variant="pay_mixed"] {
    color: @on_accent; border: none; border-radius: 8px; padding: 12px 10px; font-weight: bold; }
QPushButton[variant="pay_cash"] { background: @success; }
QPushButton[variant="pay_credit"] { background: @warning; }
QPushButton[variant="pay_mixed"] { background: @teal; }
QPushButton[variant="pay_cash"]:disabled, QPushButton[variant="pay_credit"]:disabled,
QPushButton[variant="pay_mixed"]:disabled { background: @accent_soft; }
QPushButton[variant="plain"] { background: @accent_wash; color: @accent_text; border: none; border-radius: 8px;
    padding: 8px 16px; }
QLabel[variant="error"] { color: @danger; }
QLabel[variant="success_text"] { color: @success; }
QLabel[variant="warning_text"] { color: @warning; }
QLabel[variant="info_text"] { color: @info; }
QFrame[variant="card"] { background: @card; border: 1px solid @border; border-radius: 12px; }
QFrame#returns_invoice_box { background: @tile; border: 1px solid @accent_border; border-radius: 10px; }
QLabel[variant="badge_success"], QLabel[variant="badge_warning"], QLabel[variant="badge_danger"] {
    color: @on_accent; border-radius: 10px; padding: 2px 10px; font-weight: bold; }
QLabel[variant="badge_success"] { background: @success; }
QLabel[variant="badge_warning"] { background: @warning; }
QLabel[variant="badge_danger"] { background: @danger; }
QLabel#lan_title { font-size: 18px; font-weight: bold; color: @brand_dark; }
QLabel#checks_title { font-size: 20px; font-weight: bold; color: @brand_dark; }
QLabel#lan_pairing_code { color: @accent_text; }

/* Placeholder, approval and founder message */
QLabel#placeholder_icon { font-size: 56px; }
QLabel#placeholder_title { font-size: 22px; font-weight: bold; color: @placeholder_text; }
QLabel#approval_lock { font-size: 64px; }
QLabel#approval_title { font-size: 24px; font-weight: bold; }
QLabel#approval_text { color: @slate_text; }
QFrame#machine_box { background: @panel; border-radius: 10px; }
QLabel#founder_badge { font-size: 48px; }
QLabel#founder_title { font-size: 22px; font-weight: bold; }

/* Login */
QFrame#login_card { background: @card; border-radius: 18px; }
QFrame#feature_panel { background: @accent_wash; border-radius: 14px; }
QLabel#login_logo { background: @accent; color: @on_accent; border-radius: 18px; font-size: 36px; font-weight: bold; }
QLabel#product_name { font-size: 30px; font-weight: bold; color: @brand_dark; }
QLabel#integrated_system { font-size: 15px; color: @accent_deep; }
QLabel#feature_line { color: @body_text; }
QLabel#login_title { font-size: 24px; font-weight: bold; color: @brand_dark; }
QFrame#prefs_box { background: @notice_background; border: 1px solid @notice_border; border-radius: 10px; }
QLabel#prefs_title { font-weight: bold; color: @notice_text; }
QLabel#login_hint { background: @hint_background; border-radius: 8px; padding: 8px; color: @secondary_text; }

/* First-run setup */
QFrame#setup_card { background: @card; border-radius: 18px; }
QLabel#setup_logo { background: @accent; color: @on_accent; border-radius: 24px; font-size: 52px; font-weight: bold; }
QLabel#setup_title { font-size: 22px; font-weight: bold; color: @brand_dark; }
QLabel#setup_subtitle { color: @secondary_text; }
QPushButton[variant="tile"] { background: @tile; border: 1px solid @accent_border; border-radius: 14px; }
QPushButton[variant="tile"]:hover { background: @accent_wash; }
QPushButton[variant="tile"] QLabel { background: transparent; }
QLabel#tile_icon { font-size: 34px; }
QLabel#tile_title { font-weight: bold; color: @brand_dark; }
QLabel#tile_line { color: @muted_text; font-size: 11px; }
QLabel#password_title { font-size: 18px; font-weight: bold; }
QLabel#success_mark { font-size: 64px; color: @success; }
QLabel#success_title { font-size: 22px; font-weight: bold; }
QFrame#pos_cart_panel { background: @card; border: 1px solid @border; border-radius: 10px; }
QLabel#pos_cart_title { font-size: 16px; font-weight: bold; color: @brand_dark; }
QLabel#pos_total { font-size: 22px; font-weight: bold; color: @brand_dark; }
QLabel#pos_bundle_line { color: @success; }
QLabel#pos_loyalty_line { color: @warning; }
QPushButton#pos_pay { background: @success; color: @on_accent; font-size: 15px; font-weight: bold; border-radius: 8px; padding: 10px; }
QFrame#pos_line, QFrame#pos_bundle_row { background: @tile; border: 1px solid @border; border-radius: 6px; }
QFrame#pos_bundle_row { border-color: @success; }
QLabel#pos_line_name { font-weight: bold; }
QLabel#pos_line_badge { color: @on_accent; background: @success; border-radius: 4px; padding: 0 4px; font-size: 10px; }
QFrame#pos_product_card { background: @card; border: 1px solid @border; border-radius: 10px; }
QFrame#pos_product_card:hover { border-color: @accent; }
QLabel#pos_card_name { font-weight: bold; font-size: 11px; }
QLabel#pos_card_badge { color: @on_accent; background: @success; border-radius: 4px; padding: 0 3px; font-size: 9px; }
QLabel#pos_card_stock[variant="negative"] { color: @danger; }
QLabel#pos_card_stock[variant="positive"] { color: @success; }
QLabel#pos_card_stock[variant="zero"] { color: @slate_text; }
QLabel#pos_card_promotion { color: @success; font-size: 10px; }
QPushButton[variant="pos_chip"] { background: @card; color: @text; border: 1px solid @border; border-radius: 12px; padding: 4px 12px; }
QPushButton[variant="pos_chip_selected"] { background: @accent; color: @on_accent; border: 1px solid @accent; border-radius: 12px; padding: 4px 12px; }
)";

// The names the style sheet writes as @name.
const std::pair<const char*, QColor ThemeColours::*> kColourNames[] = {
    {"brand_dark", &ThemeColours::brand_dark},
    {"accent", &ThemeColours::accent},
    {"accent_bright", &ThemeColours::accent_bright},
    {"accent_deep", &ThemeColours::accent_deep},
    {"accent_text", &ThemeColours::accent_text},
    {"accent_wash", &ThemeColours::accent_wash},
    {"accent_border", &ThemeColours::accent_border},
    {"accent_soft", &ThemeColours::accent_soft},
    {"backdrop_end", &ThemeColours::backdrop_end},
    {"backdrop_bubble", &ThemeColours::backdrop_bubble},
    {"sidebar_text", &ThemeColours::sidebar_text},
    {"sidebar_section", &ThemeColours::sidebar_section},
    {"sidebar_hover", &ThemeColours::sidebar_hover},
    {"sidebar_current", &ThemeColours::sidebar_current},
    {"sidebar_scroll_handle", &ThemeColours::sidebar_scroll_handle},
    {"window", &ThemeColours::window},
    {"card", &ThemeColours::card},
    {"border", &ThemeColours::border},
    {"panel", &ThemeColours::panel},
    {"hint_background", &ThemeColours::hint_background},
    {"tile", &ThemeColours::tile},
    {"own_message", &ThemeColours::own_message},
    {"reply_message", &ThemeColours::reply_message},
    {"text", &ThemeColours::text},
    {"input_text", &ThemeColours::input_text},
    {"body_text", &ThemeColours::body_text},
    {"secondary_text", &ThemeColours::secondary_text},
    {"muted_text", &ThemeColours::muted_text},
    {"slate_text", &ThemeColours::slate_text},
    {"placeholder_text", &ThemeColours::placeholder_text},
    {"on_accent", &ThemeColours::on_accent},
    {"success", &ThemeColours::success},
    {"danger", &ThemeColours::danger},
    {"warning", &ThemeColours::warning},
    {"teal", &ThemeColours::teal},
    {"info", &ThemeColours::info},
    {"notice_background", &ThemeColours::notice_background},
    {"notice_border", &ThemeColours::notice_border},
    {"notice_text", &ThemeColours::notice_text},
};

// Looks a style sheet name up in kColourNames and reads the member it points to from the shared
// theme_colours(). A colour used in the sheet therefore needs both a member in ThemeColours and a
// row in that table.
QColor colour_named(const QString& name) {
    // The whole name must match, so "accent" and "accent_soft" stay apart whatever their order in
    // the table.
    for (const auto& [known, member] : kColourNames)
        if (name == QLatin1String(known)) return theme_colours().*member;
    // A name without a row is a mistake in the sheet itself, not in any input, hence logic_error.
    // It passes up through application_style_sheet() and apply_theme(), so a misspelt @name stops
    // the sheet from being set instead of leaving a broken rule in it.
    throw std::logic_error("the style sheet names an unknown colour: @" + name.toStdString());
}

// Written the way the style sheet parser reads it: #rrggbb, or rgba() with the alpha as a fraction.
QString css_colour(const QColor& colour) {
    // HexRgb has no place for alpha, so this short form is kept for fully opaque colours; others
    // would lose their transparency.
    if (colour.alpha() == 255) return colour.name(QColor::HexRgb);
    // Each arg() fills the lowest number still open, so red, green, blue and alpha must stay in
    // this order. The alpha is rounded to three significant digits: 128 of 255 is 0.50196 and is
    // written as 0.502.
    return QString("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'g', 3);
}

}  // namespace

// Holds the one set of colours shared by the palette, the application sheet and
// backoffice_style_sheet(). It is built on the first call and lives until the program ends, so
// callers may keep the reference; being const, it is not recoloured while running.
const ThemeColours& theme_colours() {
    static const ThemeColours colours;
    return colours;
}

// Walks the sheet once from left to right, adding the text before each @name, then its colour, and
// at the end the remaining tail. Replacing name by name over the whole text could go wrong, as
// "@accent" is also the beginning of "@accent_wash". The result is built afresh on each call.
QString application_style_sheet() {
    // The match is greedy and takes the longest run of lowercase letters and underscores, so
    // "@accent_wash;" yields accent_wash and stops at the semicolon. A colour name with a digit or
    // a capital would be cut short there.
    static const QRegularExpression token("@([a-z_]+)");
    // Converted first because the match positions below count QString characters, not bytes of the
    // UTF-8 literal.
    const QString sheet = QString::fromUtf8(kStyleSheet);
    QString filled;
    // Everything in the sheet before this index is already in `filled`, with its names replaced.
    qsizetype copied = 0;
    for (auto matches = token.globalMatch(sheet); matches.hasNext();) {
        QRegularExpressionMatch match = matches.next();
        // For "color: @text;" the match starts at 7 and ends at 12: mid(0, 7) adds "color: ", the
        // colour follows, and `copied` moves to 12, leaving ";" for the next round or the tail.
        filled += sheet.mid(copied, match.capturedStart() - copied);
        // Group 1 is the name without its @, which is how kColourNames spells it.
        filled += css_colour(colour_named(match.captured(1)));
        copied = match.capturedEnd();
    }
    // Adds what follows the last name; without it the sheet would end at its last colour.
    filled += sheet.mid(copied);
    return filled;
}

// Sets the look of the whole application in three layers: font, palette, then style sheet. Widgets
// that no rule reaches take their colours from the palette, and where a rule sets a colour or a
// font size, the sheet wins.
void apply_theme(QApplication& app) {
    const ThemeColours& colours = theme_colours();
    QFont font("Cairo");
    // The hint steers the choice to another sans-serif family when Cairo is not installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    QApplication::setFont(font);
    // Starting from the current palette keeps the roles that are not set below. setColor() without
    // a group writes active, inactive and disabled alike, so in these roles the palette makes no
    // difference between an enabled and a disabled widget.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, colours.window);
    palette.setColor(QPalette::Base, colours.card);
    palette.setColor(QPalette::Button, colours.accent_wash);
    palette.setColor(QPalette::Highlight, colours.accent);
    palette.setColor(QPalette::HighlightedText, colours.on_accent);
    palette.setColor(QPalette::WindowText, colours.text);
    // Text is drawn on Base, as in input fields and lists, while WindowText above is drawn on
    // Window, as in labels.
    palette.setColor(QPalette::Text, colours.input_text);
    QApplication::setPalette(palette);
    // An unknown @name throws while the sheet is being built, before setStyleSheet() runs; the
    // font and palette are already in place by then.
    app.setStyleSheet(application_style_sheet());
}

// Moves a widget to another look through its "variant" property, which selectors such as
// QLabel[variant="error"] test. The snack bar, the message lines and the dialog footer all take
// their colours this way.
void set_variant(QWidget* widget, const char* variant) {
    // Restyling costs work, and the snack bar asks for a variant on each message, so an unchanged
    // one ends here.
    if (widget->property("variant").toString() == QLatin1String(variant)) return;
    widget->setProperty("variant", QString::fromLatin1(variant));
    // Property selectors are evaluated when a widget is polished, so a changed property alone
    // would leave the old look on screen. Taking the style off and putting it on again makes the
    // sheet choose its rules anew; unpolish() has to come first.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

}  // namespace orvessa::ui
