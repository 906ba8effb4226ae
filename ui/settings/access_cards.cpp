// Users, remote access codes, branches and workstations: lists read from the store with their dialogs.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "ui/settings/settings_cards.hpp"
#include "ui/settings/settings_dialog.hpp"
#include "ui/settings/settings_view.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// A card with a button in its title row and a list of rows refilled by `fill` from `calls`' results.
struct ListCard {
    QFrame* card = nullptr;
    QVBoxLayout* rows = nullptr;
    // Stays null when list_card gets no action name, so a caller that passes none must not connect
    // to it.
    QPushButton* action = nullptr;
    // Holds copies of the calls and of `fill`, so it can be copied into click handlers and run
    // after this struct, a local of the build functions, is gone.
    std::function<void()> reload;
};

// Builds the frame that the four cards below share and leaves only the rows to the caller. `calls`
// go to the store together and `fill` gets their results in the same order, so results[0] answers
// the first call. `fill` must be repeatable: it runs once per reload, on an emptied layout, and
// may capture only what outlives the builder.
ListCard list_card(SettingsView& view, const char* name, const char* arabic, const char* english, const char* action_name,
                   const char* action_arabic, const char* action_english, std::vector<StoreCall> calls,
                   std::function<void(QVBoxLayout*, const Json&)> fill) {
    ListCard out;
    QVBoxLayout* content = nullptr;
    out.card = view.make_card(name, arabic, english, &content);
    if (action_name) {
        out.action = new QPushButton(out.card);
        out.action->setObjectName(action_name);
        set_variant(out.action, "primary");
        bind_pair(view.bindings(), out.action, "text", action_arabic, action_english);
        content->addWidget(out.action, 0, Qt::AlignLeading);
    }
    // The rows get a widget of their own, so clearing them leaves the title and the action button
    // alone, and its lifetime tells a late reply whether there is still a list to fill.
    auto* holder = new QWidget(out.card);
    out.rows = new QVBoxLayout(holder);
    out.rows->setContentsMargins(0, 0, 0, 0);
    content->addWidget(holder);
    QPointer<QWidget> guard = holder;
    QVBoxLayout* rows = out.rows;
    // `view` is held by reference and must outlive each copy of this function. The layout is a
    // plain pointer, usable as long as its holder exists.
    out.reload = [&view, calls, fill, guard, rows] {
        view.run_calls(calls, [guard, rows, fill](const Json& results) {
            // The reply may arrive after the card was destroyed. The layout went with the holder,
            // so this test has to come before any use of `rows`.
            if (!guard) return;
            // takeAt hands over the layout item but not the widget it shows, so both are released
            // here. The widget goes through deleteLater because a reload can start from a button
            // inside one of these rows, and that button may still be in the middle of its clicked
            // signal.
            while (QLayoutItem* item = rows->takeAt(0)) {
                if (QWidget* widget = item->widget()) widget->deleteLater();
                delete item;
            }
            fill(rows, results);
        });
    };
    // The rows carry texts of the language they were made in: a switch makes them again.
    view.bindings().bind_custom(holder, out.reload);
    return out;
}

// Adds an empty framed row at the end of the list and returns its inner layout for the caller to
// fill. The frame is reachable as the layout's parentWidget(), which the workstation rows use to
// tag it. It becomes a child of the holder when added, so the clearing loop in list_card removes
// it with its contents.
QHBoxLayout* new_row(QVBoxLayout* rows, const char* name) {
    auto* row = new QFrame();
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    rows->addWidget(row);
    return line;
}

// The text is picked when called and not bound to the language, so labels made from it change only
// when their row is made again. A role outside the first three, an empty one included, reads as
// cashier.
QString user_role_name(const std::string& role) {
    if (role == "admin") return pair_text("مدير النظام", "Administrator");
    if (role == "manager") return pair_text("مدير", "Manager");
    if (role == "accountant") return pair_text("محاسب", "Accountant");
    return pair_text("كاشير", "Cashier");
}

// Only the Arabic word for an admin differs from the user list; the other roles fall through to
// the same names.
QString code_role_name(const std::string& role) {
    if (role == "admin") return pair_text("مسؤول", "Administrator");
    return user_role_name(role);
}

