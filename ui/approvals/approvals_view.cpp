// The manager approvals screen: the list, its status filter and the decision dialog.
#include "ui/approvals/approvals_view.hpp"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "store/core/row_values.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/hr/hr_widgets.hpp"

namespace orvessa::ui {

namespace {

const hr::HeaderTexts kHeaders = {{"الإجراء", "Action"},      {"التفاصيل", "Details"},     {"طلبه", "Requested by"},
                                  {"وقت الطلب", "Requested at"}, {"ينتهي", "Expires"},       {"الحالة", "Status"},
                                  {"القرار", "Decision"},        {"إجراءات", "Actions"}};

struct StatusChoice {
    const char* code;  // "" for every status
    const char* arabic;
    const char* english;
};
const StatusChoice kStatuses[] = {{"pending", "بانتظار القرار", "Pending"}, {"approved", "معتمد", "Approved"},
                                  {"rejected", "مرفوض", "Rejected"},       {"consumed", "مستخدم", "Used"},
                                  {"expired", "منتهي", "Expired"},          {"", "الكل", "All"}};

QString status_word(const std::string& status) {
    for (const StatusChoice& choice : kStatuses)
        if (status == choice.code) return pair_text(choice.arabic, choice.english);
    return qs(status);
}

QColor status_colour(const std::string& status) {
    const ThemeColours& c = theme_colours();
    if (status == "pending") return c.warning;
    if (status == "approved") return c.success;
    if (status == "rejected") return c.danger;
    if (status == "consumed") return c.info;
    return c.muted_text;
}

}  // namespace

QString approval_action_text(const std::string& action_code) {
    static const struct {
        const char* code;
        const char* arabic;
        const char* english;
    } kActions[] = {{"production_cancel", "إلغاء أمر إنتاج", "Cancel a production order"},
                    {"base_currency_change", "تغيير العملة الأساسية", "Change the base currency"},
                    {"bank_reconciliation_post", "ترحيل التسوية البنكية", "Post a bank reconciliation"},
                    {"period_close", "إقفال الفترة المحاسبية", "Close an accounting period"},
                    {"inventory_control_adjustment", "قيد تسوية المخزون الرقابي", "Inventory control adjustment"},
                    {"invoice_reset", "إعادة تهيئة الفواتير", "Reset the invoices"},
                    {"invoice_void", "إلغاء فاتورة مرحلة", "Void a posted invoice"}};
    for (const auto& action : kActions)
        if (action_code == action.code) return pair_text(action.arabic, action.english);
    return qs(action_code);
}

QString approval_payload_text(const std::string& payload_json) {
    Json payload = Json::parse(payload_json, nullptr, false);
    if (!payload.is_object()) return qs(payload_json);
    QStringList lines;
    for (const auto& [key, value] : payload.items()) lines << qs(key) + ": " + qs(json_text(value));
    return lines.join("\n");
}

ApprovalsView::ApprovalsView(const ScreenArgs& args) : BackofficeScreen(args, "screen_approvals") {
    add_title("موافقات المدير", "Manager approvals");
    auto* top = new QHBoxLayout;
    m_status = new QComboBox(this);
    m_status->setObjectName("approvals_status");
    for (const StatusChoice& choice : kStatuses) m_status->addItem(pair_text(choice.arabic, choice.english), choice.code);
    top->addWidget(m_status);
    QPushButton* refresh = row_button(top, "approvals_refresh", "تحديث", "Refresh", "plain");
    top->addStretch();
    body()->addLayout(top);
    m_table = hr::action_table(this, "approvals_table");
    body()->addWidget(m_table, 1);
    m_refresh = new QTimer(this);
    m_refresh->setInterval(15000);

    connect(m_status, &QComboBox::currentIndexChanged, this, [this] { load(); });
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });
    connect(m_refresh, &QTimer::timeout, this, [this] {
        if (loads_running() == 0) load();
    });
    texts().bind_custom(this, [this] {
        for (int i = 0; i < m_status->count(); ++i)
            m_status->setItemText(i, pair_text(kStatuses[i].arabic, kStatuses[i].english));
        show_rows();
    });
    load();
}

void ApprovalsView::showEvent(QShowEvent* event) {
    BackofficeScreen::showEvent(event);
    m_refresh->start();
}

void ApprovalsView::hideEvent(QHideEvent* event) {
    m_refresh->stop();
    BackofficeScreen::hideEvent(event);
}

