// The permissions editor: one tab per role with the rights in their groups; keys outside the groups keep their grants.
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "ui/settings/settings_cards.hpp"
#include "ui/settings/settings_view.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// Edits the rights of the three roles in a modal dialog. The card's button fetches the labels and
// each role's grants in one batch, and the answers fill one tab per role. Saving sends one update
// for each box. The order of kRoles ties the steps together: it sets the order of the requests, of
// the grants and of the tabs. The groups decide which rights are shown and written.
struct Group {
    const char* arabic;
    const char* english;
    std::vector<const char*> keys;
};

// The list is built once, on the first call, and lives until the program ends, so the returned
// reference stays valid. A right becomes editable by adding its key to a group.
const std::vector<Group>& groups() {
    static const std::vector<Group> all = {
        {"نقطة البيع", "Point of sale", {"pos_access", "pos_discount"}},
        {"المنتجات", "Products", {"products_view", "products_add", "products_edit", "products_delete"}},
        {"المخزون", "Inventory", {"inventory_view", "inventory_adjust"}},
        {"العملاء", "Customers", {"customers_view", "customers_manage"}},
        {"الموردين", "Suppliers", {"suppliers_view", "suppliers_manage"}},
        {"الموارد البشرية", "Human resources", {"hr_view", "hr_manage"}},
        {"المحاسبة والذكاء", "Accounting and AI", {"accounting_view", "ai_reports_view", "accounting_ai_view"}},
        {"البنوك والإقفال", "Banks and closing", {"banks_manage", "bank_reconciliation_manage", "period_close_execute"}},
        {"التقارير والإعدادات", "Reports and settings",
         {"reports_view", "settings_access", "users_manage", "promotions_manage", "invoice_reset"}},
    };
    return all;
}

// The card's handler picks out results[1] to results[3] by hand, so a further role needs its
// result added there; otherwise grants[r] would read past the end.
const char* const kRoles[] = {"manager", "accountant", "cashier"};

void edit_permissions(SettingsView& view, const Json& labels, const Json& grants) {
    QDialog dialog(&view);
    dialog.setObjectName("permissions_dialog");
    dialog.setWindowTitle(key_text("permissions_management"));
    dialog.resize(650, 550);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(pair_text("ملاحظة: المسؤول (admin) له جميع الصلاحيات تلقائياً",
                                           "Note: the administrator (admin) holds every right automatically"), &dialog));
    auto* tabs = new QTabWidget(&dialog);
    layout->addWidget(tabs, 1);
    // Remembers which role and right each box stands for. The dialog owns the boxes, so the
    // pointers hold only until this function returns.
    std::vector<std::tuple<std::string, std::string, QCheckBox*>> boxes;
    for (size_t r = 0; r < std::size(kRoles); ++r) {
        auto* scroll = new QScrollArea(tabs);
        scroll->setWidgetResizable(true);
        auto* page = new QWidget(scroll);
        page->setObjectName(QString("permissions_") + kRoles[r]);
        auto* page_layout = new QVBoxLayout(page);
        for (const Group& group : groups()) {
            auto* box = new QGroupBox(pair_text(group.arabic, group.english), page);
            auto* grid = new QGridLayout(box);
            int i = 0;
            for (const char* key : group.keys) {
                // A right without a label is shown by its key.
                auto* check = new QCheckBox(tr_text(labels.value(key, std::string(key))), box);
                // The same names recur on every tab, so a lookup by name has to start from the
                // role's page.
                check->setObjectName(key);
                // A right missing from the role's grants counts as not granted.
                check->setChecked(grants[r].value(key, false) == true);
                // Two columns, filled row by row: the fourth box, with i = 3, goes to row 1,
                // column 1.
                grid->addWidget(check, i / 2, i % 2);
                boxes.emplace_back(kRoles[r], key, check);
                ++i;
            }
            page_layout->addWidget(box);
        }
        // The page is handed over after its layout is in place, as QScrollArea requires for the
        // page to be visible.
        scroll->setWidget(page);
        tabs->addTab(scroll, qs(kRoles[r]));
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(key_text("cancel"), QDialogButtonBox::RejectRole);
    QPushButton* save = buttons->addButton(key_text("save"), QDialogButtonBox::AcceptRole);
    save->setObjectName("dialog_confirm");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<StoreCall> calls;
    // Every box is sent, changed or not: 25 rights for 3 roles make 75 calls in one batch.
    for (const auto& [role, key, check] : boxes)
        calls.push_back({"update_role_permission", Json::array({role, key, check->isChecked()}), {}});
    view.run_calls(std::move(calls), [&view](const Json&) {
        show_snack(&view, tr_text("✅ تم حفظ الصلاحيات بنجاح"), SnackKind::Success);
    });
}

}  // namespace

QWidget* build_permissions_card(SettingsView& view) {
    QVBoxLayout* content = nullptr;
    QFrame* card = view.make_card("permissions_card", "إدارة الصلاحيات", "Permissions", &content, "permissions_management");
    auto* description = new QLabel(card);
    description->setWordWrap(true);
    view.bindings().bind_key(description, "text", "permissions_desc");
    content->addWidget(description);
    auto* edit = new QPushButton(card);
    edit->setObjectName("edit_permissions");
    set_variant(edit, "primary");
    view.bindings().bind_key(edit, "text", "edit_permissions");
    content->addWidget(edit);
    QObject::connect(edit, &QPushButton::clicked, &view, [&view] {
        // Labels and grants are fetched anew at each click, so the dialog does not start from an
        // earlier state. The labels come first and the roles follow in the order of kRoles.
        std::vector<StoreCall> calls = {{"get_all_permissions", Json::array(), {}}};
        for (const char* role : kRoles) calls.push_back({"get_role_permissions", Json::array({role}), {}});
        view.run_calls(std::move(calls), [&view](const Json& results) {
            Json grants = Json::array({results[1], results[2], results[3]});
            edit_permissions(view, results[0], grants);
        });
    });
    return card;
}

}  // namespace orvessa::ui
