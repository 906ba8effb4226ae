/*
 * Builds the till's question dialogs from plain Qt widgets and passes the answer back through a
 * callback. The opening functions return as soon as the dialog is shown, so the answer arrives
 * later from the event loop, and the handlers capture what they need by value. A confirm handler
 * checks the input, closes the dialog and only then runs the callback, which may open the next
 * dialog. Typed numbers are read through one shared parser.
 */
#include "ui/pos/add_dialogs.hpp"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "store/catalog/catalog_support.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::pos {
namespace {

// The dialog is owned by its parent and also deletes itself once closed, so callers keep no
// pointer to it beyond their own handlers. The object name must differ from dialog to dialog if
// code is to find them by name.
QDialog* make_dialog(QWidget* parent, const char* name, const QString& title) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

// Empty text, words and trailing units such as "2 kg" give nullopt. Zero and negative numbers are
// returned, so range checks belong to the caller.
std::optional<double> number_in(const QLineEdit* field) {
    bool ok = false;
    double value = field->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The row comes back without a parent. The caller has to put it into the dialog's layout, which
// then takes ownership of it.
QHBoxLayout* buttons_row(QDialog* dialog, QPushButton* action) {
    auto* row = new QHBoxLayout();
    auto* cancel = new QPushButton(key_text("cancel"), dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(cancel);
    row->addStretch();
    row->addWidget(action);
    action->setDefault(true);
    return row;
}

}  // namespace

void open_weight_dialog(QWidget* parent, const QString& name, std::function<void(double)> add) {
    QDialog* dialog = make_dialog(parent, "pos_weight_dialog", key_text("enter_weight_for") + " " + name);
    auto* column = new QVBoxLayout(dialog);
    auto* row = new QHBoxLayout();
    auto* field = new QLineEdit(dialog);
    field->setObjectName("pos_weight_field");
    field->setPlaceholderText(key_text("weight_kg"));
    row->addWidget(field, 1);
    row->addWidget(new QLabel(key_text("kg_short"), dialog));
    column->addLayout(row);
    // Starts empty and gets its text from the scale button's handler.
    auto* message = new QLabel(dialog);
    set_variant(message, "error");
    column->addWidget(message);
    auto* scale = new QPushButton(key_text("read_from_scale"), dialog);
    // No scale driver is wired to the till yet: the button says so instead of inventing a weight.
    QObject::connect(scale, &QPushButton::clicked, dialog, [message] { message->setText(key_text("scale_error")); });
    column->addWidget(scale);
    auto* action = new QPushButton(key_text("add"), dialog);
    action->setObjectName("pos_weight_add");
    // `add` is copied into the handler because this function has long returned when the click
    // comes. With the dialog as context object, the connection ends when the dialog is destroyed.
    QObject::connect(action, &QPushButton::clicked, dialog, [dialog, field, add] {
        auto weight = number_in(field);
        if (!weight) return;  // not a number: the dialog stays open
        // Closing comes first because `add` may open another dialog on the same parent. Deletion
        // after accept() is deferred to the event loop, so the handler and its captures are still
        // alive for the call below.
        dialog->accept();
        add(*weight);
    });
    // Enter goes through click(), so it runs the same checks as the button.
    QObject::connect(field, &QLineEdit::returnPressed, action, &QPushButton::click);
    column->addLayout(buttons_row(dialog, action));
    dialog->open();
    field->setFocus();
}

void open_price_dialog(QWidget* parent, const QString& name, const QString& symbol, std::function<void(double)> add) {
    QDialog* dialog = make_dialog(parent, "pos_price_dialog", key_text("set_price_for") + " " + name);
    auto* column = new QVBoxLayout(dialog);
    auto* row = new QHBoxLayout();
    auto* field = new QLineEdit(dialog);
    field->setObjectName("pos_price_field");
    field->setPlaceholderText(key_text("asking_price"));
    row->addWidget(field, 1);
    row->addWidget(new QLabel(symbol, dialog));
    column->addLayout(row);
    auto* message = new QLabel(dialog);
    message->setObjectName("pos_price_error");
    column->addWidget(message);
    auto* action = new QPushButton(key_text("add_to_cart"), dialog);
    action->setObjectName("pos_price_add");
    QObject::connect(action, &QPushButton::clicked, dialog, [dialog, field, message, add] {
        auto price = number_in(field);
        // The empty case is tested before the value is read. "abc", "0" and "-3" end in the same
        // message with the dialog still open, while "0.01" passes.
        if (!price || *price <= 0) {
            message->setText(key_text("invalid_price_positive"));
            return;
        }
        dialog->accept();
        add(*price);
    });
    QObject::connect(field, &QLineEdit::returnPressed, action, &QPushButton::click);
    column->addLayout(buttons_row(dialog, action));
    dialog->open();
    field->setFocus();
}

void open_choice_dialog(QWidget* parent, const char* object_name, const QString& title, const std::vector<Choice>& choices,
                        std::function<void(const Json&)> chosen) {
    QDialog* dialog = make_dialog(parent, object_name, title);
    dialog->resize(300, 400);
    auto* column = new QVBoxLayout(dialog);
    auto* list = new QListWidget(dialog);
    list->setObjectName("pos_choice_list");
    // Row n of the list belongs to values[n], so both must be filled together and the list must
    // not be sorted. The shared pointer lets both signal connections use one vector after this
    // function has returned.
    auto values = std::make_shared<std::vector<Json>>();
    for (const Choice& choice : choices) {
        // The subtitle becomes a second text line, left out when empty so that the row has no
        // blank line. Constructing the item with `list` appends it and gives the list ownership.
        new QListWidgetItem(choice.subtitle.isEmpty() ? choice.title : choice.title + "\n" + choice.subtitle, list);
        values->push_back(choice.value);
    }
    // A click and the keyboard's activation both choose; some styles send both for one click.
    auto taken = std::make_shared<bool>(false);
    auto choose = [dialog, list, values, chosen, taken](QListWidgetItem* item) {
        // The flag is shared by both copies of this handler. Without it a click that sends both
        // signals would run `chosen` twice and could add the product twice.
        if (*taken) return;
        *taken = true;
        Json value = (*values)[static_cast<size_t>(list->row(item))];
        dialog->accept();
        chosen(value);
    };
    QObject::connect(list, &QListWidget::itemActivated, dialog, choose);
    QObject::connect(list, &QListWidget::itemClicked, dialog, choose);
    column->addWidget(list, 1);
    auto* cancel = new QPushButton(key_text("cancel"), dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    column->addWidget(cancel);
    dialog->open();
    list->setFocus();
}

void open_alternatives_dialog(QWidget* parent, const std::vector<Choice>& alternatives,
                              std::function<void(const Json&)> chosen, std::function<void()> keep_same) {
    QDialog* dialog = make_dialog(parent, "pos_alternatives_dialog",
                                  pair_text("الصنف غير متوفر - اختر بديل", "Product unavailable - choose alternative"));
    dialog->resize(420, 360);
    auto* column = new QVBoxLayout(dialog);
    auto* list = new QListWidget(dialog);
    list->setObjectName("pos_choice_list");
    auto values = std::make_shared<std::vector<Json>>();
    // Shows at most the first eight alternatives, in the order given. With ten passed in, the last
    // two get neither a row nor a value, so rows and values stay aligned.
    for (size_t i = 0; i < alternatives.size() && i < 8; ++i) {
        new QListWidgetItem(alternatives[i].title + "\n" + alternatives[i].subtitle, list);
        values->push_back(alternatives[i].value);
    }
    QObject::connect(list, &QListWidget::itemClicked, dialog, [dialog, list, values, chosen](QListWidgetItem* item) {
        Json value = (*values)[static_cast<size_t>(list->row(item))];
        dialog->accept();
        chosen(value);
    });
    column->addWidget(list, 1);
    auto* same = new QPushButton(pair_text("متابعة بنفس الصنف", "Continue same product"), dialog);
    same->setObjectName("pos_keep_same");
    QObject::connect(same, &QPushButton::clicked, dialog, [dialog, keep_same] {
        dialog->accept();
        keep_same();
    });
    // `same` takes the action's place in the row and becomes the default button, beside Cancel,
    // which runs neither callback.
    column->addLayout(buttons_row(dialog, same));
    dialog->open();
}

void open_dimensions_dialog(QWidget* parent, const Json& product, double multiplier,
                            std::function<void(double, const QString&)> add) {
    std::string mode = commerce::as_text(product.value("dimension_mode", Json("none")));
    QDialog* dialog = make_dialog(parent, "pos_dimensions_dialog", pair_text("أدخل أبعاد الصنف", "Enter product dimensions"));
    dialog->setFixedWidth(360);
    auto* form = new QFormLayout(dialog);
    // Captures by reference, so it may only be called while this function runs. A field that is
    // not shown is still created with its stored value, because the handlers below read all three
    // edits.
    auto field = [&](const char* column, const QString& label, bool shown) {
        // Up to ten significant digits and no trailing zeros: a stored 2.50 appears as "2.5".
        auto* edit = new QLineEdit(QString::number(commerce::row_number(product, column), 'g', 10), dialog);
        if (shown) form->addRow(label, edit);
        else edit->hide();
        return edit;
    };
    QLineEdit* length = field("dimension_length", pair_text("الطول", "Length"), true);
    // Mode "length" shows one field, "area" adds the width and "volume" adds the height as well.
    QLineEdit* width = field("dimension_width", pair_text("العرض", "Width"), mode == "area" || mode == "volume");
    QLineEdit* height = field("dimension_height", pair_text("الارتفاع", "Height"), mode == "volume");
    auto* computed = new QLabel(dialog);
    form->addRow(computed);
    // Multiplies only the dimensions the mode uses, then the multiplier. Length 2, width 1.5 and
    // multiplier 3 give 9 in mode "area"; in "volume" with height 0.5 they give 4.5.
    auto quantity = [=] {
        // Unreadable or negative input counts as 0, which makes the whole product 0 for a positive
        // multiplier, and the add handler then refuses it.
        auto value = [](QLineEdit* edit) { return std::max(0.0, number_in(edit).value_or(0)); };
        double q = value(length);
        if (mode == "area" || mode == "volume") q *= value(width);
        if (mode == "volume") q *= value(height);
        return q * multiplier;
    };
    auto refresh = [=] {
        // Clears the error style that a refused add may have left on this label. The text shows
        // three decimals, but `add` receives the unrounded quantity.
        set_variant(computed, "");
        computed->setText(pair_text("الكمية المحتسبة: ", "Calculated quantity: ") + QString::number(quantity(), 'f', 3));
    };
    for (QLineEdit* edit : {length, width, height}) QObject::connect(edit, &QLineEdit::textChanged, dialog, refresh);
    // The prefilled values were set before the signals were connected, so the first result has to
    // be computed by hand.
    refresh();
    auto* action = new QPushButton(key_text("add_to_cart"), dialog);
    QObject::connect(action, &QPushButton::clicked, dialog, [=] {
        double q = quantity();
        if (q <= 0) {
            set_variant(computed, "error");
            computed->setText(pair_text("القيمة يجب أن تكون أكبر من صفر", "Value must be greater than zero"));
            return;
        }
        // Built from the texts as typed, including a hidden field's stored value: mode "area" with
        // 2, 1.5 and a stored height of 0 gives " [area:2|1.5|0]".
        QString suffix = " [" + QString::fromStdString(mode) + ":" + length->text() + "|" + width->text() + "|" + height->text() + "]";
        dialog->accept();
        add(q, suffix);
    });
    auto* row = buttons_row(dialog, action);
    form->addRow(row);
    dialog->open();
}

}  // namespace orvessa::ui::pos
