// The attendance screen: one day's sheet of the active employees, with buttons to mark them, and the two
// fingerprint sources (a terminal's CSV export and the live pull from the terminal).
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/hr/attendance_view.hpp"
#include "ui/hr/hr_screens.hpp"
#include "ui/hr/hr_widgets.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::hr {

namespace {
const HeaderTexts kHeaders = {
    {"الموظف", "Employee"}, {"الحالة", "Status"}, {"وقت الحضور", "Check-in"}, {"وقت الانصراف", "Check-out"},
    {"إجراءات", "Actions"}};
}  // namespace

AttendanceView::AttendanceView(const ScreenArgs& args) : BackofficeScreen(args, "screen_attendance") {
    pick_csv_file = [this] {
        return QFileDialog::getOpenFileName(this, pair_text("اختر ملف CSV من جهاز البصمة", "Choose the terminal's CSV file"),
                                            QString(), "CSV (*.csv)");
    };
    m_day = QDate::fromString(qs(today_text()), Qt::ISODate);
    add_title("الحضور والانصراف", "Attendance");

    auto* day_row = new QHBoxLayout;
    auto* previous = action_button("attendance_previous_day", "اليوم السابق", "Previous day", "plain");
    m_day_label = new QLabel(this);
    m_day_label->setObjectName("attendance_day");
    m_day_label->setAlignment(Qt::AlignCenter);
    auto* next = action_button("attendance_next_day", "اليوم التالي", "Next day", "plain");
    for (QPushButton* button : {previous, next}) button->show();
    day_row->addWidget(previous);
    day_row->addWidget(m_day_label, 1);
    day_row->addWidget(next);
    body()->addLayout(day_row);

    auto* actions = new QHBoxLayout;
    auto* all_present = action_button("attendance_mark_all", "تسجيل حضور الجميع", "Mark all present", "primary");
    auto* import_csv = action_button("attendance_import_csv", "استيراد ملف البصمة (CSV)", "Import biometric CSV", "plain");
    auto* live = action_button("attendance_live_sync", "سحب البصمة من الجهاز", "Pull from the terminal", "primary");
    for (QPushButton* button : {all_present, import_csv, live}) {
        button->show();
        actions->addWidget(button);
    }
    actions->addStretch();
    body()->addLayout(actions);

    m_table = action_table(this, "attendance_table");
    body()->addWidget(m_table, 1);

    connect(previous, &QPushButton::clicked, this, [this] { show_day(m_day.addDays(-1)); });
    connect(next, &QPushButton::clicked, this, [this] { show_day(m_day.addDays(1)); });
    connect(all_present, &QPushButton::clicked, this, &AttendanceView::mark_all_present);
    connect(import_csv, &QPushButton::clicked, this, &AttendanceView::import_csv);
    connect(live, &QPushButton::clicked, this, &AttendanceView::pull_from_terminal);
    texts().bind_custom(this, [this] { show_rows(); });
    load();
}

std::string AttendanceView::day_text() const { return utf8(m_day.toString(Qt::ISODate)); }

void AttendanceView::show_day(const QDate& day) {
    m_day = day;
    load();
}

void AttendanceView::load() {
    m_day_label->setText(m_day.toString(Qt::ISODate));
    run_calls({{"get_all_employees", Json::array(), {}}, {"get_attendance", Json::array({day_text()}), {}}},
              [this](const Json& results) {
                  m_employees = results[0];
                  m_records = results[1];
                  show_rows();
              });
}