// The four roles, named as users or as access codes name them.
QComboBox* role_list(const std::string& current, bool for_codes) {
    auto* box = new QComboBox();
    box->setObjectName("role");
    // The shown name depends on language and purpose, while the item data keeps the raw role
    // string. Callers send currentData() to the store, never the text.
    for (const char* role : {"admin", "manager", "accountant", "cashier"})
        box->addItem(for_codes ? code_role_name(role) : user_role_name(role), qs(role));
    // The data decides the choice: "accountant" gives index 2, "cashier" index 3. A role not in
    // the list gives -1, which leaves the box with nothing chosen.
    box->setCurrentIndex(box->findData(qs(current)));
    return box;
}

// Reads a field as text whatever its JSON type. A missing key and a null both give an empty
// string, the number 7 gives "7". Strings are taken with get because dump would wrap them in
// quotes.
std::string text_of(const Json& row, const char* key) {
    auto found = row.find(key);
    if (found == row.end() || found->is_null()) return "";
    return found->is_string() ? found->get<std::string>() : found->dump();
}

// Asks for the new password and sends it with the user's id. Leaving the dialog unconfirmed sends
// nothing. The reply handler captures only the view, since the dialog and its field are locals
// that may be gone by then. The list is not reloaded, as a row shows nothing that depends on the
// password.
void change_password(SettingsView& view, int64_t user_id, const std::string& full_name) {
    SettingsDialog dialog(&view, "password_dialog", tr_text("تغيير كلمة المرور - ") + qs(full_name));
    auto* password = dialog.add(tr_text("كلمة المرور الجديدة"), new QLineEdit());
    password->setObjectName("new_password");
    password->setEchoMode(QLineEdit::Password);
    if (!dialog.confirmed(key_text("save"))) return;
    // The password goes exactly as typed; trimming it would change a password that begins or ends
    // with a space.
    view.run_calls({{"change_password", Json::array({user_id, utf8(password->text())}), {}}},
                   [&view](const Json&) { show_snack(&view, tr_text("✅ تم تغيير كلمة المرور"), SnackKind::Success); });
}

}  // namespace

