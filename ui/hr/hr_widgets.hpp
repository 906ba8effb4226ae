// Small pieces the HR screens share: reading row values, money and status words, coloured chips, figure cards.
#pragma once
#include <QColor>
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "store/core/json.hpp"
#include "store/core/row_values.hpp"

class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace orvessa::i18n {
class TextBindings;
}

namespace orvessa::ui::hr {

int64_t id_of(const Json& row);

// An amount with two decimals and the display currency.
QString money_text(double amount);
// "-" for an empty value, as the HR tables show it.
QString or_dash(const std::string& text);

// present/absent/late/leave in the current language (another stored word as it is), and its chip colour.
QString attendance_status_text(const std::string& status);
QColor attendance_status_colour(const std::string& status);
// paid or pending, as the payroll shows it.
QString payslip_status_text(const std::string& status);

// A rounded coloured label with white text.
QLabel* chip(QWidget* parent, const QString& text, const QColor& colour);
using HeaderTexts = std::vector<std::pair<const char*, const char*>>;
// A read-only table whose rows are tall enough for the buttons placed in them.
QTableWidget* action_table(QWidget* parent, const char* name);
// Empties the table and gives it `rows` rows under the headers in the current language.
void reset_table(QTableWidget* table, const HeaderTexts& headers, int rows);

// A small button for a table cell.
QPushButton* cell_button(QWidget* parent, const char* name, const QString& text, const char* variant);
// A row of buttons placed in a table cell.
QWidget* cell_buttons(QWidget* parent, std::initializer_list<QPushButton*> buttons);
// A white card with a caption in both languages and a big figure; returns the figure's label.
QLabel* figure_card(QWidget* parent, i18n::TextBindings& texts, QFrame*& card, const char* name, const char* arabic,
                    const char* english);

// Today's date and the time now, on the program's clock.
std::string today_text();
std::string now_clock_text();  // HH:MM

}  // namespace orvessa::ui::hr
