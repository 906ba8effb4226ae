/*
 * Brings data from another program into the store and reports what came of it. A click on the
 * import button asks the replaceable chooser for a path, reads the file here and sends its name
 * and content in a single store call. The store's answer is turned into lines of text and shown in
 * a result dialog, while a file that can't be opened or a failed call ends in a message only.
 */
#include "ui/settings/external_import.hpp"

#include <QBoxLayout>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "store/core/row_values.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/settings/settings_view.hpp"

namespace orvessa::ui {

// Returns a reference to one shared function, so assigning to it replaces the file dialog for
// later clicks. A replacement must return an empty string for a cancelled choice.
std::function<QString(QWidget* parent)>& external_import_file_chooser() {
    static std::function<QString(QWidget*)> chooser = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, pair_text("اختر ملف الاستيراد", "Choose the file to import"), QString(),
                                            "Data (*.db *.sqlite *.sqlite3 *.csv *.xlsx *.xls)");
    };
    return chooser;
}

QString external_import_summary(const Json& result) {
    // The order here is the order of the lines shown, and `key` must match the field name in the
    // store's answer.
    static const struct {
        const char* key;
        const char* arabic;
        const char* english;
    } kLines[] = {{"categories_created", "تصنيفات جديدة", "Categories created"},
                  {"products_created", "منتجات جديدة", "Products created"},
                  {"products_updated", "منتجات محدثة", "Products updated"},
                  {"customers_created", "عملاء جدد", "Customers created"},
                  {"customers_updated", "عملاء محدثون", "Customers updated"},
                  {"suppliers_created", "موردون جدد", "Suppliers created"},
                  {"suppliers_updated", "موردون محدثون", "Suppliers updated"},
                  {"accounts_created", "حسابات جديدة", "Accounts created"},
                  {"accounts_updated", "حسابات محدثة", "Accounts updated"},
                  {"skipped", "صفوف متجاهلة", "Rows skipped"}};
    QStringList lines;
    for (const auto& line : kLines)
        lines << pair_text(line.arabic, line.english) + ": " + QString::number(static_cast<qlonglong>(number_of(result, line.key)));
    const Json& errors = column_value(result, "errors");
    // The count comes from the array itself: two errors give "Errors: 2" and two indented lines
    // below it. Anything but an array counts as 0 and adds no lines.
    lines << pair_text("أخطاء", "Errors") + ": " + QString::number(errors.is_array() ? errors.size() : 0);
    if (errors.is_array())
        for (const Json& error : errors) lines << "  • " + qs(json_text(error));
    return lines.join("\n");
}

void add_external_import_button(SettingsView& view, QBoxLayout* row) {
    QPushButton* start = view.button("external_import", "استيراد من برنامج آخر", "Import from another app");
    row->addWidget(start);
    QObject::connect(start, &QPushButton::clicked, &view, [&view] {
        QString path = external_import_file_chooser()(&view);
        // An empty path means the choice was cancelled, so it ends without a message.
        if (path.isEmpty()) return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            show_snack(&view, pair_text("فشل الاستيراد الخارجي", "External import failed") + ": " + file.errorString(),
                       SnackKind::Failure);
            return;
        }
        // The call's arguments are JSON, whose strings can't carry arbitrary bytes, so the content
        // travels as Base64. Every 3 bytes become 4 characters, and the whole file is held in
        // memory.
        std::string content = file.readAll().toBase64().toStdString();
        std::string name = utf8(QFileInfo(path).fileName());
        view.run_calls(
            {{"import_external_data_content", Json::array({name, content}), {}}},
            [&view](const Json& results) {
                auto* dialog = new QDialog(&view);
                dialog->setObjectName("external_import_result");
                // open() returns at once, so the dialog lives on the heap and deletes itself when
                // closed.
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->setWindowTitle(pair_text("نتيجة الاستيراد", "Import result"));
                auto* layout = new QVBoxLayout(dialog);
                auto* lines = new QLabel(external_import_summary(results[0]), dialog);
                lines->setObjectName("external_import_lines");
                lines->setTextInteractionFlags(Qt::TextSelectableByMouse);
                layout->addWidget(lines);
                auto* close = new QPushButton(pair_text("إغلاق", "Close"), dialog);
                QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
                layout->addWidget(close);
                dialog->open();
                show_snack(&view, pair_text("تم الاستيراد", "Import done"), SnackKind::Success);
            },
            [&view](const QString& message) {
                show_snack(&view, pair_text("فشل الاستيراد الخارجي", "External import failed") + ": " + message,
                           SnackKind::Failure);
            });
    });
}

}  // namespace orvessa::ui
