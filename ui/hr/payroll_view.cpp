// The payroll screen: a month's payslips, their generation, payment, edits and calculation details.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/common/backoffice_style.hpp"
#include "ui/hr/hr_screens.hpp"
#include "ui/hr/hr_widgets.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::hr {
namespace {

const HeaderTexts kHeaders = {
    {"الموظف", "Employee"},          {"الراتب الأساسي", "Basic salary"}, {"المكافآت", "Bonuses"},
    {"الخصومات", "Deductions"},      {"صافي الراتب", "Net salary"},       {"الحالة", "Status"},
    {"إجراءات", "Actions"}};

QTableWidgetItem* coloured_item(const QString& text, const QColor& colour, bool bold = false) {
    auto* item = new QTableWidgetItem(text);
    item->setForeground(colour);
    QFont font = item->font();
    font.setBold(bold);
    item->setFont(font);
    return item;
}

// Reads an amount typed in the dialog; nothing when it is not a number.
std::optional<double> typed_amount(const QLineEdit* edit) {
    bool ok = false;
    double value = QLocale(QLocale::English).toDouble(edit->text().trimmed(), &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

class PayrollView : public BackofficeScreen {
public:
    explicit PayrollView(const ScreenArgs& args) : BackofficeScreen(args, "screen_payroll") {
        add_title("الرواتب والأجور", "Payroll");
        const std::string today = today_text();
        const int year = std::stoi(today.substr(0, 4)), month = std::stoi(today.substr(5, 2));
        auto* top = new QHBoxLayout;
        m_month = new QComboBox(this);
        m_month->setObjectName("payroll_month");
        for (int m = 1; m <= 12; ++m) m_month->addItem(QString::number(m), m);
        m_month->setCurrentIndex(month - 1);
        m_year = new QComboBox(this);
        m_year->setObjectName("payroll_year");
        for (int y = std::min(2023, year); y <= std::max(2030, year); ++y) m_year->addItem(QString::number(y), y);
        m_year->setCurrentIndex(m_year->findData(year));
        auto* generate = action_button("payroll_generate", "توليد كشف الرواتب", "Generate payroll", "primary");
        generate->show();
        top->addWidget(new QLabel(pair_text("الشهر", "Month"), this));
        top->addWidget(m_month);
        top->addWidget(new QLabel(pair_text("السنة", "Year"), this));
        top->addWidget(m_year);
        top->addStretch();
        top->addWidget(generate);
        body()->addLayout(top);

        m_table = action_table(this, "payroll_table");
        body()->addWidget(m_table, 1);

        connect(m_month, &QComboBox::currentIndexChanged, this, [this] { load(); });
        connect(m_year, &QComboBox::currentIndexChanged, this, [this] { load(); });
        connect(generate, &QPushButton::clicked, this, [this] { generate_payroll(); });
        texts().bind_custom(this, [this] { show_rows(); });
        load();
    }
    void on_reopen() override { load(); }

private:
    int month() const { return m_month->currentData().toInt(); }
    int year() const { return m_year->currentData().toInt(); }

    void load() {
        run_calls({{"get_payroll", Json::array({month(), year()}), {}}}, [this](const Json& results) {
            m_rows = results[0];
            show_rows();
        });
    }

    void generate_payroll() {
        run_calls({{"process_payroll", Json::array({month(), year()}), {}}}, [this](const Json&) {
            show_snack(this, pair_text("✅ تم توليد كشوف الرواتب للموظفين النشطين", "✅ Payslips were generated for the active employees"),
                       SnackKind::Success);
            load();
        });
    }

    void show_rows() {
        const ThemeColours& colours = theme_colours();
        reset_table(m_table, kHeaders, static_cast<int>(m_rows.size()));
        for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
            const Json& row = m_rows[static_cast<size_t>(r)];
            bool paid = text_of(row, "status") == "paid";
            m_table->setItem(r, 0, new QTableWidgetItem(qs(text_of(row, "employee_name"))));
            m_table->setItem(r, 1, new QTableWidgetItem(money_text(number_of(row, "basic_salary"))));
            m_table->setItem(r, 2, coloured_item("+ " + money_text(number_of(row, "bonuses")), colours.success));
            m_table->setItem(r, 3, coloured_item("- " + money_text(number_of(row, "deductions")), colours.danger));
            m_table->setItem(r, 4, coloured_item(money_text(number_of(row, "net_salary")), colours.text, true));
            m_table->setCellWidget(r, 5, chip(m_table, payslip_status_text(text_of(row, "status")),
                                              paid ? colours.success : colours.warning));
            QPushButton* pay = nullptr;
            if (!paid) {
                pay = cell_button(m_table, "payroll_mark_paid", pair_text("تسجيل كمدفوع", "Mark as paid"), "primary");
                connect(pay, &QPushButton::clicked, this, [this, row] { mark_paid(row); });
            }
            auto* edit = cell_button(m_table, "payroll_edit", pair_text("تعديل (مكافآت/خصومات)", "Edit (bonuses/deductions)"), "plain");
            auto* details = cell_button(m_table, "payroll_details", pair_text("تفاصيل الاحتساب", "Calculation details"), "plain");
            connect(edit, &QPushButton::clicked, this, [this, row] { edit_payslip(row); });
            connect(details, &QPushButton::clicked, this, [this, row] { show_details(row); });
            m_table->setCellWidget(r, 6, cell_buttons(m_table, {pay, edit, details}));
        }
        m_table->resizeColumnsToContents();
    }

    void mark_paid(const Json& row) {
        QString name = qs(text_of(row, "employee_name"));
        run_calls({{"update_payroll_status", Json::array({id_of(row), "paid", today_text()}), {}}}, [this, name](const Json&) {
            show_snack(this, pair_text("✅ تم تسجيل دفع راتب %1", "✅ %1's salary was recorded as paid").arg(name),
                       SnackKind::Success);
            load();
        });
    }

    void edit_payslip(const Json& row) {
        QDialog dialog(this);
        dialog.setObjectName("payroll_edit_dialog");
        dialog.setWindowTitle(pair_text("تعديل راتب %1", "Edit the salary of %1").arg(qs(text_of(row, "employee_name"))));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(pair_text("الشهر: %1 | السنة: %2", "Month: %1 | Year: %2")
                                         .arg(qs(text_of(row, "month")), qs(text_of(row, "year"))),
                                     &dialog));
        auto* form = new QFormLayout;
        auto amount_box = [&](const char* name, double value) {
            auto* edit = new QLineEdit(QLocale(QLocale::English).toString(value, 'f', 2), &dialog);
            edit->setObjectName(name);
            auto* row_box = new QHBoxLayout;
            row_box->addWidget(edit, 1);
            row_box->addWidget(new QLabel(QStringLiteral("₪"), &dialog));
            return std::make_pair(edit, row_box);
        };
        auto [bonuses, bonuses_row] = amount_box("payroll_bonuses", number_of(row, "bonuses"));
        auto [deductions, deductions_row] = amount_box("payroll_deductions", number_of(row, "deductions"));
        auto* notes = new QLineEdit(&dialog);
        notes->setObjectName("payroll_notes");
        notes->setPlaceholderText(pair_text("اتركها فارغة لإبقاء تفاصيل الاحتساب", "Leave empty to keep the calculation details"));
        form->addRow(pair_text("المكافآت", "Bonuses"), bonuses_row);
        form->addRow(pair_text("الخصومات", "Deductions"), deductions_row);
        form->addRow(pair_text("ملاحظات", "Notes"), notes);
        layout->addLayout(form);
        DialogFooter footer = add_dialog_footer(&dialog, layout);
        footer.save->setText(pair_text("حفظ التعديلات", "Save changes"));
        connect(footer.save, &QPushButton::clicked, &dialog, [&] {
            if (!typed_amount(bonuses) || !typed_amount(deductions)) {
                footer.error->setText(pair_text("❌ يرجى إدخال قيم عددية صحيحة", "❌ Please enter valid numbers"));
                return;
            }
            dialog.accept();
        });
        if (dialog.exec() != QDialog::Accepted) return;
        QString note = notes->text().trimmed();
        run_calls({{"update_payroll", Json::array({id_of(row), *typed_amount(bonuses), *typed_amount(deductions),
                                                    note.isEmpty() ? Json(nullptr) : Json(utf8(note))}),
                    {}}},
                  [this](const Json&) {
                      show_snack(this, pair_text("✅ تم تحديث بيانات الراتب بنجاح", "✅ The payslip was updated"),
                                 SnackKind::Success);
                      load();
                  });
    }

    void show_details(const Json& row) {
        QDialog dialog(this);
        dialog.setObjectName("payroll_details_dialog");
        dialog.setWindowTitle(pair_text("تفاصيل راتب: %1", "Salary details: %1").arg(qs(text_of(row, "employee_name"))));
        auto* layout = new QVBoxLayout(&dialog);
        std::string notes = text_of(row, "notes");
        Json details = Json::parse(notes, nullptr, false);
        if (notes.empty()) {
            layout->addWidget(new QLabel(pair_text("لا توجد تفاصيل احتساب محفوظة", "No calculation details were saved"), &dialog));
        } else if (details.is_object()) {
            auto* form = new QFormLayout;
            for (const auto& [key, value] : details.items())
                form->addRow(qs(key), new QLabel(value.is_string() ? qs(value.get<std::string>()) : qs(value.dump()), &dialog));
            layout->addLayout(form);
        } else {
            layout->addWidget(new QLabel(qs(notes), &dialog));
        }
        auto* buttons = new QDialogButtonBox(&dialog);
        QPushButton* close = buttons->addButton(pair_text("إغلاق", "Close"), QDialogButtonBox::RejectRole);
        close->setObjectName("close_button");
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        dialog.exec();
    }

    QComboBox* m_month;
    QComboBox* m_year;
    QTableWidget* m_table;
    Json m_rows = Json::array();
};

}  // namespace

Screen* make_payroll_view(const ScreenArgs& args) { return new PayrollView(args); }

}  // namespace orvessa::ui::hr
