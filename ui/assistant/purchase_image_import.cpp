// The purchase image import of the purchases screen.
#include "ui/assistant/purchase_image_import.hpp"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ai/assistant_service.hpp"
#include "ai/assistant_text.hpp"
#include "store/core/store.hpp"
#include "ui/assistant/assistant_screens.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"
#include "ui/purchases/purchases_view.hpp"

namespace orvessa::ui::assistant {

namespace {

std::string text_of(const Json& row, const char* key) {
    return row.is_object() && row.contains(key) && row[key].is_string() ? row[key].get<std::string>() : std::string();
}

}  // namespace

PurchaseImageDialog::PurchaseImageDialog(BackofficeScreen& screen, std::function<void()> booked)
    : QDialog(&screen), m_screen(screen), m_booked(std::move(booked)) {
    setObjectName("purchase_image_dialog");
    setWindowTitle(pair_text("صورة مشتريات AI", "AI purchase image"));
    resize(640, 460);
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(pair_text("جاري تحليل صورة المشتريات...", "Analyzing purchase image..."), this);
    m_summary->setObjectName("purchase_image_summary");
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_items = new QTableWidget(0, 4, this);
    m_items->setObjectName("purchase_image_items");
    m_items->setHorizontalHeaderLabels({pair_text("الصنف", "Item"), pair_text("الكمية", "Quantity"), pair_text("السعر", "Price"),
                                        pair_text("الإجمالي", "Total")});
    m_items->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_items->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_items, 1);
    m_result = new QLabel(this);
    m_result->setObjectName("purchase_image_result");
    m_result->setWordWrap(true);
    layout->addWidget(m_result);
    auto* buttons = new QHBoxLayout;
    m_execute = new QPushButton(pair_text("تنفيذ الأمر", "Execute command"), this);
    m_execute->setObjectName("purchase_image_execute");
    m_execute->setEnabled(false);
    auto* cancel = new QPushButton(pair_text("إلغاء الأمر", "Cancel command"), this);
    cancel->setObjectName("purchase_image_cancel");
    buttons->addStretch();
    buttons->addWidget(m_execute);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_execute, &QPushButton::clicked, this, [this] { execute(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PurchaseImageDialog::analyse(const QString& image_path) {
    Store& store = *m_screen.context().db;
    const std::string path = utf8(image_path);
    m_screen.run_work([&store, path]() -> Json { return ai::AssistantService(store).analyze_purchase_document_image(path); },
                      [this](const Json& analysis) { show_analysis(analysis); },
                      [this](const QString& message) { m_summary->setText(message); });
}

void PurchaseImageDialog::show_analysis(const Json& analysis) {
    m_analysis = analysis;
    const Json items = analysis.value("items", Json::array());
    QString summary = pair_text("المورد", "Supplier") + ": " + qs(text_of(analysis, "supplier_name")) + "\n" +
                      pair_text("رقم المستند", "Document no") + ": " + qs(text_of(analysis, "invoice_number")) + "\n" +
                      pair_text("عدد البنود", "Items") + ": " + QString::number(items.size()) + "   " +
                      pair_text("الإجمالي", "Total") + ": " + qs(ai::fixed(analysis.value("total", 0.0))) + "   " +
                      pair_text("الثقة", "Confidence") + ": " + qs(ai::fixed(analysis.value("confidence", 0.82)));
    const Json warnings = analysis.value("warnings", Json::array());
    for (size_t i = 0; i < warnings.size() && i < 5; ++i) summary += "\n⚠ " + qs(warnings[i].get<std::string>());
    m_summary->setText(summary);
    m_items->setRowCount(static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        const Json& item = items[i];
        const int row = static_cast<int>(i);
        m_items->setItem(row, 0, new QTableWidgetItem(qs(text_of(item, "name"))));
        m_items->setItem(row, 1, new QTableWidgetItem(qs(ai::fixed(item.value("quantity", 0.0), 2))));
        m_items->setItem(row, 2, new QTableWidgetItem(qs(ai::fixed(item.value("unit_price", 0.0), 2))));
        m_items->setItem(row, 3, new QTableWidgetItem(qs(ai::fixed(item.value("total", 0.0), 2))));
    }
    m_execute->setEnabled(!items.empty());
}

void PurchaseImageDialog::execute() {
    if (m_analysis.is_null()) return;
    m_execute->setEnabled(false);
    WindowContext& context = m_screen.context();
    Store& store = *context.db;
    const ai::AssistantUser who = window_user(context);
    // The request waits for this button: pressing it is the user's consent.
    Json request = {{"action", "import_purchase_document"},
                    {"args", {{"analysis", m_analysis}, {"branch_id", context.current_branch.value_or(1)}}},
                    {"confidence", m_analysis.value("confidence", 0.82)}};
    m_screen.run_work([&store, who, request]() -> Json {
        return ai::AssistantService(store).execute_action(request, who, ai::Approval{true, std::nullopt});
    },
                      [this](const Json& result) {
                          m_result->setText(qs(result.value("message", std::string())));
                          if (result.value("ok", false)) {
                              if (m_booked) m_booked();
                              accept();
                          } else {
                              m_execute->setEnabled(true);
                          }
                      },
                      [this](const QString& message) {
                          m_result->setText(message);
                          m_execute->setEnabled(true);
                      });
}

void install_purchase_image_import(std::function<QString(QWidget*)> choose) {
    set_purchase_image_import([choose](PurchasesView& view) {
        QString path = choose ? choose(&view)
                              : QFileDialog::getOpenFileName(&view, pair_text("صورة فاتورة المشتريات", "Purchase invoice image"), QString(),
                                                             "Images (*.jpg *.jpeg *.png *.webp *.bmp)");
        if (path.isEmpty()) return;
        auto* dialog = new PurchaseImageDialog(view, [&view] { view.load_products(false); });
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        dialog->analyse(path);
    });
}

}  // namespace orvessa::ui::assistant
