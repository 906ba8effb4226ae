// The attendance screen: the shown day's sheet, marks by button, and the fingerprint imports.
#pragma once
#include <QDate>
#include <QString>
#include <functional>

#include "ui/common/backoffice_screen.hpp"

class QLabel;
class QTableWidget;

namespace orvessa::ui::hr {

class AttendanceView : public BackofficeScreen {
    Q_OBJECT
public:
    explicit AttendanceView(const ScreenArgs& args);
    void on_reopen() override { load(); }

    void show_day(const QDate& day);
    void mark_all_present();
    void import_csv();
    // Runs on a worker: the pull waits on the network for up to the configured time-out.
    void pull_from_terminal();

    // Where the CSV comes from: a file picker unless replaced (tests).
    std::function<QString()> pick_csv_file;
    // The live pull's last message as shown, "⚠️ " first on failure.
    QString last_pull_message;

private:
    void load();
    void show_rows();
    void mark(int64_t employee_id, Json kwargs, const QString& confirmation);
    std::string day_text() const;

    QDate m_day;
    QLabel* m_day_label = nullptr;
    QTableWidget* m_table = nullptr;
    Json m_employees = Json::array();
    Json m_records = Json::array();
};

}  // namespace orvessa::ui::hr
