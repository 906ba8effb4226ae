// A party's account statement for a date range, as the store's statement operation gives it: opening, dated
// lines with debit, credit and running balance, closing; printable (HTML page), or saved as PDF or Excel.
#pragma once
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

class QDateEdit;
class QLabel;
class QTableWidget;

namespace orvessa::ui {

class BackofficeScreen;

class StatementDialog : public QDialog {
    Q_OBJECT
public:
    StatementDialog(BackofficeScreen* screen, bool customer, int64_t party_id, const std::string& party_name);

    void load();
    void print();
    void save(bool as_pdf);
    const Json& statement() const { return m_statement; }
    // The page opener (the system browser unless a test gives another).
    std::function<bool(const std::string& path)> opener;
    // Where PDF and Excel go (a save dialog unless a test gives another).
    std::function<QString(const QString& proposed)> choose_path;

private:
    void show_statement(const Json& statement);

    BackofficeScreen* m_screen;
    bool m_customer;
    int64_t m_party_id;
    std::string m_party_name;
    Json m_statement;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLabel* m_opening = nullptr;
    QLabel* m_closing = nullptr;
    QTableWidget* m_table = nullptr;
};

}  // namespace orvessa::ui