// Lists the users and lets new ones be added. Adding takes two trips to the store: one for the
// branches that the dialog offers, one to save. The rows are read again only after the second
// succeeds.
QWidget* build_users_card(SettingsView& view) {
    auto fill = [&view](QVBoxLayout* rows, const Json& results) {
        for (const Json& user : results[0]) {
            QHBoxLayout* line = new_row(rows, "user_row");
            std::string full_name = text_of(user, "full_name");
            // The badge shows the first character of the full name, "S" for "Sara", and a question
            // mark when the name is empty or missing.
            auto* initial = new QLabel(full_name.empty() ? QString("?") : qs(full_name).left(1));
            set_variant(initial, "badge_info");
            line->addWidget(initial);
            line->addWidget(new QLabel(qs(full_name) + "  @" + qs(text_of(user, "username")) + " • " +
                                       user_role_name(text_of(user, "role"))), 1);
            auto* password = new QPushButton(pair_text("تغيير كلمة المرور", "Change password"));
            password->setObjectName("change_password");
            set_variant(password, "plain");
            int64_t id = user.value("id", int64_t{0});
            // Id and name are captured by value because `user` points into results that end with
            // the reply. The connection itself goes away with the button at the next reload.
            QObject::connect(password, &QPushButton::clicked, &view, [&view, id, full_name] { change_password(view, id, full_name); });
            line->addWidget(password);
        }
    };
    ListCard list = list_card(view, "users_card", "المستخدمون", "Users", "add_user", "إضافة مستخدم", "Add user",
                              {{"get_all_users", Json::array(), {}}, {"get_all_branches", Json::array(), {}}}, fill);
    // The title label is found by its object name, so make_card has to keep calling it
    // "card_title". The button already has its pair of texts from list_card; here both are also
    // bound by key.
    view.bindings().bind_key(list.card->findChild<QLabel*>("card_title"), "text", "users");
    view.bindings().bind_key(list.action, "text", "add_user");
    // `reload` is copied into the handler because `list` is a local of this function.
    QObject::connect(list.action, &QPushButton::clicked, &view, [&view, reload = list.reload] {
        // Branches are asked for at each click instead of being kept from the card's own load, so
        // one added in the meantime can be chosen.
        view.run_calls({{"get_all_branches", Json::array(), {}}}, [&view, reload](const Json& results) {
            SettingsDialog dialog(&view, "add_user_dialog", pair_text("إضافة مستخدم", "Add user"));
            auto* username = dialog.add(pair_text("اسم المستخدم", "User name"), new QLineEdit());
            username->setObjectName("username");
            auto* full_name = dialog.add(pair_text("الاسم الكامل", "Full name"), new QLineEdit());
            full_name->setObjectName("full_name");
            auto* password = dialog.add(pair_text("كلمة المرور", "Password"), new QLineEdit());
            password->setObjectName("password");
            password->setEchoMode(QLineEdit::Password);
            QComboBox* role = dialog.add(pair_text("الدور", "Role"), role_list("cashier", false));
            auto* branch = dialog.add(pair_text("الفرع", "Branch"), new QComboBox());
            branch->setObjectName("branch");
            // The id is stored as qlonglong, and the lookup below searches with the same type so
            // that the two compare equal.
            for (const Json& row : results[0]) branch->addItem(qs(text_of(row, "name")), QVariant::fromValue<qlonglong>(row.value("id", 1)));
            // Branch 1 is preselected when it exists. Otherwise findData gives -1 and max turns
            // that into 0, the first entry: with branches 3 and 5 the choice starts on 3.
            branch->setCurrentIndex(std::max(0, branch->findData(QVariant::fromValue<qlonglong>(1))));
            if (!dialog.confirmed(key_text("save"))) return;
            // The arguments are positional: user name, password, full name, role, branch id. Both
            // names are trimmed, the password is not.
            Json args = Json::array({utf8(username->text().trimmed()), utf8(password->text()), utf8(full_name->text().trimmed()),
                                     utf8(role->currentData().toString()), branch->currentData().toLongLong()});
            view.run_calls({{"add_user", args, {}}},
                           [&view, reload](const Json& results) {
                               const Json& answer = results[0];
                               // A refusal can also arrive as an ordinary result, an object with
                               // "success" set to false. An object without that key, or an answer
                               // that is no object, counts as saved. is_object has to be tested
                               // first, because value() throws on other JSON types.
                               if (answer.is_object() && answer.value("success", true) == false) {
                                   show_snack(&view, tr_text("خطأ: ") + tr_text(answer.value("message", "")), SnackKind::Failure);
                                   // Leaves before the reload, since a refused user changes
                                   // nothing in the list.
                                   return;
                               }
                               show_snack(&view, tr_text("✅ تم الحفظ بنجاح"), SnackKind::Success);
                               reload();
                           },
                           [&view](const QString& message) { show_snack(&view, tr_text("خطأ: ") + message, SnackKind::Failure); });
        });
    });
    return list.card;
}

