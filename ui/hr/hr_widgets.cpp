#include "ui/hr/hr_widgets.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/language.hpp"
#include "store/core/clock.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "store/core/row_values.hpp"

namespace orvessa::ui::hr {

int64_t id_of(const Json& row) {
    auto found = row.find("id");
    return found != row.end() && found->is_number_integer() ? found->get<int64_t>() : 0;
}

QString money_text(double amount) {
    return QLocale(QLocale::English).toString(amount, 'f', 2) + " " + qs(i18n::get_currency());
}

QString or_dash(const std::string& text) { return text.empty() ? QStringLiteral("-") : qs(text); }

QString attendance_status_text(const std::string& status) {
    if (status == "present") return pair_text("حاضر", "Present");
    if (status == "absent") return pair_text("غائب", "Absent");
    if (status == "late") return pair_text("متأخر", "Late");
    if (status == "leave") return pair_text("إجازة", "Leave");
    return qs(status);
}

QColor attendance_status_colour(const std::string& status) {
    const ThemeColours& c = theme_colours();
    if (status == "present") return c.success;
    if (status == "absent") return c.danger;
    if (status == "late") return c.warning;
    if (status == "leave") return c.info;
    return c.muted_text;
}

QString payslip_status_text(const std::string& status) {
    return status == "paid" ? pair_text("تم الدفع", "Paid") : pair_text("بانتظار الدفع", "Awaiting payment");
}

QLabel* chip(QWidget* parent, const QString& text, const QColor& colour) {
    auto* label = new QLabel(text, parent);
    label->setObjectName("status_chip");
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QString("QLabel { background: %1; color: white; border-radius: 9px; padding: 2px 10px; "
                                 "font-weight: bold; }")
                             .arg(colour.name()));
    return label;
}

QTableWidget* action_table(QWidget* parent, const char* name) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(name);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(44);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

void reset_table(QTableWidget* table, const HeaderTexts& headers, int rows) {
    table->clear();
    table->setColumnCount(static_cast<int>(headers.size()));
    QStringList titles;
    for (const auto& [arabic, english] : headers) titles << pair_text(arabic, english);
    table->setHorizontalHeaderLabels(titles);
    table->setRowCount(rows);
}

QPushButton* cell_button(QWidget* parent, const char* name, const QString& text, const char* variant) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    set_variant(button, variant);
    return button;
}

QWidget* cell_buttons(QWidget* parent, std::initializer_list<QPushButton*> buttons) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    for (QPushButton* button : buttons) {
        if (!button) continue;
        button->setParent(holder);
        row->addWidget(button);
    }
    row->addStretch();
    return holder;
}

QLabel* figure_card(QWidget* parent, i18n::TextBindings& texts, QFrame*& card, const char* name, const char* arabic,
                    const char* english) {
    card = new QFrame(parent);
    set_variant(card, "card");
    auto* layout = new QVBoxLayout(card);
    auto* caption = new QLabel(card);
    set_variant(caption, "caption");
    bind_pair(texts, caption, "text", arabic, english);
    auto* figure = new QLabel(QStringLiteral("0"), card);
    figure->setObjectName(name);
    set_variant(figure, "figure");
    layout->addWidget(caption);
    layout->addWidget(figure);
    return figure;
}

std::string today_text() { return today(); }
std::string now_clock_text() { return format_local(clock().now(), "%H:%M"); }

}  // namespace orvessa::ui::hr
