/*
 * Builds the dashboard page from one cached JSON object and replaces the page as a whole whenever
 * that object or the language changes. reload() reads the figures through run_work and its result
 * handler stores them in m_figures before calling render(); a language switch calls render()
 * alone. render() asks each section builder for a widget, and the builders only read m_figures, so
 * none depends on another. Until the first read arrives m_figures is null, and every builder has
 * to cope with that.
 */
#include "ui/dashboard/dashboard_view.hpp"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "devices/export/formatting.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/core/clock.hpp"
#include "store/core/store.hpp"
#include "ui/dashboard/dashboard_charts.hpp"
#include "ui/dashboard/dashboard_figures.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui::dashboard {

namespace {

// The currency layout comes from the same formatter that the figures' wording uses, so amounts
// look alike across the page.
QString money(double amount) { return qs(devices::format_currency(amount)); }

// The contains() test must come before the lookup: operator[] on a const JSON object does not
// allow a missing key.
double number_in(const Json& row, const char* key) {
    if (!row.is_object() || !row.contains(key)) return 0.0;
    const Json& value = row[key];
    return value.is_number() ? value.get<double>() : 0.0;
}

// A string is taken out with get() because dump() would leave its JSON quotes on screen.
QString text_in(const Json& row, const char* key) {
    if (!row.is_object() || !row.contains(key) || row[key].is_null()) return "-";
    return row[key].is_string() ? qs(row[key].get<std::string>()) : qs(row[key].dump());
}

// The parent owns the label. The name and variant are optional, and word wrap is always on so that
// long texts in either language do not force a card wider.
QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr, const char* variant = nullptr) {
    auto* made = new QLabel(text, parent);
    if (name) made->setObjectName(name);
    if (variant) set_variant(made, variant);
    made->setWordWrap(true);
    return made;
}

QFrame* card(QWidget* parent, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    set_variant(frame, "card");
    return frame;
}

// Hands back the card's vertical layout through the reference, with the heading already in it, so
// callers add their rows below. Callers building several cards reuse one pointer and must finish
// filling a card before making the next.
QFrame* titled_card(QWidget* parent, const char* name, const QString& title, QVBoxLayout*& layout) {
    QFrame* frame = card(parent, name);
    layout = new QVBoxLayout(frame);
    QLabel* heading = label(frame, title);
    heading->setObjectName("section_title");
    layout->addWidget(heading);
    return frame;
}

}  // namespace

// The scroll area must exist before the language binding and the first reload, since both lead to
// render(), which puts the page into it.
DashboardView::DashboardView(const ScreenArgs& args)
    : BackofficeScreen(args, "dashboard_view"), m_navigate(args.navigate) {
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("dashboard_scroll");
    // Lets the page follow the width of the view, so that labels wrap and cards share the space.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    body()->addWidget(m_scroll);
    // A language switch rewords the whole page from the figures already read.
    texts().bind_custom(this, [this] { render(); });
    reload();
}

// The page on show stays in place until the new figures arrive, because nothing is cleared here.
void DashboardView::reload() {
    WindowContext& window = context();
    Store* store = window.db;
    Actor actor = window.actor();
    // The store pointer and a copy of the actor are captured here so that the work itself touches
    // no widget or member of the view. The store must outlive the work. today() runs as part of
    // the work, so each reload takes the current day.
    run_work([store, actor]() -> Json { return read_dashboard(*store, actor, today()); },
             [this](const Json& figures) {
                 // Replaces the whole object, so figures from two reads never mix; it has to come
                 // before render(), which reads it.
                 m_figures = figures;
                 render();
             });
}

// The new page is filled completely before it replaces the old one. Sections appear in the order
// in which they are added here.
void DashboardView::render() {
    auto* page = new QWidget;
    page->setObjectName("dashboard_page");
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(12);
    layout->addWidget(banner(page));
    layout->addWidget(figure_cards(page));
    layout->addWidget(management_panel(page));
    if (QWidget* checks = checks_panel(page)) layout->addWidget(checks);  // no space at all when none are due
    layout->addWidget(charts(page));
    layout->addWidget(quick_actions(page));
    layout->addWidget(lists(page));
    layout->addStretch();
    // takeWidget() gives up ownership of the old page, so it is deleted here; on the first call it
    // returns null, which delete accepts. The old widgets are gone at once, so render() must not
    // be called directly from a signal handler of a widget on the page.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(page);
}

