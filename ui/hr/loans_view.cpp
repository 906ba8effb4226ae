// The loans screen: every salary advance with its state, approval and repayment, and the new-loan dialog.
#include <QComboBox>
#include <QDialog>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/common/backoffice_style.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/hr/hr_screens.hpp"
#include "ui/hr/hr_widgets.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::hr {
namespace {

const HeaderTexts kHeaders = {
    {"الموظف", "Employee"}, {"المبلغ", "Amount"}, {"التاريخ", "Date"},
    {"الحالة", "Status"},   {"ملاحظات", "Notes"}, {"إجراءات", "Actions"}};

class LoansView : public BackofficeScreen {
public:
    explicit LoansView(const ScreenArgs& args) : BackofficeScreen(args, "screen_loans") {
        add_title("السلف والقروض", "Loans");
        auto* top = new QHBoxLayout;
        auto* add = action_button("loan_add", "سداد/سلفة جديدة", "New loan", "primary");
        add->show();
        top->addWidget(add);
        top->addStretch();
        body()->addLayout(top);
        m_table = action_table(this, "loans_table");
        body()->addWidget(m_table, 1);
        connect(add, &QPushButton::clicked, this, [this] { show_add_dialog(); });
        texts().bind_custom(this, [this] { show_rows(); });
        load();
    }
    void on_reopen() override { load(); }
    bool show_add_dialog() override {
        run_calls({{"get_all_employees", Json::array(), {}}}, [this](const Json& results) { add_loan(results[0]); });
        return true;
    }

private:
    void load() {
        run_calls({{"get_employee_loans", Json::array(), {}}}, [this](const Json& results) {
            m_rows = results[0];
            show_rows();
        });
    }

    void show_rows() {
        reset_table(m_table, kHeaders, static_cast<int>(m_rows.size()));
        const ThemeColours& colours = theme_colours();
        for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
            const Json& row = m_rows[static_cast<size_t>(r)];
            std::string status = text_of(row, "status");
            m_table->setItem(r, 0, new QTableWidgetItem(qs(text_of(row, "employee_name"))));
            m_table->setItem(r, 1, new QTableWidgetItem(money_text(number_of(row, "amount"))));
            m_table->setItem(r, 2, new QTableWidgetItem(qs(text_of(row, "date"))));
            m_table->setCellWidget(r, 3, chip(m_table, qs(status), status == "paid" ? colours.success : colours.warning));
            m_table->setItem(r, 4, new QTableWidgetItem(or_dash(text_of(row, "notes"))));
            int64_t id = id_of(row);
            QPushButton* action = nullptr;
            if (status == "pending") {
                action = cell_button(m_table, "loan_approve", pair_text("اعتماد دفع", "Approve"), "primary");
                connect(action, &QPushButton::clicked, this, [this, id] { set_status(id, "approved", nullptr); });
            } else if (status == "approved") {
                action = cell_button(m_table, "loan_paid", pair_text("تم السداد", "Repaid"), "primary");
                connect(action, &QPushButton::clicked, this, [this, id] { set_status(id, "paid", today_text()); });
            }
            if (action) m_table->setCellWidget(r, 5, cell_buttons(m_table, {action}));
        }
        m_table->resizeColumnsToContents();
    }

    void set_status(int64_t loan_id, const char* status, Json repayment_date) {
        run_calls({{"update_loan_status", Json::array({loan_id, status, repayment_date}), {}}},
                  [this](const Json&) { load(); });
    }

    void add_loan(const Json& employees) {
        QDialog dialog(this);
        dialog.setObjectName("loan_dialog");
        dialog.setWindowTitle(pair_text("إضافة سلفة جديدة", "Add a new loan"));
        auto* layout = new QVBoxLayout(&dialog);
        auto* form = new QFormLayout;
        auto* employee = new QComboBox(&dialog);
        employee->setObjectName("loan_employee");
        fill_combo(employee, employees, "name");
        employee->setCurrentIndex(-1);
        auto* amount = new QLineEdit(&dialog);
        amount->setObjectName("loan_amount");
        auto* validator = new QDoubleValidator(0, 1e9, 2, amount);
        validator->setLocale(QLocale(QLocale::English));
        amount->setValidator(validator);
        auto* notes = new QLineEdit(&dialog);
        notes->setObjectName("loan_notes");
        form->addRow(pair_text("الموظف", "Employee"), employee);
        form->addRow(pair_text("المبلغ", "Amount"), amount);
        form->addRow(pair_text("ملاحظات", "Notes"), notes);
        layout->addLayout(form);
        DialogFooter footer = add_dialog_footer(&dialog, layout);
        connect(footer.save, &QPushButton::clicked, &dialog, [&] {
            if (combo_id(employee) == 0) return;  // no employee chosen: nothing to save
            dialog.accept();
        });
        if (dialog.exec() != QDialog::Accepted) return;
        QString note = notes->text().trimmed();
        run_calls({{"add_loan", Json::array({combo_id(employee), QLocale(QLocale::English).toDouble(amount->text())}),
                    {{"notes", note.isEmpty() ? Json(nullptr) : Json(utf8(note))}}}},
                  [this](const Json&) {
                      show_snack(this, pair_text("تمت إضافة السلفة", "The loan was added"), SnackKind::Success);
                      load();
                  });
    }

    QTableWidget* m_table;
    Json m_rows = Json::array();
};

}  // namespace

Screen* make_loans_view(const ScreenArgs& args) { return new LoansView(args); }

}  // namespace orvessa::ui::hr
