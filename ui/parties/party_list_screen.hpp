// What the customers and suppliers screens share: the title, the list's total and count, the search field,
// the paged table, the row of actions on the selected party, and the money dialogs' currency and bank lists.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "store/core/json.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/parties/party_list_model.hpp"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableView;

namespace orvessa::ui {

enum class SnackKind;

class PartyListScreen : public BackofficeScreen {
    Q_OBJECT
public:
    PartyListScreen(const ScreenArgs& args, const char* object_name, PartyListModel::Kind kind);

    PartyListModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }
    void select_row(int row);
    void on_reopen() override;
    bool show_add_dialog() override;  // the new-party form
    void edit();
    void deactivate();
    void show_statement();

    // Opens printable pages (the system's browser unless a test gives another).
    std::function<bool(const std::string& path)> page_opener;

protected:
    bool customers() const { return m_kind == PartyListModel::Kind::Customers; }
    std::optional<Json> selected() const;
    QHBoxLayout* header_row() const { return m_header; }
    QHBoxLayout* action_row() const { return m_actions; }
    // Called when a page arrives or the selection changes.
    virtual void update_actions() {}
    // The acting user's id (null when none).
    Json user_id() const;
    void say(const QString& text, SnackKind kind);

private:
    void update_header();
    void open_form(const Json& row);

    PartyListModel::Kind m_kind;
    PartyListModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_count = nullptr;
    QHBoxLayout* m_header = nullptr;
    QHBoxLayout* m_actions = nullptr;
};

std::string party_text(const Json& row, const char* key);
double party_number(const Json& row, const char* key);

}  // namespace orvessa::ui