// Lists the access codes, each with a switch for its active state, and generates new ones. A new
// code is put on the clipboard and the list is then read again, so that it appears there too.
QWidget* build_access_codes_card(SettingsView& view) {
    auto fill = [&view](QVBoxLayout* rows, const Json& results) {
        // An empty list shows one plain label in place of rows. It sits in the same layout, so the
        // next reload clears it like a row.
        if (results[0].empty()) {
            rows->addWidget(new QLabel(pair_text("لا توجد أكواد دخول حالياً", "No access codes yet")));
            return;
        }
        for (const Json& code : results[0]) {
            QHBoxLayout* line = new_row(rows, "access_code_row");
            std::string label = text_of(code, "label");
            auto* shown = new QLabel(qs(text_of(code, "code")));
            // Lets the code be marked with the mouse and copied later, as these rows have no copy
            // button.
            shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
            line->addWidget(shown);
            line->addWidget(new QLabel(code_role_name(text_of(code, "role")) + " • " +
                                       (label.empty() ? pair_text("بدون وصف", "No label") : qs(label))), 1);
            auto* active = new QCheckBox(pair_text("نشط", "Active"));
            active->setObjectName("code_active");
            // A code without the "is_active" field is shown as active; with the field, only 1
            // ticks the box.
            active->setChecked(code.value("is_active", 1) == 1);
            int64_t id = code.value("id", int64_t{0});
            // `clicked` reports only the user's own action, whereas `toggled` would also follow
            // setChecked from code. The box already shows its new state, so success needs only a
            // message and no reload.
            QObject::connect(active, &QCheckBox::clicked, &view, [&view, id](bool on) {
                view.run_calls({{"set_access_code_active", Json::array({id, on}), {}}},
                               [&view](const Json&) { show_snack(&view, tr_text("✅ تم تحديث حالة الكود"), SnackKind::Success); });
            });
            line->addWidget(active);
        }
    };
    ListCard list = list_card(view, "access_codes_card", "أكواد دخول الأجهزة البعيدة", "Remote access codes", "generate_code",
                              "توليد كود", "Generate code", {{"get_access_codes", Json::array(), {}}}, fill);
    QObject::connect(list.action, &QPushButton::clicked, &view, [&view, reload = list.reload] {
        SettingsDialog dialog(&view, "generate_code_dialog", pair_text("توليد كود دخول جهاز بعيد", "Generate a remote access code"));
        // Starts on accountant, and names the roles in the wording used for codes.
        QComboBox* role = dialog.add(pair_text("الصلاحية", "Role"), role_list("accountant", true));
        auto* label = dialog.add(pair_text("وصف (اختياري)", "Label (optional)"), new QLineEdit());
        label->setObjectName("code_label");
        auto* note = dialog.add(QString(), new QLabel(pair_text("الكود يعمل على أكثر من جهاز لنفس قاعدة البيانات، حسب الدور المحدد.",
                                                                 "The code works on several workstations of this store, with the chosen role.")));
        note->setWordWrap(true);
        if (!dialog.confirmed(pair_text("توليد", "Generate"))) return;
        view.run_calls({{"generate_access_code", Json::array({utf8(role->currentData().toString()), utf8(label->text().trimmed())}), {}}},
                       [&view, reload](const Json& results) {
                           std::string code = results[0].is_string() ? results[0].get<std::string>() : std::string();
                           // The clipboard is filled first, because the message that follows says
                           // the code has been copied.
                           QApplication::clipboard()->setText(qs(code));
                           show_snack(&view, tr_text("✅ تم توليد الكود ونسخه: ") + qs(code), SnackKind::Success);
                           reload();
                       },
                       [&view](const QString& message) { show_snack(&view, tr_text("❌ فشل توليد الكود: ") + message, SnackKind::Failure); });
    });
    return list.card;
}

