// The returns desk: find a sale by its receipt's return barcode or number, tick what comes back, refund it
// in cash or on the customer's account, and see the latest returns.
#pragma once
#include <filesystem>
#include <functional>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "ui/returns/return_figures.hpp"
#include "ui/common/screen.hpp"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace orvessa::i18n {
class TextBindings;
}

namespace orvessa::ui {

struct WindowContext;
enum class SnackKind;

class ReturnsView : public Screen {
    Q_OBJECT
public:
    explicit ReturnsView(WindowContext& context, QWidget* parent = nullptr);

    void search();
    void create();
    void load_history();
    void on_reopen() override { load_history(); }
    // The last return made here as an A4 document (until a receipt printer takes it), handed to the opener.
    void print_last_return();
    // How the document reaches the printer: the system's viewer unless replaced (tests).
    std::function<bool(const std::filesystem::path&)> document_opener;

private:
    // What the desk keeps of the found invoice.
    struct InvoiceFacts {
        int64_t id = 0;
        std::string number;
        std::string barcode;
        std::string created_at;
        std::string currency_code;
        double total = 0;
        double tax_rate = 0;
        double exchange_rate = 1;
        std::optional<int64_t> customer_id;
    };
    struct FoundInvoice;
    struct LineRow {
        QCheckBox* tick = nullptr;
        QLineEdit* quantity = nullptr;
    };

    QWidget* build_search_card();
    QWidget* build_history_card();
    void show_invoice(const FoundInvoice& found);
    void show_invoice_box();
    void clear_invoice();
    void recompute();
    void show_total(double gross);
    void say(const QString& text, SnackKind kind);
    std::vector<ReturnLineChoice> choices() const;
    std::string amount(double value) const;

    WindowContext& m_context;
    i18n::TextBindings* m_texts = nullptr;
    std::string m_currency = "₪";
    std::optional<InvoiceFacts> m_invoice;
    std::vector<ReturnLineChoice> m_lines;
    std::vector<LineRow> m_rows;
    double m_gross = 0;

    QLineEdit* m_search = nullptr;
    QFrame* m_invoice_box = nullptr;
    QLabel* m_invoice_number = nullptr;
    QLabel* m_return_barcode = nullptr;
    QLabel* m_invoice_date = nullptr;
    QLabel* m_invoice_total = nullptr;
    QWidget* m_line_list = nullptr;
    QVBoxLayout* m_line_layout = nullptr;
    QPlainTextEdit* m_reason = nullptr;
    QComboBox* m_refund_method = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_print_last = nullptr;
    std::optional<std::pair<int64_t, std::string>> m_last_return;  // id and number
    QTableWidget* m_history = nullptr;
};

}  // namespace orvessa::ui
