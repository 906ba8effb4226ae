// The employees screen: search by name, head count and salaries of those shown, add, edit and deactivate.
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/hr/employee_dialog.hpp"
#include "ui/hr/hr_screens.hpp"
#include "ui/hr/hr_widgets.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::hr {
namespace {

const HeaderTexts kHeaders = {
    {"الاسم", "Name"},          {"المسمى الوظيفي", "Position"}, {"الهاتف", "Phone"},
    {"رقم البصمة", "Biometric ID"}, {"الراتب الأساسي", "Basic salary"}, {"الدوام", "Shift"},
    {"تاريخ التعيين", "Hire date"}, {"إجراءات", "Actions"}};

class EmployeesView : public BackofficeScreen {
public:
    explicit EmployeesView(const ScreenArgs& args) : BackofficeScreen(args, "screen_employees") {
        add_title("الموظفين", "Employees");
        auto* top = new QHBoxLayout;
        m_search = new QLineEdit(this);
        m_search->setObjectName("employee_search");
        bind_pair(texts(), m_search, "placeholderText", "ابحث باسم الموظف", "Search by employee name");
        m_add = action_button("employee_add", "إضافة موظف", "Add employee", "primary");
        top->addWidget(m_search, 1);
        top->addWidget(m_add);
        body()->addLayout(top);

        auto* cards = new QHBoxLayout;
        QFrame* card = nullptr;
        m_count = figure_card(this, texts(), card, "employees_count", "عدد الموظفين", "Employees");
        cards->addWidget(card);
        m_total = figure_card(this, texts(), card, "employees_salaries", "إجمالي الرواتب", "Total salaries");
        cards->addWidget(card);
        body()->addLayout(cards);

        m_table = action_table(this, "employees_table");
        body()->addWidget(m_table, 1);

        texts().bind_custom(this, [this] { show_rows(); });
        connect(m_search, &QLineEdit::textChanged, this, [this] { show_rows(); });
        connect(m_add, &QPushButton::clicked, this, [this] { edit(Json(nullptr)); });
        load_rights({"hr_manage"}, [this] {
            m_add->setVisible(may("hr_manage"));
            show_rows();
        });
        load();
    }
    void on_reopen() override { load(); }
    bool show_add_dialog() override {
        if (!may("hr_manage")) return false;
        edit(Json(nullptr));
        return true;
    }

private:
    void load() {
        run_calls({{"get_all_employees", Json::array(), {}}}, [this](const Json& results) {
            m_rows = results[0];
            show_rows();
        });
    }

    void show_rows() {
        const QString needle = m_search->text().trimmed();
        Json shown = Json::array();
        for (const Json& row : m_rows)
            if (needle.isEmpty() || qs(text_of(row, "name")).contains(needle, Qt::CaseInsensitive)) shown.push_back(row);
        double salaries = 0;
        for (const Json& row : shown) salaries += number_of(row, "salary");
        m_count->setText(QString::number(shown.size()));
        m_total->setText(money_text(salaries));

        reset_table(m_table, kHeaders, static_cast<int>(shown.size()));
        for (int r = 0; r < static_cast<int>(shown.size()); ++r) {
            const Json& row = shown[static_cast<size_t>(r)];
            const QStringList cells = {qs(text_of(row, "name")), qs(text_of(row, "position")), qs(text_of(row, "phone")),
                                       or_dash(text_of(row, "biometric_id")), money_text(number_of(row, "salary")),
                                       qs(text_of(row, "expected_check_in") + " - " + text_of(row, "expected_check_out")),
                                       qs(text_of(row, "hire_date"))};
            for (int c = 0; c < cells.size(); ++c) m_table->setItem(r, c, new QTableWidgetItem(cells[c]));
            if (!may("hr_manage")) continue;
            auto* edit_button = cell_button(m_table, "employee_edit", pair_text("تعديل", "Edit"), "plain");
            auto* delete_button = cell_button(m_table, "employee_delete", pair_text("حذف", "Delete"), "danger");
            connect(edit_button, &QPushButton::clicked, this, [this, row] { edit(row); });
            connect(delete_button, &QPushButton::clicked, this, [this, row] { remove(row); });
            m_table->setCellWidget(r, 7, cell_buttons(m_table, {edit_button, delete_button}));
        }
        m_table->resizeColumnsToContents();
    }

    void edit(const Json& employee) {
        EmployeeDialog dialog(this, employee);
        if (dialog.exec() != QDialog::Accepted) return;
        Json fields = dialog.fields();
        StoreCall call = employee.is_null() ? StoreCall{"add_employee", Json::array(), fields}
                                            : StoreCall{"update_employee", Json::array({id_of(employee)}), fields};
        run_calls({call}, [this](const Json&) {
            show_snack(this, pair_text("تم حفظ بيانات الموظف", "The employee was saved"), SnackKind::Success);
            load();
        });
    }

    void remove(const Json& employee) {
        const QString question = pair_text("هل أنت متأكد من حذف الموظف %1؟", "Delete the employee %1?")
                                     .arg(qs(text_of(employee, "name")));
        if (!confirm(question)) return;
        run_calls({{"delete_employee", Json::array({id_of(employee)}), {}}}, [this](const Json&) { load(); });
    }

public:
    // Asks before a deletion; tests answer in place of the user.
    std::function<bool(const QString& question)> confirm = [this](const QString& question) {
        return QMessageBox::question(this, pair_text("تأكيد الحذف", "Confirm deletion"), question) == QMessageBox::Yes;
    };

private:
    QLineEdit* m_search;
    QPushButton* m_add;
    QLabel* m_count;
    QLabel* m_total;
    QTableWidget* m_table;
    Json m_rows = Json::array();
};

}  // namespace

Screen* make_employees_view(const ScreenArgs& args) { return new EmployeesView(args); }

}  // namespace orvessa::ui::hr