// Lists the branches with their code and language, and adds new ones. A changed language is saved
// at once from its row, while a new branch goes through a dialog and a reload.
QWidget* build_branches_card(SettingsView& view) {
    // Asked once, when the card is built, and captured by value, so later reloads keep using this
    // answer. In the rows it governs only the language box; copying the code stays possible
    // without it.
    const bool may_change = view.may("settings_access");
    auto fill = [&view, may_change](QVBoxLayout* rows, const Json& results) {
        for (const Json& branch : results[0]) {
            QHBoxLayout* line = new_row(rows, "branch_row");
            std::string code = text_of(branch, "code");
            line->addWidget(new QLabel(qs(text_of(branch, "name"))), 1);
            line->addWidget(new QLabel("Code: " + qs(code)));
            auto* copy = new QPushButton(pair_text("نسخ", "Copy"));
            copy->setObjectName("copy_branch_code");
            set_variant(copy, "plain");
            QObject::connect(copy, &QPushButton::clicked, &view, [&view, code] {
                QApplication::clipboard()->setText(qs(code));
                show_snack(&view, tr_text("✅ تم نسخ كود الفرع"), SnackKind::Success);
            });
            line->addWidget(copy);
            auto* language = new QComboBox();
            language->setObjectName("branch_language");
            language->addItem("العربية", "ar");
            language->addItem("English", "en");
            // Only "en" selects English. A missing, null or different language shows as Arabic.
            language->setCurrentIndex(text_of(branch, "language") == "en" ? 1 : 0);
            language->setEnabled(may_change);
            int64_t id = branch.value("id", int64_t{0});
            // `activated` fires only when the user picks an entry, so the setCurrentIndex above
            // never sends a change. The captured box is the sender itself and therefore exists
            // while the handler reads it.
            QObject::connect(language, &QComboBox::activated, &view, [&view, id, language] {
                view.run_calls({{"set_branch_language", Json::array({id, utf8(language->currentData().toString())}), {}}},
                               [&view](const Json&) { show_snack(&view, tr_text("✅ تم تحديث لغة الفرع"), SnackKind::Success); });
            });
            line->addWidget(language);
        }
    };
    ListCard list = list_card(view, "branches_card", "الفروع", "Branches", "add_branch", "إضافة فرع", "Add branch",
                              {{"get_all_branches", Json::array(), {}}}, fill);
    view.bindings().bind_key(list.card->findChild<QLabel*>("card_title"), "text", "branches");
    view.bindings().bind_key(list.action, "text", "add_branch");
    QObject::connect(list.action, &QPushButton::clicked, &view, [&view, reload = list.reload] {
        SettingsDialog dialog(&view, "add_branch_dialog", pair_text("إضافة فرع", "Add branch"));
        auto* name = dialog.add(pair_text("اسم الفرع", "Branch name"), new QLineEdit());
        name->setObjectName("branch_name");
        auto* address = dialog.add(key_text("address"), new QLineEdit());
        auto* phone = dialog.add(key_text("phone"), new QLineEdit());
        auto* language = dialog.add(pair_text("لغة الفرع", "Branch language"), new QComboBox());
        // Arabic is added first, so it is the choice for a new branch unless the user picks
        // another.
        language->addItem("العربية", "ar");
        language->addItem("English", "en");
        if (!dialog.confirmed(key_text("save"))) return;
        // Positional again: name, address, phone, language. All three typed fields are trimmed.
        view.run_calls({{"add_branch", Json::array({utf8(name->text().trimmed()), utf8(address->text().trimmed()),
                                                    utf8(phone->text().trimmed()), utf8(language->currentData().toString())}), {}}},
                       [&view, reload](const Json&) {
                           show_snack(&view, tr_text("✅ تم إضافة الفرع"), SnackKind::Success);
                           reload();
                       },
                       [&view](const QString& message) { show_snack(&view, tr_text("خطأ: ") + message, SnackKind::Failure); });
    });
    return list.card;
}