void AttendanceView::show_rows() {
    std::map<int64_t, Json> by_employee;
    for (const Json& record : m_records) by_employee.emplace(record["employee_id"].get<int64_t>(), record);
    reset_table(m_table, kHeaders, static_cast<int>(m_employees.size()));
    for (int r = 0; r < static_cast<int>(m_employees.size()); ++r) {
        const Json& employee = m_employees[static_cast<size_t>(r)];
        int64_t id = id_of(employee);
        std::string name = text_of(employee, "name");
        auto found = by_employee.find(id);
        Json record = found == by_employee.end() ? Json(nullptr) : found->second;
        m_table->setItem(r, 0, new QTableWidgetItem(qs(name)));
        if (record.is_null()) {
            m_table->setCellWidget(r, 1, chip(m_table, pair_text("غير مسجل", "Not recorded"), attendance_status_colour("")));
        } else {
            std::string status = text_of(record, "status");
            m_table->setCellWidget(r, 1, chip(m_table, attendance_status_text(status), attendance_status_colour(status)));
        }
        m_table->setItem(r, 2, new QTableWidgetItem(or_dash(record.is_null() ? "" : text_of(record, "check_in"))));
        m_table->setItem(r, 3, new QTableWidgetItem(or_dash(record.is_null() ? "" : text_of(record, "check_out"))));
        auto* in = cell_button(m_table, "attendance_check_in", pair_text("تسجيل حضور", "Check in"), "primary");
        auto* out = cell_button(m_table, "attendance_check_out", pair_text("تسجيل انصراف", "Check out"), "plain");
        auto* absent = cell_button(m_table, "attendance_absent", pair_text("غائب", "Absent"), "danger");
        connect(in, &QPushButton::clicked, this, [this, id, name] {
            mark(id, {{"status", "present"}, {"check_in", now_clock_text()}},
                 pair_text("تم تسجيل حضور %1", "%1 checked in").arg(qs(name)));
        });
        connect(out, &QPushButton::clicked, this, [this, id, name] {
            mark(id, {{"status", "present"}, {"check_out", now_clock_text()}},
                 pair_text("تم تسجيل انصراف %1", "%1 checked out").arg(qs(name)));
        });
        connect(absent, &QPushButton::clicked, this, [this, id, name] {
            mark(id, {{"status", "absent"}}, pair_text("تم تسجيل غياب %1", "%1 marked absent").arg(qs(name)));
        });
        m_table->setCellWidget(r, 4, cell_buttons(m_table, {in, out, absent}));
    }
    m_table->resizeColumnsToContents();
}

void AttendanceView::mark(int64_t employee_id, Json kwargs, const QString& confirmation) {
    run_calls({{"mark_attendance", Json::array({employee_id, day_text()}), std::move(kwargs)}},
              [this, confirmation](const Json&) {
                  show_snack(this, confirmation, SnackKind::Success);
                  load();
              });
}

void AttendanceView::mark_all_present() {
    std::vector<StoreCall> calls;
    for (const Json& employee : m_employees)
        calls.push_back({"mark_attendance", Json::array({id_of(employee), day_text()}),
                         {{"status", "present"}, {"check_in", "08:00"}}});
    if (calls.empty()) return;
    run_calls(std::move(calls), [this](const Json&) {
        show_snack(this, pair_text("تم تسجيل حضور جميع الموظفين", "Everyone was marked present"), SnackKind::Success);
        load();
    });
}

void AttendanceView::import_csv() {
    QString path = pick_csv_file ? pick_csv_file() : QString();
    if (path.isEmpty()) return;
    // The file is read here, where the user chose it, and its text goes to the store (local or over the LAN).
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        show_snack(this, pair_text("فشل استيراد ملف البصمة: ", "The biometric import failed: ") + file.errorString(),
                   SnackKind::Failure);
        return;
    }
    std::string text = file.readAll().toStdString();
    std::string name = utf8(QFileInfo(path).fileName());
    run_calls(
        {{"import_biometric_logs_from_csv_text", Json::array({text, name}), {}}},
        [this](const Json& results) {
            const Json& result = results[0];
            show_snack(this,
                       pair_text("تم استيراد البصمة: %1 سجل جديد، %2 متجاوز", "Biometric import: %1 new, %2 skipped")
                           .arg(result["inserted"].get<int64_t>())
                           .arg(result["skipped"].get<int64_t>()),
                       SnackKind::Success);
            load();
        },
        [this](const QString& message) {
            show_snack(this, pair_text("فشل استيراد ملف البصمة: ", "The biometric import failed: ") + message,
                       SnackKind::Failure);
        });
}

void AttendanceView::pull_from_terminal() {
    run_calls({{"sync_biometric_device_logs", Json::array(), {}}}, [this](const Json& results) {
        const Json& result = results[0];
        bool ok = result.value("ok", false);
        QString message = tr_text(result.value("message", std::string()));
        if (ok) {
            message += " " + pair_text("(%1 سجل جديد، %2 يوم)", "(%1 new, %2 days)")
                                 .arg(result.value("inserted", int64_t{0}))
                                 .arg(result.value("synced_days", int64_t{0}));
        }
        last_pull_message = ok ? message : QStringLiteral("⚠️ ") + message;
        show_snack(this, last_pull_message, ok ? SnackKind::Success : SnackKind::Failure);
        load();
    });
}

Screen* make_attendance_view(const ScreenArgs& args) { return new AttendanceView(args); }

}  // namespace orvessa::ui::hr
