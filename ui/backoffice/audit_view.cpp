// AuditView: the audit log filtered by user, table, action and local dates, newest first.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/backoffice/backoffice_screens.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

const std::vector<TableColumn> kColumns = {{"timestamp", "الوقت", "Time"},
                                           {"user_name", "المستخدم", "User"},
                                           {"action", "العملية", "Action"},
                                           {"table_name", "الجدول", "Table"},
                                           {"record_id", "رقم السجل", "Record"},
                                           {"description", "الوصف", "Description"}};

class AuditView : public BackofficeScreen {
public:
    explicit AuditView(const ScreenArgs& args) : BackofficeScreen(args, "screen_audit") {
        add_title("سجل التدقيق", "Audit Log");
        auto* row = new QHBoxLayout;
        m_user = combo("audit_user");
        m_table_name = combo("audit_table");
        m_action = combo("audit_action");
        m_use_dates = new QCheckBox(pair_text("بين تاريخين", "Between dates"), this);
        m_use_dates->setObjectName("audit_use_dates");
        m_from = new QDateEdit(QDate::currentDate().addDays(-30), this);
        m_from->setObjectName("audit_from");
        m_to = new QDateEdit(QDate::currentDate(), this);
        m_to->setObjectName("audit_to");
        for (QDateEdit* date : {m_from, m_to}) {
            date->setDisplayFormat("yyyy-MM-dd");
            date->setCalendarPopup(true);
        }
        auto* search = new QPushButton(this);
        search->setObjectName("audit_search_button");
        bind_pair(texts(), search, "text", "🔍 بحث", "🔍 Search");
        set_variant(search, "primary");
        for (QWidget* w : std::initializer_list<QWidget*>{m_user, m_table_name, m_action, m_use_dates, m_from, m_to, search})
            row->addWidget(w);
        body()->addLayout(row);
        m_table = make_table(this, "audit_table_view");
        body()->addWidget(m_table, 1);
        texts().bind_custom(this, [this] {
            set_headers(m_table, kColumns);
            for (QComboBox* c : {m_user, m_table_name, m_action}) c->setItemText(0, pair_text("الكل", "All"));
        });
        connect(search, &QPushButton::clicked, this, [this] { load(); });
        run_calls({{"get_all_users", Json::array(), Json::object()}, {"get_audit_log_facets", Json::array(), Json::object()}},
                  [this](const Json& results) {
                      fill_combo(m_user, results[0], "full_name");
                      for (const Json& name : results[1]["tables"]) m_table_name->addItem(value_text(name), value_text(name));
                      for (const Json& name : results[1]["actions"]) m_action->addItem(value_text(name), value_text(name));
                  });
        load();
    }
    void on_reopen() override { load(); }

private:
    QComboBox* combo(const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->addItem(pair_text("الكل", "All"), QVariant());
        return box;
    }
    static Json chosen_text(const QComboBox* box) {
        return box->currentData().isValid() ? Json(utf8(box->currentData().toString())) : Json(nullptr);
    }
    void load() {
        Json kwargs = {{"user_id", m_user->currentData().isValid() ? Json(m_user->currentData().toLongLong()) : Json(nullptr)},
                       {"table_name", chosen_text(m_table_name)},
                       {"action", chosen_text(m_action)}};
        if (m_use_dates->isChecked()) {
            kwargs["date_from"] = utf8(m_from->date().toString("yyyy-MM-dd"));
            kwargs["date_to"] = utf8(m_to->date().toString("yyyy-MM-dd"));
        }
        run_calls({{"search_audit_logs", Json::array(), kwargs}},
                  [this](const Json& results) { fill_table(m_table, kColumns, results[0]); });
    }

    QComboBox* m_user;
    QComboBox* m_table_name;
    QComboBox* m_action;
    QCheckBox* m_use_dates;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QTableWidget* m_table;
};

}  // namespace

Screen* make_audit_view(const ScreenArgs& args) { return new AuditView(args); }

}  // namespace orvessa::ui
