// Quotations: the list with search and status, a quotation's details, its conversion into a paid invoice,
// and its printout as an A4 PDF.
#pragma once
#include <filesystem>
#include <functional>

#include "store/core/json.hpp"
#include "ui/common/backoffice_screen.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace orvessa::ui {

enum class SnackKind;

class QuotationsView : public BackofficeScreen {
    Q_OBJECT
public:
    explicit QuotationsView(const ScreenArgs& args);

    void load();
    void on_reopen() override { load(); }
    void show_details(int64_t quotation_id);
    void convert(int64_t quotation_id);
    void print(int64_t quotation_id);
    // How a printed quotation reaches the printer: the system's viewer unless replaced (tests).
    std::function<bool(const std::filesystem::path&)> document_opener;

private:
    void fill(const Json& quotations);
    void say(const QString& text, SnackKind kind);

    QLineEdit* m_search = nullptr;
    QComboBox* m_status = nullptr;
    QLabel* m_message = nullptr;
    QTableWidget* m_table = nullptr;
};

}  // namespace orvessa::ui