void ApprovalsView::load() {
    std::string status = utf8(m_status->currentData().toString());
    run_calls({{"get_manager_approvals", Json::array({status.empty() ? Json(nullptr) : Json(status), nullptr, 200}), {}}},
              [this](const Json& results) {
                  m_rows = results[0];
                  show_rows();
              });
}

void ApprovalsView::show_rows() {
    if (!m_rows.is_array()) return;
    hr::reset_table(m_table, kHeaders, static_cast<int>(m_rows.size()));
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        const Json& row = m_rows[static_cast<size_t>(r)];
        std::string status = text_of(row, "status");
        std::string requester = text_of(row, "requested_by_name");
        QString decision = qs(text_of(row, "approved_by_name"));
        if (!text_of(row, "reason").empty()) decision += (decision.isEmpty() ? "" : " — ") + qs(text_of(row, "reason"));
        m_table->setItem(r, 0, new QTableWidgetItem(approval_action_text(text_of(row, "action_code"))));
        m_table->setItem(r, 1, new QTableWidgetItem(approval_payload_text(text_of(row, "payload_json"))));
        m_table->setItem(r, 2, new QTableWidgetItem(hr::or_dash(requester)));
        m_table->setItem(r, 3, new QTableWidgetItem(qs(text_of(row, "requested_at"))));
        m_table->setItem(r, 4, new QTableWidgetItem(qs(text_of(row, "expires_at"))));
        m_table->setItem(r, 5, new QTableWidgetItem(qs(status)));  // the stored word, under the chip
        m_table->setCellWidget(r, 5, hr::chip(m_table, status_word(status), status_colour(status)));
        m_table->setItem(r, 6, new QTableWidgetItem(decision));
        if (status != "pending") continue;
        std::string token = text_of(row, "approval_token");
        auto* approve = hr::cell_button(m_table, "approval_approve", pair_text("اعتماد", "Approve"), "primary");
        auto* reject = hr::cell_button(m_table, "approval_reject", pair_text("رفض", "Reject"), "danger");
        connect(approve, &QPushButton::clicked, this, [this, token] { decide(token, true); });
        connect(reject, &QPushButton::clicked, this, [this, token] { decide(token, false); });
        m_table->setCellWidget(r, 7, hr::cell_buttons(m_table, {approve, reject}));
    }
    // The row's buttons take the width they need; the request's details give way instead.
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->resizeRowsToContents();
}

void ApprovalsView::decide(const std::string& token, bool approve) {
    auto* dialog = new QDialog(this);
    dialog->setObjectName("approval_decision_dialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(approve ? pair_text("اعتماد الطلب", "Approve the request")
                                   : pair_text("رفض الطلب", "Reject the request"));
    auto* layout = new QVBoxLayout(dialog);
    auto* reason = new QLineEdit(dialog);
    reason->setObjectName("decision_reason");
    reason->setPlaceholderText(approve ? pair_text("السبب (اختياري)", "Reason (optional)")
                                       : pair_text("سبب الرفض", "Reason for rejecting"));
    layout->addWidget(reason);
    auto* error = new QLabel(dialog);
    error->setObjectName("decision_error");
    set_variant(error, "error");
    layout->addWidget(error);
    auto* confirm = new QPushButton(approve ? pair_text("اعتماد", "Approve") : pair_text("رفض", "Reject"), dialog);
    confirm->setObjectName("decision_confirm");
    set_variant(confirm, approve ? "primary" : "danger");
    layout->addWidget(confirm);
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog, reason, error, token, approve] {
        QString text = reason->text().trimmed();
        if (!approve && text.isEmpty()) {
            error->setText(pair_text("اكتب سبب الرفض", "Write the reason for rejecting"));
            return;
        }
        QPointer<QDialog> alive = dialog;
        run_calls({{"approve_manager_request", Json::array(),
                    {{"approval_token", token},
                     {"approved_by", nullptr},
                     {"approve", approve},
                     {"reason", text.isEmpty() ? Json(nullptr) : Json(utf8(text))}}}},
                  [this, alive, approve](const Json& results) {
                      if (alive) alive->close();
                      if (results[0] == true)
                          show_snack(this, approve ? pair_text("تم اعتماد الطلب", "The request was approved")
                                                   : pair_text("تم رفض الطلب", "The request was rejected"),
                                     SnackKind::Success);
                      else
                          show_snack(this, pair_text("لم يعد الطلب بانتظار القرار", "The request is no longer pending"),
                                     SnackKind::Warning);
                      load();
                  },
                  [alive, error](const QString& message) {
                      if (alive) error->setText(message);
                  });
    });
    dialog->open();
}

}  // namespace orvessa::ui
