#include "ui/checks/checks_view.hpp"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "i18n/language.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/core/errors.hpp"
#include "store/core/store.hpp"
#include "ui/checks/manual_check_dialog.hpp"
#include "ui/common/background.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"
#include "store/core/row_values.hpp"

namespace orvessa::ui {
namespace {

enum Column { kNumber, kBank, kAmount, kDue, kParty, kStatus, kActions, kColumns };

std::string error_text(const std::exception& error) {
    if (auto* refused = dynamic_cast<const UserError*>(&error))
        if (!refused->english().empty() && i18n::is_english()) return refused->english();
    return error.what();
}

const char* badge_of(const std::string& status) {
    if (status == "pending") return "badge_warning";
    if (status == "cleared") return "badge_success";
    return "badge_danger";
}

QTableWidgetItem* cell(const std::string& text) {
    auto* item = new QTableWidgetItem(qs(text));
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

ChecksView::ChecksView(WindowContext& context, QWidget* parent) : Screen(parent), m_context(context) {
    setObjectName("checks_view");
    m_texts = new i18n::TextBindings(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_header());
    layout->addWidget(build_filters());
    m_message = new QLabel(this);
    m_message->setObjectName("checks_message");
    m_message->setWordWrap(true);
    m_message->setVisible(false);
    layout->addWidget(m_message);
    m_table = new QTableWidget(0, kColumns, this);
    m_table->setObjectName("checks_table");
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(kActions, QHeaderView::Fixed);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(m_table, 1);
    m_texts->bind_custom(m_table, [this] {
        m_table->setHorizontalHeaderLabels({pair_text("رقم الشيك", "Check number"), pair_text("البنك", "Bank"),
                                            pair_text("المبلغ", "Amount"), pair_text("تاريخ الاستحقاق", "Due date"),
                                            pair_text("الجهة", "Party"), pair_text("الحالة", "Status"),
                                            pair_text("إجراءات", "Actions")});
        load();
    });
}

QWidget* ChecksView::build_header() {
    auto* box = new QFrame(this);
    set_variant(box, "card");
    auto* layout = new QHBoxLayout(box);
    auto* titles = new QVBoxLayout();
    auto* title = new QLabel(box);
    title->setObjectName("checks_title");
    bind_pair(*m_texts, title, "text", "محفظة الشيكات", "Checks portfolio");
    auto* subtitle = new QLabel(box);
    subtitle->setObjectName("checks_subtitle");
    std::string currency = m_context.currency;
    bind_pair(*m_texts, subtitle, "text", "إدارة ومتابعة الشيكات الصادرة والواردة (" + currency + ")",
              "Manage and follow up incoming and outgoing checks (" + currency + ")");
    titles->addWidget(title);
    titles->addWidget(subtitle);
    layout->addLayout(titles, 1);
    auto* add = new QPushButton(box);
    add->setObjectName("checks_add");
    set_variant(add, "primary");
    bind_pair(*m_texts, add, "text", "إضافة شيك يدوي", "Add a manual check");
    connect(add, &QPushButton::clicked, this, [this] { show_add_dialog(); });
    layout->addWidget(add);
    return box;
}

QWidget* ChecksView::build_filters() {
    auto* box = new QFrame(this);
    set_variant(box, "card");
    auto* layout = new QHBoxLayout(box);
    auto* group = new QButtonGroup(box);
    m_incoming = new QPushButton(box);
    m_incoming->setObjectName("checks_incoming");
    bind_pair(*m_texts, m_incoming, "text", "شيكات واردة", "Incoming checks");
    m_outgoing = new QPushButton(box);
    m_outgoing->setObjectName("checks_outgoing");
    bind_pair(*m_texts, m_outgoing, "text", "شيكات صادرة", "Outgoing checks");
    for (QPushButton* button : {m_incoming, m_outgoing}) {
        button->setCheckable(true);
        group->addButton(button);
        layout->addWidget(button);
    }
    m_incoming->setChecked(true);
    connect(group, &QButtonGroup::buttonClicked, this, [this] { load(); });
    layout->addStretch(1);
    auto* status_label = new QLabel(box);
    bind_pair(*m_texts, status_label, "text", "الحالة", "Status");
    m_status = new QComboBox(box);
    m_status->setObjectName("checks_status");
    for (const char* status : {"", "pending", "cleared", "returned"}) m_status->addItem(QString(), status);
    m_texts->bind_custom(m_status, [this] {
        m_status->setItemText(0, pair_text("الكل", "All"));
        m_status->setItemText(1, pair_text("بانتظار الاستحقاق", "Awaiting due date"));
        m_status->setItemText(2, pair_text("تم الصرف", "Cleared"));
        m_status->setItemText(3, pair_text("مرتجع", "Returned"));
    });
    m_status->setCurrentIndex(1);
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] { load(); });
    layout->addWidget(status_label);
    layout->addWidget(m_status);
    return box;
}

bool ChecksView::showing_incoming() const { return m_incoming->isChecked(); }

void ChecksView::say(const QString& text, SnackKind kind) {
    static const char* variants[] = {"success_text", "error", "warning_text", "info_text"};
    m_message->setText(text);
    set_variant(m_message, variants[static_cast<int>(kind)]);
    m_message->setVisible(true);
    show_snack(this, text, kind);
}

void ChecksView::load() {
    Store* db = m_context.db;
    Actor actor = m_context.actor();
    Json args = Json::array({showing_incoming() ? "incoming" : "outgoing", utf8(m_status->currentData().toString())});
    run_in_background(this, [this, db, actor, args]() -> std::function<void()> {
        Json checks = Json::array();
        std::string failure;
        try {
            checks = db->call(actor, "get_checks", args, Json::object());
        } catch (const std::exception& error) {
            failure = error_text(error);
        }
        return [this, checks, failure] {
            if (!failure.empty()) say(key_text("error") + ": " + qs(failure), SnackKind::Failure);
            fill(checks);
        };
    });
}

void ChecksView::fill(const Json& checks) {
    m_table->setRowCount(0);
    m_table->setRowCount(static_cast<int>(checks.size()));
    bool incoming = showing_incoming();
    int actions_width = 120;  // room for the header when no check is pending
    for (int row = 0; row < static_cast<int>(checks.size()); ++row) {
        const Json& check = checks[static_cast<size_t>(row)];
        int64_t id = check["id"].get<int64_t>();
        auto* number = cell(text_of(check, "check_number"));
        QFont bold = number->font();
        bold.setBold(true);
        number->setFont(bold);
        m_table->setItem(row, kNumber, number);
        std::string bank = text_of(check, "bank_name");
        if (std::string branch = text_of(check, "branch_name"); !branch.empty()) bank += " - " + branch;
        m_table->setItem(row, kBank, cell(bank));
        m_table->setItem(row, kAmount, cell(QString::number(check["amount"].get<double>(), 'f', 2).toStdString()));
        m_table->setItem(row, kDue, cell(text_of(check, "due_date")));
        std::string party = text_of(check, incoming ? "drawer_name" : "payee_name");
        m_table->setItem(row, kParty, cell(party.empty() ? "-" : party));
        std::string status = text_of(check, "status");
        auto* badge = new QLabel(qs(status));
        badge->setAlignment(Qt::AlignCenter);
        set_variant(badge, badge_of(status));
        m_table->setCellWidget(row, kStatus, badge);
        if (status != "pending") continue;
        auto* actions = new QWidget();
        auto* buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(2, 2, 2, 2);
        auto* clear = new QPushButton(pair_text("صرف الشيك", "Clear check"), actions);
        clear->setObjectName("check_clear");
        set_variant(clear, "primary");
        auto* bounce = new QPushButton(pair_text("إرجاع الشيك", "Return check"), actions);
        bounce->setObjectName("check_return");
        buttons->addWidget(clear);
        buttons->addWidget(bounce);
        connect(clear, &QPushButton::clicked, this, [this, id] { clear_check(id); });
        connect(bounce, &QPushButton::clicked, this, [this, id] { return_check(id); });
        m_table->setCellWidget(row, kActions, actions);
        // Cell widgets do not size their column: it is made as wide as the two buttons.
        actions_width = std::max(actions_width, actions->sizeHint().width());
    }
    m_table->setColumnWidth(kActions, actions_width + 8);
    m_table->resizeRowsToContents();
}

void ChecksView::clear_check(int64_t check_id) { run_action(check_id, Action::Clear); }
void ChecksView::return_check(int64_t check_id) { run_action(check_id, Action::Return); }

void ChecksView::run_action(int64_t check_id, Action action) {
    Store* db = m_context.db;
    Actor actor = m_context.actor();
    const CurrentUser* user = m_context.current_user ? &*m_context.current_user : nullptr;
    int64_t branch = m_context.current_branch.value_or(user && user->branch_id ? *user->branch_id : 1);
    Json args = Json::array({check_id, user ? Json(user->id) : Json(nullptr), branch});
    const char* operation = action == Action::Clear ? "apply_check_clearing" : "apply_check_return";
    run_in_background(this, [this, db, actor, args, operation, action]() -> std::function<void()> {
        bool done = false;
        std::string failure;
        try {
            done = db->call(actor, operation, args, Json::object()).get<bool>();
        } catch (const std::exception& error) {
            failure = error_text(error);
        }
        return [this, done, failure, action] {
            bool clearing = action == Action::Clear;
            if (done) {
                say(clearing ? pair_text("✅ تم صرف الشيك وتوليد القيد المحاسبي",
                                         "✅ The check was cleared and its journal entry posted")
                             : pair_text("❌ تم تمييز الشيك كمرتجع وتعديل الحسابات",
                                         "❌ The check was marked returned and the accounts adjusted"),
                    done && clearing ? SnackKind::Success : SnackKind::Warning);
            } else {
                QString text = clearing ? pair_text("⚠️ حدث خطأ أثناء صرف الشيك", "⚠️ The check could not be cleared")
                                        : pair_text("⚠️ حدث خطأ أثناء إرجاع الشيك", "⚠️ The check could not be returned");
                say(failure.empty() ? text : text + ": " + qs(failure), SnackKind::Failure);
            }
            load();
        };
    });
}

bool ChecksView::show_add_dialog() {
    auto* dialog = new ManualCheckDialog(showing_incoming(), m_context.currency, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        Store* db = m_context.db;
        Actor actor = m_context.actor();
        Json data = manual_check_data(dialog->input());
        run_in_background(this, [this, db, actor, data]() -> std::function<void()> {
            std::string failure;
            try {
                db->call(actor, "add_check", Json::array({data}), Json::object());
            } catch (const std::exception& error) {
                failure = error_text(error);
            }
            return [this, failure] {
                if (failure.empty())
                    say(pair_text("✅ تم إضافة الشيك بنجاح", "✅ The check was added"), SnackKind::Success);
                else
                    say(key_text("error") + ": " + qs(failure), SnackKind::Failure);
                load();
            };
        });
    });
    dialog->open();
    return true;
}

}  // namespace orvessa::ui
