/*
 * Shows a shopping cart to the customer and redraws it from cart messages. A message reaches
 * apply_message from the channel joined in subscribe or from a direct caller; it is read whole
 * into locals, then moved into the fields, and rebuild draws the labels from those fields. A
 * language change goes through retranslate, which ends in the same rebuild, so the kept fields are
 * enough to redraw without a new message. The constructor makes the widgets first and calls
 * retranslate last, because both functions use the labels without a null check.
 */
#include "ui/customer_display/customer_display_view.hpp"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <iostream>
#include <nlohmann/json.hpp>

#include "devices/export/formatting.hpp"
#include "store/core/json.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_messages.hpp"

namespace orvessa::ui {
namespace {

// Missing and null both read as 0, but any other type throws, so a total sent as the text "12"
// makes apply_message refuse the whole message.
double number_or_zero(const Json& message, const char* key) {
    auto found = message.find(key);
    if (found == message.end() || found->is_null()) return 0;
    if (!found->is_number()) throw std::invalid_argument(std::string("'") + key + "' is not a number");
    return found->get<double>();
}

// A wrong type is not refused here as it is in number_or_zero: a name sent as the number 42 is
// shown as "42". The fallback covers only missing and null; an empty string stays empty.
std::string text_or(const Json& message, const char* key, const std::string& fallback) {
    auto found = message.find(key);
    if (found == message.end() || found->is_null()) return fallback;
    return found->is_string() ? found->get<std::string>() : found->dump();
}

// The name ties the label to a `QLabel#name` rule in the constructor's style sheet, so the two
// must be changed together.
QLabel* label(const QString& text, const char* name, QWidget* parent) {
    auto* widget = new QLabel(text, parent);
    widget->setObjectName(name);
    return widget;
}

}  // namespace

CustomerDisplayView::CustomerDisplayView(const std::string& currency, QWidget* parent)
    : QWidget(parent), m_symbol(currency.empty() ? "ILS" : currency) {
    setObjectName("customer_display");
    const ThemeColours& c = theme_colours();
    // The places are filled in the order of the arg list: %1 card, %2 accent, %3 text, %4 muted
    // text, %5 border, %6 panel. A place may recur: %2 is both the header's background and the
    // colour of the totals.
    setStyleSheet(QStringLiteral(R"(
QFrame#display_lines_half { background: %1; }
QFrame#display_header { background: %2; }
QLabel#display_header_text { color: %1; font-size: 20px; font-weight: bold; }
QLabel#display_line_name { font-size: 18px; font-weight: bold; color: %3; }
QLabel#display_line_detail { font-size: 14px; color: %4; }
QLabel#display_line_total { font-size: 18px; font-weight: bold; color: %2; }
QFrame#display_line_rule { background: %5; max-height: 1px; min-height: 1px; }
QFrame#display_total_half { background: %6; }
QLabel#display_total_caption { font-size: 40px; color: %4; }
QLabel#display_total { font-size: 100px; font-weight: bold; color: %2; }
QLabel#display_symbol { font-size: 40px; color: %2; }
QFrame#display_divider { background: %5; max-height: 2px; min-height: 2px; }
QLabel#display_customer { font-size: 24px; color: %3; }
QLabel#display_thanks { font-size: 30px; font-weight: 500; color: %2; }
)")
                      .arg(c.card.name(), c.accent.name(), c.text.name(), c.muted_text.name(), c.border.name(),
                           c.panel.name()));
    auto* halves = new QHBoxLayout(this);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(0);

    auto* lines_half = new QFrame(this);
    lines_half->setObjectName("display_lines_half");
    auto* lines_column = new QVBoxLayout(lines_half);
    lines_column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QFrame(lines_half);
    header->setObjectName("display_header");
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(20, 14, 20, 14);
    m_header = label(QString(), "display_header_text", header);
    header_row->addWidget(m_header);
    lines_column->addWidget(header);
    auto* scroll = new QScrollArea(lines_half);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list_holder = new QWidget(scroll);
    m_list = new QVBoxLayout(list_holder);
    m_list->setContentsMargins(20, 20, 20, 20);
    m_list->setSpacing(10);
    // The stretch pushes the lines to the top and must stay the last item: rebuild clears the list
    // down to this one item and inserts the rows before it.
    m_list->addStretch(1);
    scroll->setWidget(list_holder);
    lines_column->addWidget(scroll, 1);

    auto* total_half = new QFrame(this);
    total_half->setObjectName("display_total_half");
    auto* total_column = new QVBoxLayout(total_half);
    total_column->setContentsMargins(40, 40, 40, 40);
    total_column->addStretch(1);
    m_caption = label(QString(), "display_total_caption", total_half);
    m_caption->setAlignment(Qt::AlignCenter);
    total_column->addWidget(m_caption);
    auto* total_row = new QHBoxLayout();
    total_row->addStretch(1);
    m_total_label = label("0.00", "display_total", total_half);
    m_symbol_label = label(qs(m_symbol), "display_symbol", total_half);
    total_row->addWidget(m_total_label);
    total_row->addWidget(m_symbol_label, 0, Qt::AlignBottom);
    total_row->addStretch(1);
    total_column->addLayout(total_row);
    auto* divider = new QFrame(total_half);
    divider->setObjectName("display_divider");
    total_column->addWidget(divider);
    m_customer_label = label(QString(), "display_customer", total_half);
    m_customer_label->setAlignment(Qt::AlignCenter);
    total_column->addWidget(m_customer_label);
    total_column->addSpacing(30);
    m_thanks = label(QString(), "display_thanks", total_half);
    m_thanks->setAlignment(Qt::AlignCenter);
    total_column->addWidget(m_thanks);
    total_column->addStretch(1);

    // Two halves of equal width; the layout mirrors them for right-to-left on its own.
    halves->addWidget(lines_half, 1);
    halves->addWidget(total_half, 1);
    retranslate();
}

void CustomerDisplayView::retranslate() {
    m_header->setText("🛒  " + pair_text("قائمة المشتريات", "Shopping list"));
    m_caption->setText(pair_text("الإجمالي", "Total"));
    m_thanks->setText(pair_text("شكراً لزيارتكم", "Thank you for your visit"));
    // The customer line has a translated prefix that is put together in rebuild; without this call
    // it would stay in the old language.
    rebuild();
}

void CustomerDisplayView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

CustomerDisplayView::~CustomerDisplayView() {
    if (m_messages) m_messages->unsubscribe(m_subscription);
}

// Leaves the old channel before joining the new one, so the view listens to one at a time; a null
// pointer only disconnects. The view keeps a share of the channel, so the destructor can still
// unsubscribe after the window has let go of it.
void CustomerDisplayView::subscribe(std::shared_ptr<WindowMessages> messages) {
    if (m_messages) m_messages->unsubscribe(m_subscription);
    m_messages = std::move(messages);
    if (!m_messages) return;
    // publish goes round a copy of its listeners, so this one can still be called after the
    // destructor has unsubscribed it, for example when an earlier listener closes the view. The
    // QPointer is null by then and the call does nothing.
    QPointer<CustomerDisplayView> self(this);
    m_subscription = m_messages->subscribe([self](const std::string& text) {
        if (self) self->apply_message(text);
    });
}

bool CustomerDisplayView::apply_message(const std::string& text) {
    try {
        const Json message = Json::parse(text);
        // Another type, or none, leaves without a console report: the channel is shared, and such
        // a message may be meant for another screen.
        if (!message.is_object() || text_or(message, "type", "") != "cart_update") return false;
        // Read whole before anything is replaced: a bad line leaves the screen as it was.
        std::vector<Line> lines;
        // A missing list counts as an empty cart, while an explicit null comes back as null and is
        // refused by the next check.
        const Json items = message.value("items", Json::array());
        if (!items.is_array()) throw std::invalid_argument("'items' is not a list");
        for (const Json& item : items) {
            if (!item.is_object()) throw std::invalid_argument("an item is not an object");
            // The values follow the field order of Line; the last three are all doubles, so a
            // swapped pair would still compile.
            lines.push_back({text_or(item, "name", ""), number_or_zero(item, "quantity"), number_or_zero(item, "price"),
                             number_or_zero(item, "total")});
        }
        const double total = number_or_zero(message, "total");
        m_lines = std::move(lines);
        m_total = total;
        // The constructor's currency lasts only until here: a message without a symbol sets "ILS".
        // In the same way, one without a customer clears the previous name.
        m_symbol = text_or(message, "currency_symbol", "ILS");
        m_customer = text_or(message, "customer_name", "");
        rebuild();
        return true;
    } catch (const std::exception& error) {
        std::cout << "Customer Display Error: " << error.what() << std::endl;
        return false;
    }
}

QString CustomerDisplayView::total_text() const { return m_total_label->text(); }
QString CustomerDisplayView::customer_text() const { return m_customer_label->text(); }

void CustomerDisplayView::rebuild() {
    while (m_list->count() > 1) {  // the stretch at the end stays
        QLayoutItem* item = m_list->takeAt(0);
        // takeAt hands over only the layout item, so the row widget needs its own delete, which
        // takes its labels and rule along as children. It goes first because it is reached through
        // the item.
        delete item->widget();
        delete item;
    }
    int position = 0;
    for (const Line& line : m_lines) {
        auto* row = new QWidget();
        row->setObjectName("display_line");
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(15, 15, 15, 0);
        auto* top = new QHBoxLayout();
        auto* names = new QVBoxLayout();
        names->addWidget(label(qs(line.name), "display_line_name", row));
        // Whole quantities get no decimals and others three: 2.0 equals its integer cast, while
        // 1.25 is cut to 1 by the cast and so differs.
        const std::string quantity = devices::format_number(line.quantity, line.quantity == static_cast<int64_t>(line.quantity) ? 0 : 3);
        names->addWidget(label(qs(quantity + " x " + devices::format_currency(line.price, m_symbol)), "display_line_detail", row));
        top->addLayout(names, 1);
        top->addWidget(label(qs(devices::format_currency(line.total, m_symbol)), "display_line_total", row));
        column->addLayout(top);
        auto* rule = new QFrame(row);
        rule->setObjectName("display_line_rule");
        column->addWidget(rule);
        // Counting up from 0 keeps the cart's order and leaves the stretch last. The row was made
        // without a parent; the layout gives it one here.
        m_list->insertWidget(position++, row);
    }
    m_total_label->setText(qs(devices::format_number(m_total, 2)));
    m_symbol_label->setText(qs(m_symbol));
    m_customer_label->setText(m_customer.empty() ? QString() : pair_text("العميل: ", "Customer: ") + qs(m_customer));
}

}  // namespace orvessa::ui
