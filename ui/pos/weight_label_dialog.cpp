/*
 * Builds the dialog that turns a typed weight into a barcode label for one product. Name, weight
 * code and price are read from the product row once, at opening, and copied into the handlers.
 * Each edit of the weight refreshes the barcode and total previews, while the print button reads
 * the field again and hands the values to the label printer. The two paths share only the weight
 * parser, so printing does not depend on the preview.
 */
#include "ui/pos/weight_label_dialog.hpp"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "store/catalog/catalog_support.hpp"
#include "store/catalog/weight_barcode.hpp"
#include "store/core/errors.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::pos {
namespace {

std::optional<double> weight_in(const QLineEdit* field) {
    bool ok = false;
    double value = field->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

QDialog* open_weight_label_dialog(QWidget* parent, const Json& product, devices::LabelOpener opener) {
    std::string name = commerce::as_text(product.value("name", Json("")));
    std::string code = commerce::as_text(product.value("weight_code", Json(nullptr)));
    double price = commerce::row_number(product, "sell_price");
    auto* dialog = new QDialog(parent);
    dialog->setObjectName("weight_label_dialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(qs("⚖️ طباعة باركود وزن - " + name));
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(new QLabel(tr_text("سعر الكيلو: ") + QString::number(price, 'f', 2), dialog));
    column->addWidget(new QLabel(tr_text("كود الوزن: ") + (code.empty() ? QString("--") : qs(code)), dialog));
    auto* weight = new QLineEdit(dialog);
    weight->setObjectName("weight_label_weight");
    weight->setPlaceholderText(tr_text("مثال: 1.5"));
    weight->setAlignment(Qt::AlignCenter);
    column->addWidget(new QLabel(tr_text("الوزن (كجم)"), dialog));
    column->addWidget(weight);
    auto* barcode_line = new QLabel(dialog);
    barcode_line->setObjectName("weight_label_barcode");
    auto* total_line = new QLabel(dialog);
    total_line->setObjectName("weight_label_total");
    column->addWidget(barcode_line);
    column->addWidget(total_line);
    // The preview and the printed label share this fallback for a product with no weight code.
    std::string plu = code.empty() ? "00000" : code;
    QObject::connect(weight, &QLineEdit::textChanged, dialog, [=] {
        auto kg = weight_in(weight);
        if (!kg) return;  // not a number: the preview stays as it was
        try {
            // A weight or code the generator refuses shows its message in place of the barcode.
            // The total is still updated: 1.5 kg at 20 gives 30.00.
            barcode_line->setText(qs("📊 الباركود: " + generate_weight_barcode(plu, *kg)));
        } catch (const UserError& error) {
            barcode_line->setText(qs(error.what()));
        }
        total_line->setText(tr_text("الإجمالي: ") + QString::number(*kg * price, 'f', 2));
    });
    auto* scale = new QPushButton(tr_text("📡 قراءة من الميزان"), dialog);
    // The till has no scale driver yet: say so rather than invent a weight.
    QObject::connect(scale, &QPushButton::clicked, dialog,
                     [dialog] { show_snack(dialog, tr_text("⚠️ الميزان غير متوفر"), SnackKind::Warning); });
    auto* print = new QPushButton(tr_text("🖨️ طباعة"), dialog);
    print->setObjectName("weight_label_print");
    auto* cancel = new QPushButton(tr_text("إلغاء"), dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(print, &QPushButton::clicked, dialog, [=] {
        auto kg = weight_in(weight);
        if (!kg || *kg <= 0) {
            show_snack(dialog, tr_text("⚠️ أدخل الوزن أولاً"), SnackKind::Warning);
            return;
        }
        try {
            std::string barcode = devices::print_weight_label(plu, *kg, name, price, opener);
            // The parent is fetched before accept(), because the dialog closes there and is then
            // deleted; the success message needs a widget that stays.
            QWidget* host = dialog->parentWidget();
            dialog->accept();
            if (host) show_snack(host, qs("✅ تم إنشاء باركود: " + barcode), SnackKind::Success);
        } catch (const std::exception& error) {
            // On failure the dialog stays open with its weight, so the user can try again.
            show_snack(dialog, qs(std::string("خطأ: ") + error.what()), SnackKind::Failure);
        }
    });
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(scale);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(print);
    column->addLayout(buttons);
    dialog->open();
    weight->setFocus();
    return dialog;
}

}  // namespace orvessa::ui::pos