// Lists the registered workstations with their approval state; each row can edit its permissions
// or delete the workstation. Both actions end by reading the list again, so the rows need the very
// reload that creates them. That loop is why this card has a shared holder, which the other cards
// do without.
QWidget* build_workstations_card(SettingsView& view) {
    // `key` does three jobs: the field read from the workstation's record, the object name of its
    // check box, and the name sent back to the store. Changing one breaks all three.
    struct Flag {
        const char* key;
        const char* arabic;
        const char* english;
    };
    // Being static, the table can be used in the handlers below without a capture and still exists
    // when they run, long after this function has returned.
    static const Flag flags[] = {{"is_authorized", "جهاز مصرح به للوصول للبيانات", "Authorised to reach the data"},
                                 {"can_pos", "الوصول لنقطة البيع", "Point of sale"},
                                 {"can_inventory", "إدارة المخزون والمنتجات", "Inventory and products"},
                                 {"can_reports", "مشاهدة التقارير", "Reports"},
                                 {"can_hr", "إدارة الموارد البشرية", "Human resources"},
                                 {"can_settings", "تغيير الإعدادات والمستخدمين", "Settings and users"}};
    // The card owns its reload; the rows' buttons reach it weakly, or the reload would own itself.
    auto reload_holder = std::make_shared<std::function<void()>>();
    // The reload contains `fill`, and `fill` contains this pointer. A shared pointer here would
    // close the circle and the holder would never be freed.
    std::weak_ptr<std::function<void()>> reload_later = reload_holder;
    auto fill = [&view, reload_later](QVBoxLayout* rows, const Json& results) {
        if (results[0].empty()) {
            rows->addWidget(new QLabel(pair_text("لا يوجد أجهزة مسجلة حالياً", "No workstations registered yet")));
            return;
        }
        for (const Json& device : results[0]) {
            QHBoxLayout* line = new_row(rows, "workstation_row");
            std::string name = text_of(device, "device_name"), id = text_of(device, "machine_id");
            // The parent is the row's frame made by new_row. Tagging it lets a row be matched to
            // its workstation without reading the labels.
            line->parentWidget()->setProperty("machine_id", qs(id));
            line->addWidget(new QLabel(qs(name)), 1);
            line->addWidget(new QLabel(qs(id)));
            // Only the value 1 counts as authorised; a missing field reads as 0 and shows the
            // workstation as awaiting approval.
            bool authorised = device.value("is_authorized", 0) == 1;
            auto* status = new QLabel(authorised ? pair_text("مصرح به", "Authorised") : pair_text("بانتظار الموافقة", "Awaiting approval"));
            set_variant(status, authorised ? "badge_success" : "badge_danger");
            line->addWidget(status);
            auto* edit = new QPushButton(pair_text("تعديل", "Edit"));
            edit->setObjectName("edit_workstation");
            set_variant(edit, "plain");
            auto* remove = new QPushButton(pair_text("حذف", "Delete"));
            remove->setObjectName("delete_workstation");
            set_variant(remove, "plain");
            line->addWidget(edit);
            line->addWidget(remove);
            // The whole record is copied, so the dialog starts from the permissions as they were
            // when the list was last filled, without asking the store again.
            QObject::connect(edit, &QPushButton::clicked, &view, [&view, device, name, id, reload_later] {
                SettingsDialog dialog(&view, "workstation_dialog", tr_text("إدارة صلاحيات: ") + qs(name));
                std::vector<std::pair<const char*, QCheckBox*>> boxes;
                for (const Flag& flag : flags) {
                    auto* box = dialog.add(QString(), new QCheckBox(pair_text(flag.arabic, flag.english)));
                    box->setObjectName(flag.key);
                    box->setChecked(device.value(flag.key, 0) == 1);
                    boxes.push_back({flag.key, box});
                }
                if (!dialog.confirmed(key_text("save"))) return;
                // Every flag is sent, ticked or not. If only the point of sale is ticked, the
                // object has "can_pos" true and the other five false.
                Json chosen = Json::object();
                for (const auto& [key, box] : boxes) chosen[key] = box->isChecked();
                view.run_calls({{"update_device_permissions", Json::array({id, chosen}), {}}}, [&view, reload_later](const Json&) {
                    show_snack(&view, tr_text("✅ تم تحديث صلاحيات الجهاز بنجاح"), SnackKind::Success);
                    // lock() gives nothing once the card is gone, and the reload is then skipped.
                    if (auto reload = reload_later.lock()) (*reload)();
                });
            });
            QObject::connect(remove, &QPushButton::clicked, &view, [&view, name, id, reload_later] {
                SettingsDialog dialog(&view, "delete_workstation_dialog", pair_text("حذف الجهاز", "Delete workstation"));
                dialog.add(QString(), new QLabel(tr_text("هل أنت متأكد من حذف الجهاز '") + qs(name) +
                                                 tr_text("'؟ سيتم منعه من الوصول فوراً.")));
                // Nothing is sent before this confirmation; closing the dialog any other way
                // leaves the workstation registered.
                if (!dialog.confirmed(pair_text("حذف", "Delete"))) return;
                view.run_calls({{"delete_device", Json::array({id}), {}}}, [&view, reload_later](const Json&) {
                    show_snack(&view, tr_text("✅ تم حذف الجهاز"), SnackKind::Success);
                    if (auto reload = reload_later.lock()) (*reload)();
                });
            });
        }
    };
    ListCard list = list_card(view, "workstations_card", "إدارة الأجهزة المتصلة", "Connected workstations", "refresh_workstations",
                              "تحديث", "Refresh", {{"get_all_devices", Json::array(), {}}}, fill);
    *reload_holder = list.reload;
    // The empty handler exists for its capture: when this function returns, it is what still keeps
    // the holder alive. The connection ends with the card, and the holder with it. The holder is
    // filled just above, before any row button can be clicked, because calling an empty
    // std::function throws.
    QObject::connect(list.card, &QObject::destroyed, [reload_holder] {});
    set_variant(list.action, "plain");
    // Refresh needs no dialog, so the button runs the reload directly.
    QObject::connect(list.action, &QPushButton::clicked, &view, list.reload);
    return list.card;
}

}  // namespace orvessa::ui
