// A report's export: the user picks the path, the engine writes the file on a worker, the snack bar tells.
#include "ui/accounting/report_export.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "devices/export/export_engine.hpp"
#include "store/core/clock.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

QString proposed_report_file_name(const std::string& section, bool as_pdf) {
    QStringList words = qs(section).split('_', Qt::SkipEmptyParts);
    for (QString& word : words) word[0] = word[0].toUpper();
    QString stamp = qs(today()).remove('-');
    return words.join(' ') + "_" + stamp + (as_pdf ? ".pdf" : ".xlsx");
}

QString ask_save_path(BackofficeScreen* screen, const QString& proposed) {
    return QFileDialog::getSaveFileName(screen, pair_text("حفظ التقرير", "Save report"),
                                        QDir::home().filePath(proposed),
                                        proposed.endsWith(".pdf") ? "PDF (*.pdf)" : "Excel (*.xlsx)");
}

void export_report(BackofficeScreen* screen, const std::string& section, bool as_pdf, ReportExport report,
                   const std::function<QString(const QString& proposed)>& choose_path) {
    show_snack(screen, pair_text("جاري تحضير ملف ", "Preparing file ") + (as_pdf ? "PDF" : "Excel") + "...",
               SnackKind::Info);
    QString path = choose_path(proposed_report_file_name(section, as_pdf));
    if (path.isEmpty()) return;  // cancelled
    std::string target = utf8(path);
    screen->run_work(
        [report = std::move(report), target, as_pdf]() -> Json {
            devices::ExportResult result =
                as_pdf ? devices::ExportEngine::to_pdf(report.rows, target, report.title, report.columns, nullptr)
                       : devices::ExportEngine::to_excel(report.rows, target, "Report", report.columns);
            return Json{{"success", result.success}, {"text", result.path_or_message}};
        },
        [screen](const Json& result) {
            bool ok = result["success"].get<bool>();
            QString text = qs(result["text"].get<std::string>());
            screen->setProperty("last_export", ok ? text : QString());
            if (!ok) {
                show_snack(screen, pair_text("❌ فشل التصدير: ", "❌ Export failed: ") + tr_text(utf8(text)),
                           SnackKind::Failure);
                return;
            }
            show_snack(screen, pair_text("✅ تم حفظ التقرير بنجاح", "✅ Report saved"), SnackKind::Success);
            if (!screen->property("quiet_export").toBool()) QDesktopServices::openUrl(QUrl::fromLocalFile(text));
        },
        [screen](const QString& message) {
            screen->setProperty("last_export", QString());
            show_snack(screen, pair_text("❌ خطأ غير متوقع: ", "❌ Unexpected error: ") + message, SnackKind::Failure);
        });
}

}  // namespace orvessa::ui
