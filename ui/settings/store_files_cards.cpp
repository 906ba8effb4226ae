// The currency rates, backup, network path and LAN cards: what moves or copies the store's data.
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "net/lan_server_switch.hpp"
#include "store/core/paths.hpp"
#include "ui/lan/lan_section.hpp"
#include "ui/settings/external_import.hpp"
#include "ui/settings/settings_cards.hpp"
#include "ui/settings/settings_view.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {
namespace {

// Builds cards that act on the store as a whole: exchange rates, backups and the network set-up.
// Unlike the plain settings cards, these do not use the view's shared form; each action has its
// own control, sends its own call or writes the local configuration, and reports in a snack bar.
// Two conditions shape them: whether the store file is on this workstation, known from a local
// folder that is not empty, and whether the user may manage users. Handlers are connected with the
// view as context and run after the builder has returned, so they hold widgets by pointer and
// shared data by shared pointer.
QPushButton* add_button(SettingsView& view, QBoxLayout* row, const char* name, const char* arabic, const char* english,
                        const char* variant = "plain") {
    QPushButton* pressed = view.button(name, arabic, english, variant);
    row->addWidget(pressed);
    return pressed;
}

// The restore dialog: the newest ten backups of the folder; returns the chosen name or "" when cancelled.
std::string choose_backup(SettingsView& view, const Json& names) {
    // The dialog lives on the stack and owns its widgets. exec blocks until it is closed, so the
    // choice is copied out before everything is destroyed on return.
    QDialog dialog(&view);
    dialog.setObjectName("restore_dialog");
    dialog.setWindowTitle(pair_text("استعادة نسخة احتياطية", "Restore a backup"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* warning = new QLabel(pair_text("⚠️ تحذير: سيتم استبدال قاعدة البيانات الحالية!",
                                         "⚠️ Warning: the current database will be replaced!"), &dialog);
    layout->addWidget(warning);
    layout->addWidget(new QLabel(pair_text("اختر النسخة الاحتياطية", "Choose the backup"), &dialog));
    auto* list = new QListWidget(&dialog);
    list->setObjectName("restore_list");
    // Takes the first ten names in the order given, so the store has to list the newest first.
    // With 25 names the last 15 are not offered; with three, all are.
    for (size_t i = 0; i < names.size() && i < 10; ++i) list->addItem(qs(names[i].get<std::string>()));
    // The first row is preselected, so confirming without a click restores that backup.
    list->setCurrentRow(0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(key_text("cancel"), QDialogButtonBox::RejectRole);
    // The roles decide which signal the button box sends: this button leads to accept, the cancel
    // button to reject.
    QPushButton* restore = buttons->addButton(pair_text("استعادة", "Restore"), QDialogButtonBox::AcceptRole);
    restore->setObjectName("restore_confirm");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancelling, closing the dialog and having no selected row all give the same empty name,
    // which the caller takes as "do nothing".
    if (dialog.exec() != QDialog::Accepted || !list->currentItem()) return {};
    return utf8(list->currentItem()->text());
}

// Creates the folder first, parents included, since it may not exist before the first backup; a
// folder that is already there is not an error.
void open_folder(SettingsView& view, const std::string& folder, const QString& failure) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // If creation failed, opening is not tried and the system's message is shown. If just the
    // opening failed, there is no such message, so the path is shown instead.
    if (error || !QDesktopServices::openUrl(QUrl::fromLocalFile(qs(folder))))
        show_snack(&view, failure + qs(error ? error.message() : folder), SnackKind::Failure);
}

}  // namespace

// The currencies are read once, when the card is built; a rebuild is what brings in changed rates
// or a new base currency.
QWidget* build_currency_rates_card(SettingsView& view, const Json& currencies) {
    QVBoxLayout* content = nullptr;
    QFrame* card = view.make_card("currency_rates_card", "إدارة العملات وأسعار الصرف", "Currencies and exchange rates", &content);
    // Stays empty when no row is marked as the base. A base row without a name gives its code
    // instead.
    std::string base;
    for (const Json& row : currencies)
        if (row.value("is_base", 0) == 1) base = row.value("name", row.value("code", ""));
    auto* heading = new QLabel(card);
    bind_pair(view.bindings(), heading, "text", "أسعار الصرف مقابل العملة الأساسية (" + base + "):",
              "Exchange rates against the base currency (" + base + "):");
    content->addWidget(heading);
    auto* holder = new QWidget(card);
    auto* fields = new QFormLayout(holder);
    content->addWidget(holder);
    // The list must outlive this function because the click handler reads it later, so the handler
    // shares ownership. The line edits in it still belong to the card.
    auto rates = std::make_shared<std::vector<std::pair<std::string, QLineEdit*>>>();
    for (const Json& row : currencies) {
        // The other rates are stated against the base currency, so it gets no field of its own;
        // inactive currencies are left out as well.
        if (row.value("is_base", 0) == 1 || row.value("is_active", 1) == 0) continue;
        std::string code = row.value("code", ""), name = row.value("name", code);
        // A row without a rate shows 1. Ten significant digits print 3.65 as "3.65", without
        // trailing zeros.
        auto* rate = new QLineEdit(QString::number(row.value("exchange_rate", 1.0), 'g', 10), holder);
        // The code makes the name unique per currency, for example "rate_USD".
        rate->setObjectName(qs("rate_" + code));
        auto* label = new QLabel(holder);
        bind_pair(view.bindings(), label, "text", "سعر صرف " + name + " (" + code + ")", "Rate of " + name + " (" + code + ")");
        fields->addRow(label, rate);
        rates->push_back({code, rate});
    }
    auto* row = new QHBoxLayout();
    content->addLayout(row);
    QPushButton* update = add_button(view, row, "update_rates", "تحديث أسعار الصرف", "Update exchange rates", "primary");
    QObject::connect(update, &QPushButton::clicked, &view, [&view, rates] {
        std::vector<StoreCall> calls;
        for (const auto& [code, field] : *rates) {
            bool number = false;
            // The conversion uses the C locale whatever the system's language: "3.65" is a number,
            // "3,65" is not.
            double value = field->text().trimmed().toDouble(&number);
            // An entry that is no number, zero or negative is left out, while the other rates are
            // still sent. With "3.65", "0" and "abc" in three fields, one call is made.
            if (number && value > 0) calls.push_back({"update_exchange_rate", Json::array({code, value}), {}});
        }
        view.run_calls(std::move(calls), [&view](const Json&) {
            show_snack(&view, tr_text("✅ تم تحديث أسعار الصرف بنجاح"), SnackKind::Success);
        });
    });
    return card;
}

QWidget* build_backup_card(SettingsView& view, const Json& settings) {
    QVBoxLayout* content = nullptr;
    QFrame* card = view.make_card("backup_card", "النسخ الاحتياطي", "Backup", &content, "backup");
    // A form of its own, separate from the view's, so the policy can be stored alone and is not
    // part of the general save. The handler below keeps it alive through the shared pointer.
    auto policy_form = std::make_shared<SettingsForm>();
    auto* holder = new QWidget(card);
    auto* fields = new QFormLayout(holder);
    content->addWidget(holder);
    QComboBox* policy = policy_form->choice(fields, view.bindings(), "auto_backup_interval", "النسخ التلقائي", "Automatic backup",
                                            {{"disabled", "معطل", "Disabled"},
                                             {"daily", "يومي", "Daily"},
                                             {"weekly", "أسبوعي", "Weekly"},
                                             {"startup", "عند التشغيل", "At start-up"},
                                             {"on_close", "عند الإغلاق", "On close"}});
    // The view's later load reaches just its own form, so this one is filled here.
    policy_form->load(settings);
    // The activated signal is sent when the user picks an entry, not when load sets one, so
    // building the card does not write to the store.
    QObject::connect(policy, &QComboBox::activated, &view, [&view, policy_form] {
        view.run_calls({{"save_store_settings", Json::array({policy_form->values()}), {}}}, [&view](const Json&) {
            show_snack(&view, tr_text("✅ تم حفظ إعدادات النسخ الاحتياطي"), SnackKind::Success);
        });
    });

    const bool admin = view.may("users_manage");
    auto* folder = new QLineEdit(holder);
    folder->setObjectName("backup_path");
    // The path is not typed: it comes from the store's answer below or from the browse button,
    // which tests the folder first.
    folder->setReadOnly(true);
    auto* folder_label = new QLabel(holder);
    bind_pair(view.bindings(), folder_label, "text", "مجلد النسخ", "Backup folder");
    fields->addRow(folder_label, folder);
    // The same call that lists the backups also reports their folder; an answer without one leaves
    // the field empty.
    view.run_calls({{"list_backups", Json::array(), {}}},
                   [folder](const Json& results) { folder->setText(qs(results[0].value("folder", ""))); });

    auto* row = new QHBoxLayout();
    content->addLayout(row);
    // An empty local folder means the store file is not on this workstation, so the buttons that
    // deal with local folders are left out.
    const bool local = !view.local_folder().empty();
    // The chooser shows this workstation's folders, which would mean nothing to a store kept
    // elsewhere.
    if (admin && local) {
        QPushButton* browse = add_button(view, row, "browse_backup_folder", "استعراض", "Browse");
        view.bindings().bind_key(browse, "text", "browse");
        QObject::connect(browse, &QPushButton::clicked, &view, [&view, folder] {
            QString chosen = QFileDialog::getExistingDirectory(&view, pair_text("اختر مجلد النسخ الاحتياطي", "Choose the backup folder"));
            // An empty path means the chooser was cancelled; the current folder stays.
            if (chosen.isEmpty()) return;
            std::filesystem::path probe = utf8(chosen);
            try {  // the folder must take a file before it becomes the backup folder
                // The temporary stream is closed at the end of this statement, so the file is
                // complete before it is looked for and removed. A stream that cannot open does not
                // throw by default, which is why the next line checks that the file exists.
                std::ofstream(probe / ".write_test") << "test";
                if (!std::filesystem::exists(probe / ".write_test")) throw std::runtime_error("لا يمكن الكتابة");
                std::filesystem::remove(probe / ".write_test");
            } catch (const std::exception& error) {
                // Reached both by the exception thrown above and by those of the filesystem calls;
                // in each case the stored folder is left unchanged.
                show_snack(&view, tr_text("❌ المسار غير صالح أو لا يملك صلاحيات كتابة: ") + qs(error.what()), SnackKind::Failure);
                return;
            }
            view.run_calls({{"set_setting", Json::array({"backup_path", utf8(chosen)}), {}}}, [&view, folder, chosen](const Json&) {
                // The field changes after the store has accepted the path, so after a failed call
                // it still shows the folder in use.
                folder->setText(chosen);
                show_snack(&view, tr_text("✅ تم تغيير مسار النسخ الاحتياطي إلى: ") + chosen, SnackKind::Success);
            });
        });
    }
    QPushButton* create = add_button(view, row, "create_backup_now", "نسخ احتياطي الآن", "Back up now", "primary");
    view.bindings().bind_key(create, "text", "create_backup_now");
    QObject::connect(create, &QPushButton::clicked, &view, [&view] {
        // The answer carries the path of the new backup, which is shown to the user. The handler
        // for failures replaces the usual report with one that names the backup.
        view.run_calls({{"create_backup", Json::array(), {}}},
                       [&view](const Json& results) {
                           show_snack(&view, tr_text("✅ تم إنشاء النسخة الاحتياطية بنجاح:") + "\n" + qs(results[0].value("path", "")),
                                      SnackKind::Success);
                       },
                       [&view](const QString& message) { show_snack(&view, tr_text("❌ خطأ في النسخ: ") + message, SnackKind::Failure); });
    });
    if (admin) {
        QPushButton* restore = add_button(view, row, "restore_backup", "استعادة", "Restore");
        view.bindings().bind_key(restore, "text", "restore");
        // The steps are nested because each needs the answer of the one before: read the list, let
        // the user choose, stop the LAN server, restore, go back to the login.
        QObject::connect(restore, &QPushButton::clicked, &view, [&view] {
            // Copied into the handlers below, since this local variable is gone once the click has
            // been handled.
            auto failed = [&view](const QString& message) {
                show_snack(&view, tr_text("❌ خطأ في الاستعادة: ") + message, SnackKind::Failure);
            };
            // The list is read at the click and not when the card is built, so backups made in the
            // meantime can be chosen.
            view.run_calls({{"list_backups", Json::array(), {}}}, [&view, failed](const Json& results) {
                // A reference into the results, valid while this handler runs. The dialog blocks
                // inside the handler, so the names stay available until a choice is made. The
                // answer must contain "files", because [] on a const object does not add a missing
                // key.
                const Json& names = results[0]["files"];
                if (names.empty()) {
                    show_snack(&view, tr_text("لا توجد نسخ احتياطية"), SnackKind::Warning);
                    return;
                }
                std::string name = choose_backup(view, names);
                if (name.empty()) return;
                // The LAN server holds connections and answers other workstations: it stops before the store changes.
                net::lan_server_switch().turn_off();
                view.run_calls({{"restore_backup", Json::array({name}), {}}},
                               [&view](const Json&) {
                                   show_snack(&view, tr_text("✅ تم استعادة النسخة الاحتياطية بنجاح! يُنصح بإعادة تشغيل البرنامج."),
                                              SnackKind::Success);
                                   // The session was opened on the replaced store, whose users may
                                   // differ, so it ends once the restore has succeeded.
                                   view.return_to_login();
                               },
                               failed);
            }, [&view](const QString& message) { show_snack(&view, tr_text("❌ خطأ في قراءة النسخ: ") + message, SnackKind::Failure); });
        });
    }
    add_external_import_button(view, row);
    if (local) {
        QPushButton* open = add_button(view, row, "open_backup_folder", "فتح مجلد النسخ", "Open backup folder");
        view.bindings().bind_key(open, "text", "open_backup_folder");
        // The path is read at the click, so a folder chosen with the browse button since the build
        // is the one opened.
        QObject::connect(open, &QPushButton::clicked, &view, [&view, folder] {
            open_folder(view, utf8(folder->text()), tr_text("❌ خطأ في فتح المجلد: "));
        });
    }
    return card;
}

// Edits two entries of the local configuration file, each with its own button: the path of the
// database file and the address of the admin workstation. Both are kept on this workstation, not
// in the store.
QWidget* build_network_card(SettingsView& view) {
    QVBoxLayout* content = nullptr;
    QFrame* card = view.make_card("network_card", "إعدادات الشبكة والربط", "Network settings", &content);
    // When this is empty there is no configuration file to read or write: the fields stay blank
    // and both save buttons are disabled.
    const std::string folder = view.local_folder();
    auto* note = new QLabel(card);
    note->setWordWrap(true);
    bind_pair(view.bindings(), note, "text", "ملاحظة: للعمل كجهاز 'عميل'، استخدم وضع الكاشير (LAN) للاتصال بجهاز الأدمن.",
              "Note: to work as a client workstation, connect to the admin workstation in LAN mode.");
    content->addWidget(note);
    auto* holder = new QWidget(card);
    auto* fields = new QFormLayout(holder);
    content->addWidget(holder);
    auto* path = new QLineEdit(holder);
    path->setObjectName("custom_db_path");
    bind_pair(view.bindings(), path, "placeholderText", "مثال: /srv/pos/orvesa_pos.db", "Example: /srv/pos/orvesa_pos.db");
    auto* label = new QLabel(holder);
    bind_pair(view.bindings(), label, "text", "مسار قاعدة البيانات المخصص", "Custom database path");
    fields->addRow(label, path);
    if (!folder.empty()) {
        Json config = read_local_config(folder);
        // Saving an empty path writes null, which is not a string, so the field is then left
        // blank.
        if (config.contains("custom_db_path") && config["custom_db_path"].is_string())
            path->setText(qs(config["custom_db_path"].get<std::string>()));
    }
    auto* row = new QHBoxLayout();
    content->addLayout(row);
    QPushButton* save = add_button(view, row, "save_network", "حفظ الإعدادات", "Save settings", "primary");
    save->setEnabled(!folder.empty());
    QObject::connect(save, &QPushButton::clicked, &view, [&view, path, folder] {
        // Surrounding spaces, easily picked up when pasting, would otherwise become part of the
        // path.
        std::string value = utf8(path->text().trimmed());
        // One SQLite file shared over SMB or NFS by several workstations gets corrupted: the LAN server is the way.
        if (!value.empty() && is_network_location(value)) {
            show_snack(&view,
                       pair_text("❌ لا يمكن فتح قاعدة البيانات من مجلد شبكة؛ شغّل خادم LAN على جهاز الأدمن واربط الأجهزة به",
                                 "❌ A database on a network share is refused; run the LAN server on the admin workstation and connect the others to it"),
                       SnackKind::Failure);
            return;
        }
        try {
            // An empty field is stored as null and not as an empty string, so "no custom path"
            // stays distinct from a path. The folder was captured by value when the card was
            // built.
            update_local_config(folder, [&](Json& config) { config["custom_db_path"] = value.empty() ? Json(nullptr) : Json(value); });
            show_snack(&view, tr_text("✅ تم حفظ إعدادات الشبكة. يرجى إعادة تشغيل البرنامج للتطبيق."), SnackKind::Success);
        } catch (const std::exception& error) {
            // A failed write of the file ends here; the text stays in the field, so the user can
            // try again.
            show_snack(&view, tr_text("خطأ: ") + qs(error.what()), SnackKind::Failure);
        }
    });

    // This workstation as a LAN client of the administrator's workstation.
    content->addWidget(view.note("وضع الكاشير (Connect to Admin): استخدم هذا الخيار إذا كان هذا الجهاز (كاشير فرعي) يتصل بجهاز أدمن رئيسي بنفس الشبكة.",
                                 "Cashier mode (connect to admin): use this when this workstation connects to the main admin workstation on the same network."));
    auto* admin_holder = new QWidget(card);
    auto* admin_fields = new QFormLayout(admin_holder);
    content->addWidget(admin_holder);
    auto* admin_ip = new QLineEdit(admin_holder);
    admin_ip->setObjectName("admin_ip");
    bind_pair(view.bindings(), admin_ip, "placeholderText", "مثال: 192.168.1.10", "Example: 192.168.1.10");
    auto* admin_label = new QLabel(admin_holder);
    bind_pair(view.bindings(), admin_label, "text", "IP جهاز الأدمن", "Admin workstation IP");
    admin_fields->addRow(admin_label, admin_ip);
    if (!folder.empty()) {
        Json config = read_local_config(folder);
        // Anything but a string is ignored, so a damaged or unset entry leaves the field blank.
        if (config.contains("admin_ip") && config["admin_ip"].is_string()) admin_ip->setText(qs(config["admin_ip"].get<std::string>()));
    }
    auto* admin_row = new QHBoxLayout();
    content->addLayout(admin_row);
    QPushButton* join = add_button(view, admin_row, "save_admin_ip", "حفظ وربط", "Save and connect", "primary");
    join->setEnabled(!folder.empty());
    QObject::connect(join, &QPushButton::clicked, &view, [&view, admin_ip, folder] {
        std::string value = utf8(admin_ip->text().trimmed());
        try {
            // Unlike the database path, an emptied address is stored as an empty string.
            update_local_config(folder, [&](Json& config) { config["admin_ip"] = value; }, -1);
            // The running window gets the new address as well. This comes after the write, so an
            // exception skips it and the window keeps the address it had.
            view.context().values["admin_ip"] = value;
            show_snack(&view, tr_text("✅ تم حفظ الإعدادات، يرجى إعادة تشغيل البرنامج"), SnackKind::Success);
        } catch (const std::exception& error) {
            show_snack(&view, tr_text("خطأ: ") + qs(error.what()), SnackKind::Failure);
        }
    });
    return card;
}

// Takes just the frame from the view; the content is a ready-made section that works on the
// window's context.
QWidget* build_lan_card(SettingsView& view) {
    QVBoxLayout* content = nullptr;
    QFrame* card = view.make_card("lan_card", "", "", &content);
    // Deleting the label also takes it out of the card's layout, so no empty title row remains. It
    // is found by the name that make_card gives it; if that name changes there, nothing is found
    // and the blank title stays.
    delete card->findChild<QLabel*>("card_title");  // the section has its own title
    // The card is the section's parent, so a rebuild that deletes the card deletes the section
    // with it.
    content->addWidget(new LanServerSection(view.context(), card));
    return card;
}

}  // namespace orvessa::ui