namespace {

// Works on a copy of the font and sets it back, keeping the family and other attributes of the
// label's current font.
void set_pixel_font(QLabel* label, int pixels, bool bold) {
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
}

// WindowText is the palette role in which a QLabel draws its text; the other roles stay as they
// were.
void set_text_colour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

QWidget* DashboardView::banner(QWidget* parent) {
    QFrame* frame = card(parent, "dashboard_banner");
    auto* row = new QHBoxLayout(frame);
    auto* icon = label(frame, QStringLiteral("🏪"));
    set_pixel_font(icon, 32, false);
    auto* words = new QVBoxLayout;
    // There may be no current user; the empty name then makes greeting() use its general word.
    const std::string full_name = context().current_user ? context().current_user->full_name : std::string();
    QLabel* hello = label(frame, greeting(full_name), "dashboard_welcome");
    set_pixel_font(hello, 20, true);
    words->addWidget(hello);
    words->addWidget(label(frame, key_text("have_nice_day"), "dashboard_nice_day", "caption"));
    row->addWidget(icon);
    row->addLayout(words, 1);
    return frame;
}

// Each card has three states: "…" before the first read, "-" for a figure that came back null, and
// otherwise the value. The first is decided inside add, the second by the caller's value.
QWidget* DashboardView::figure_cards(QWidget* parent) {
    auto* strip = new QWidget(parent);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    const bool read = m_figures.is_object();
    // Adds one equally wide card to the strip. The default colour is an invalid QColor, which
    // leaves the theme's text colour alone.
    auto add = [&](const char* name, const QString& title, const QString& icon, const QString& value,
                   const QColor& colour = QColor()) {
        QFrame* frame = card(strip, (std::string("dashboard_card_") + name).c_str());
        auto* box = new QVBoxLayout(frame);
        auto* top = new QHBoxLayout;
        top->addWidget(label(frame, title, nullptr, "caption"), 1);
        top->addWidget(label(frame, icon));
        box->addLayout(top);
        QLabel* figure = label(frame, read ? value : QStringLiteral("…"), (std::string("dashboard_value_") + name).c_str(),
                               "figure");
        if (colour.isValid()) set_text_colour(figure, colour);
        box->addWidget(figure);
        row->addWidget(frame, 1);
    };
    // Tests the named figure rather than the amount, because number_in() gives 0 for null as well
    // and a refused figure would otherwise look like a real zero.
    auto money_or_dash = [&](const char* key, double amount) {
        return m_figures.is_object() && !m_figures.value(key, Json()).is_null() ? money(amount) : QStringLiteral("-");
    };
    const Json summary = read ? m_figures.value("summary", Json()) : Json();
    const double total_sales = number_in(summary, "total_sales");
    add("today_sales", key_text("today_sales"), "💰", money_or_dash("summary", total_sales));
    // This figure is a bare number at the top level, unlike total_sales inside the summary, so it
    // is read straight from m_figures.
    add("receivables", pair_text("مطلوب من العملاء", "Receivables"), "📥",
        money_or_dash("receivables", number_in(m_figures, "receivables")));
    add("payables", pair_text("مستحق للموردين", "Payables"), "📤", money_or_dash("payables", number_in(m_figures, "payables")));
    // The amount is worked out before money_or_dash can test anything, and tax_figure() needs an
    // object, hence the test of read. The dash follows the summary, since the tax amount comes
    // from there.
    add("tax", key_text("tax"), "🧾", money_or_dash("summary", read ? tax_figure(m_figures) : 0));
    const Json low = read ? m_figures.value("low_stock", Json()) : Json();
    // An empty list shows 0, while a figure that is no list shows a dash.
    add("low_stock", key_text("low_stock_alerts"), "⚠️", low.is_array() ? QString::number(low.size()) : QStringLiteral("-"));
    const Json health = read ? m_figures.value("health", Json()) : Json();
    HealthReading reading = health_reading(health);
    // health_reading() words null as a warning, so both its text and its colour are passed over
    // when there is no reading.
    add("health", pair_text("سلامة المحاسبة", "Accounting Health"), "🩺",
        health.is_null() ? QStringLiteral("-") : reading.text, health.is_null() ? QColor() : reading.colour);
    return strip;
}

QWidget* DashboardView::management_panel(QWidget* parent) {
    QVBoxLayout* box = nullptr;
    QFrame* frame =
        titled_card(parent, "dashboard_management", pair_text("قراءة الإدارة المبسطة", "Plain Management Reading"), box);
    box->addWidget(label(frame,
                         pair_text("ملخص مباشر: ماذا يحدث الآن؟ أين الخطر؟ وما الإجراء المطلوب اليوم.",
                                   "Direct summary: what is happening now, where risk is, and what to do today."),
                         nullptr, "caption"));
    const Json executive = m_figures.is_object() ? m_figures.value("executive", Json()) : Json();
    // Null means either still waiting or refused, and m_figures being an object tells the two
    // apart. management_lines() would otherwise word null as a real reading with zeros.
    if (executive.is_null()) {
        box->addWidget(label(frame, m_figures.is_object() ? QStringLiteral("-") : QStringLiteral("…"), "dashboard_management_line_1"));
        return frame;
    }
    // Numbers the object names from 1, giving dashboard_management_line_1 to
    // dashboard_management_line_3.
    int number = 0;
    for (const QString& line : management_lines(executive))
        box->addWidget(label(frame, line, ("dashboard_management_line_" + std::to_string(++number)).c_str()));
    return frame;
}

// Returns null when there are no lines, and render() must test for it. The frame is made only
// after that test, so no empty card is left on the page.
QWidget* DashboardView::checks_panel(QWidget* parent) {
    const Json checks = m_figures.is_object() ? m_figures.value("checks", Json()) : Json();
    std::vector<QString> lines = check_lines(checks);
    if (lines.empty()) return nullptr;
    QVBoxLayout* box = nullptr;
    QFrame* frame = titled_card(parent, "dashboard_checks", pair_text("تنبيه شيكات الغد", "Tomorrow Checks Alert"), box);
    // The theme draws the card; the notice colours come through the palette, as no screen writes a style sheet.
    QPalette notice = frame->palette();
    // The Window role only shows because automatic background filling is switched on below; a
    // child widget does not paint it by default.
    notice.setColor(QPalette::Window, theme_colours().notice_background);
    frame->setPalette(notice);
    frame->setAutoFillBackground(true);
    for (const QString& line : lines) box->addWidget(label(frame, line, nullptr, "warning_text"));
    return frame;
}

QWidget* DashboardView::charts(QWidget* parent) {
    auto* strip = new QWidget(parent);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* box = nullptr;
    QFrame* weekly = titled_card(strip, "dashboard_weekly", key_text("weekly_sales_growth"), box);
    auto* bars = new WeeklySalesChart(weekly);
    bars->setFixedHeight(200);
    // The chart takes null as well: it then holds no bars and paints its empty text.
    bars->set_days(m_figures.is_object() ? m_figures.value("week", Json()) : Json());
    box->addWidget(bars);
    row->addWidget(weekly, 1);
    // From here box points to the second card's layout, so the weekly chart has to be in place
    // already.
    QFrame* spending = titled_card(strip, "dashboard_expenses", key_text("expenses_distribution"), box);
    auto* ring = new ExpenseRing(spending);
    ring->setFixedHeight(200);
    ring->set_categories(m_figures.is_object() ? m_figures.value("expenses", Json()) : Json());
    box->addWidget(ring);
    row->addWidget(spending, 1);
    return strip;
}

QWidget* DashboardView::quick_actions(QWidget* parent) {
    QVBoxLayout* box = nullptr;
    QFrame* frame = titled_card(parent, "dashboard_quick_actions", key_text("quick_actions"), box);
    auto* row = new QHBoxLayout;
    // Each pair holds the text key of the button and the section it opens; the section also forms
    // the button's object name.
    const std::pair<const char*, const char*> actions[] = {
        {"new_invoice", "pos"}, {"add_product", "products"}, {"inventory_check", "inventory"}, {"sales_report", "reports"}};
    for (const auto& [key, section] : actions) {
        QString text = key_text(key);
        auto* button = new QPushButton(text, frame);
        button->setObjectName((std::string("dashboard_action_") + section).c_str());
        set_variant(button, "tile");
        button->setMinimumHeight(48);
        // The click handler runs long after this loop, so it keeps its own copies of the target
        // and the text. The text may stay in one language, as a switch rebuilds the buttons.
        std::string target = section;
        connect(button, &QPushButton::clicked, this, [this, target, text] {
            // Checked at the moment of the click: it takes both a live main layout and a
            // navigation callback to change section. Without either one, the click only shows a
            // message.
            if (!context().main_layout.isNull() && m_navigate) {
                m_navigate(target);
                return;
            }
            show_snack(this, pair_text("جاري الانتقال إلى ", "Navigating to ") + text + "...", SnackKind::Info);
        });
        row->addWidget(button, 1);
    }
    box->addLayout(row);
    return frame;
}

// Three equally wide cards, each with its own rows or a single text when there are none. They
// share box, so each card is filled and stretched before the next one is made.
QWidget* DashboardView::lists(QWidget* parent) {
    auto* strip = new QWidget(parent);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    const ThemeColours& colours = theme_colours();
    // Returns a copy, or null before the first read, so a card only has to ask whether it holds a
    // list with rows.
    auto figure = [&](const char* key) { return m_figures.is_object() ? m_figures.value(key, Json()) : Json(); };
    // Lays out one row: the name above a caption, with an optional value at the side. An empty
    // side adds no label at all, which the low stock card uses. A valid colour also makes the side
    // text bold.
    auto entry = [](QWidget* owner, QVBoxLayout* box, const QString& name, const QString& detail, const QString& side,
                    const QColor& side_colour = QColor()) {
        auto* line = new QHBoxLayout;
        auto* words = new QVBoxLayout;
        words->addWidget(label(owner, name));
        words->addWidget(label(owner, detail, nullptr, "caption"));
        line->addLayout(words, 1);
        if (!side.isEmpty()) {
            QLabel* right = label(owner, side);
            if (side_colour.isValid()) {
                set_text_colour(right, side_colour);
                // pixelSize() is -1 for a font sized in points, so 13 stands in for it there.
                set_pixel_font(right, right->font().pixelSize() > 0 ? right->font().pixelSize() : 13, true);
            }
            line->addWidget(right);
        }
        box->addLayout(line);
    };

    QVBoxLayout* box = nullptr;
    QFrame* top = titled_card(strip, "dashboard_top_selling", key_text("top_selling"), box);
    const Json sellers = figure("top_products");
    if (sellers.is_array() && !sellers.empty()) {
        for (const Json& product : sellers) {
            double qty = number_in(product, "total_qty");
            entry(top, box, text_in(product, "name"), pair_text("%1 قطعة", "%1 pcs").arg(quantity_text(qty)),
                  money(number_in(product, "total_sales")));
        }
    } else {
        box->addWidget(label(top, pair_text("لا توجد مبيعات اليوم بعد", "No sales today yet"), "dashboard_no_sales", "caption"));
    }
    // The stretch gathers the rows at the top when a neighbouring card is taller.
    box->addStretch();
    row->addWidget(top, 1);

    QFrame* low = titled_card(strip, "dashboard_low_stock", key_text("low_stock_alerts"), box);
    const Json short_rows = figure("low_stock");
    if (short_rows.is_array() && !short_rows.empty()) {
        for (const Json& product : short_rows)
            entry(low, box, text_in(product, "name"),
                  pair_text("متبقي: %1", "Remaining: %1").arg(quantity_text(number_in(product, "stock_qty"))), QString());
    } else {
        box->addWidget(label(low, "✔ " + pair_text("المخزون جيد", "Stock is good"), "dashboard_stock_good", "success_text"));
    }
    box->addStretch();
    row->addWidget(low, 1);

    QFrame* expiring = titled_card(strip, "dashboard_expiring", pair_text("قريبة الانتهاء", "Expiring Soon"), box);
    const Json batches = figure("expiring");
    if (batches.is_array() && !batches.empty()) {
        for (const Json& batch : batches) {
            // Part days are cut off, so 7.9 counts as 7 and is shown in the danger colour, while 8
            // is still a warning. A batch without a usable number counts as 0 days.
            long long days = static_cast<long long>(std::trunc(number_in(batch, "days_remaining")));
            entry(expiring, box, text_in(batch, "product_name"),
                  pair_text("الكمية: %1", "Quantity: %1").arg(static_cast<long long>(std::trunc(number_in(batch, "quantity")))),
                  pair_text("%1 يوم", "%1 days").arg(days), days <= 7 ? colours.danger : colours.warning);
        }
    } else {
        box->addWidget(label(expiring, pair_text("لا توجد منتجات قريبة الانتهاء", "No expiring products"), "dashboard_no_expiring", "caption"));
    }
    box->addStretch();
    row->addWidget(expiring, 1);
    return strip;
}

}  // namespace orvessa::ui::dashboard
