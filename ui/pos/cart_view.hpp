// The lines of the shown cart: bundle rows for matched pairs, then every other line with its − / + and bin.
#pragma once
#include <QScrollArea>
#include <map>
#include <string>

#include "ui/pos/cart.hpp"

class QLabel;
class QVBoxLayout;

namespace orvessa::ui::pos {

class CartView : public QScrollArea {
    Q_OBJECT
public:
    explicit CartView(QWidget* parent);
    void rebuild(const Cart& cart, const QString& symbol);
    // Updates a line's quantity and price texts in place; false when the line has no row of its own.
    bool update_line(const Cart& cart, size_t index, const QString& symbol);
    // The shown line with this merge key, or -1.
    int shown_line(const std::string& key) const;
    int row_count() const;

signals:
    void quantity_step(int line, int direction);
    void remove_line(int line);
    void pair_step(int first_line, int second_line, int direction);
    void remove_pair(int first_line, int second_line);

private:
    struct LineTexts {
        QLabel* quantity = nullptr;
        QLabel* price = nullptr;
    };
    QWidget* line_row(const Cart& cart, size_t index, const QString& symbol);
    QWidget* bundle_row(const BundleGroup& group, size_t first, size_t second, const QString& symbol);
    void fill_line_texts(const Cart& cart, size_t index, const QString& symbol, LineTexts& texts) const;

    QWidget* m_body = nullptr;
    QVBoxLayout* m_rows = nullptr;
    std::map<std::string, int> m_by_key;
    std::map<int, LineTexts> m_texts;
};

// Money as the till shows it: two decimals and the currency symbol.
QString money_text(double amount, const QString& symbol);

}  // namespace orvessa::ui::pos
