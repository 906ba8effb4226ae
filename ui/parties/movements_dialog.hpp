// A customer's movements for a date range (sales, payments, returns, debts), each sale or return with a
// button that opens its lines.
#pragma once
#include <QDialog>
#include <cstdint>
#include <string>

#include "store/core/json.hpp"

class QDateEdit;
class QTableWidget;

namespace orvessa::ui {

class BackofficeScreen;

// The movement's type as the screen names it ("فاتورة", "دفعة", ...); unknown types as they are stored.
QString movement_type_text(const std::string& type);

class MovementsDialog : public QDialog {
    Q_OBJECT
public:
    MovementsDialog(BackofficeScreen* screen, int64_t customer_id, const std::string& name);

    void load();
    // Opens the lines of the invoice or return behind a movement.
    void show_document(const std::string& reference_type, int64_t reference_id);

private:
    void fill(const Json& rows);

    BackofficeScreen* m_screen;
    int64_t m_customer_id;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QTableWidget* m_table = nullptr;
};

}  // namespace orvessa::ui
