// The product lines of a stock document: a code or name is looked up on a worker and added with the branch's
// quantity; the user types the counted quantity (a count) or the quantity to move (a transfer).
#pragma once
#include <QWidget>
#include <functional>

#include "store/core/json.hpp"

class QLineEdit;
class QTableWidget;

namespace orvessa::ui {

class BackofficeScreen;

class StockLinesEditor : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Count, Move };
    // `branch` gives the branch whose quantity a new line shows.
    StockLinesEditor(BackofficeScreen* screen, Mode mode, std::function<int64_t()> branch);

    // Looks the code up and adds its line (or focuses the line already there).
    void add_code(const QString& code);
    // Count: product_id, expected, actual, notes. Move: product_id, quantity. Lines left empty are skipped.
    Json items() const;
    int line_count() const;
    void set_entered(int line, double value);
    void clear();
    // Re-reads the shown quantity of every line (after the branch changed).
    void refresh_quantities();

signals:
    void line_added();

private:
    void put_line(const Json& product, double quantity);
    void update_difference(int line);

    BackofficeScreen* m_screen;
    Mode m_mode;
    std::function<int64_t()> m_branch;
    QLineEdit* m_code;
    QTableWidget* m_table;
};

}  // namespace orvessa::ui
