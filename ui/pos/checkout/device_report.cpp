#include "ui/pos/checkout/device_report.hpp"

#include <QStringList>

#include "ui/common/ui_text.hpp"

namespace orvessa::ui::pos {
namespace {

using Kind = DeviceOutcome::Kind;

// Device messages may carry a command's whole output: the first line says what happened.
QString first_line(const std::string& text) {
    QString line = qs(text).section('\n', 0, 0).trimmed();
    return line.size() > 160 ? line.left(157) + "..." : line;
}

QString kept_as_a4(const DeviceOutcome& print) {
    return pair_text("حُفظت، والإيصال محفوظ بصيغة A4: ", "saved, receipt kept as A4: ") + qs(print.kept_copy);
}

QString print_failure(const DeviceOutcome& print) {
    QString text = print.device.empty()
                       ? pair_text("تعذرت طباعة الإيصال: ", "The receipt could not be printed: ") + first_line(print.reason)
                       : pair_text("لم تستجب الطابعة \"", "The printer \"") + qs(print.device) +
                             pair_text("\": ", "\" did not respond: ") + first_line(print.reason);
    if (!print.kept_copy.empty())
        text += pair_text("؛ الإيصال محفوظ بصيغة A4: ", "; receipt kept as A4: ") + qs(print.kept_copy);
    return text;
}

QString drawer_failure(const DeviceOutcome& drawer) {
    QString device = drawer.device.empty() ? QString() : " \"" + qs(drawer.device) + "\"";
    return pair_text("لم يُفتح درج النقود", "The cash drawer") + device +
           pair_text(": ", " did not open: ") + first_line(drawer.reason);
}

}  // namespace

DeviceReport device_report(const QString& success, const std::optional<DeviceOutcome>& print,
                           const std::optional<DeviceOutcome>& drawer) {
    QStringList parts;
    if (!success.isEmpty()) parts << success;
    DeviceReport report;
    if (print) {
        if (print->kind == Kind::Failed) {
            parts << print_failure(*print);
            report.warning = true;
        } else if (!print->kept_copy.empty()) {
            parts << kept_as_a4(*print);
        }
    }
    if (drawer && drawer->kind == Kind::Failed) {
        parts << drawer_failure(*drawer);
        report.warning = true;
    }
    report.text = parts.join(" — ");
    return report;
}

}  // namespace orvessa::ui::pos
