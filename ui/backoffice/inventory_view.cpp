// InventoryView: stock of a branch in pages, one product's stock per branch, its ledger with the quantity after
// each movement and its reservations; the inventory summary; exports of the whole filtered list to XLSX and PDF.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "devices/export/export_engine.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/core/clock.hpp"
#include "store/core/store.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/backoffice/backoffice_screens.hpp"
#include "ui/backoffice/products_model.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {
namespace {

const std::vector<TableColumn> kBranchColumns = {{"branch_name", "الفرع", "Branch"},
                                                 {"quantity", "الكمية", "Quantity", 3},
                                                 {"reserved", "محجوز", "Reserved", 3}};
const std::vector<TableColumn> kMovementColumns = {{"created_at", "التاريخ", "Date"},
                                                   {"branch_name", "الفرع", "Branch"},
                                                   {"movement_type", "الحركة", "Movement"},
                                                   {"quantity", "الكمية", "Quantity", 3},
                                                   {"running_qty", "الرصيد بعد الحركة", "Balance after", 3},
                                                   {"notes", "ملاحظات", "Notes"},
                                                   {"user_name", "المستخدم", "User"}};
const std::vector<TableColumn> kReservationColumns = {{"branch_name", "الفرع", "Branch"},
                                                      {"quantity", "الكمية", "Quantity", 3},
                                                      {"source_type", "المصدر", "Source"},
                                                      {"created_at", "التاريخ", "Date"}};

// Every row of the filtered list, read page after page on the worker (the screen holds only what it shows).
Json all_rows(Store& store, const Actor& actor, const ProductFilter& filter) {
    Json rows = Json::array();
    Json kwargs = {{"search_text", filter.search}, {"category_id", filter.category_id},
                   {"low_stock_only", filter.low_stock_only}, {"branch_id", filter.branch_id}, {"limit", 500}};
    for (;;) {
        Json page = store.call(actor, "get_products_page", Json::array(), kwargs);
        for (const Json& row : page["rows"]) {
            rows.push_back({{utf8(ProductsModel::column_title(ProductsModel::Name)), row["name"]},
                            {utf8(ProductsModel::column_title(ProductsModel::Barcode)), row["barcode"]},
                            {utf8(ProductsModel::column_title(ProductsModel::Category)), row["category_name"]},
                            {utf8(ProductsModel::column_title(ProductsModel::Stock)), row["branch_stock_qty"]},
                            {utf8(pair_text("الحد الأدنى", "Minimum")), row["min_stock_qty"]},
                            {utf8(ProductsModel::column_title(ProductsModel::Cost)), row["cost_price"]},
                            {utf8(ProductsModel::column_title(ProductsModel::Unit)), row["unit"]}});
        }
        if (!page["more"].get<bool>() || page["rows"].empty()) break;
        kwargs["after_name"] = page["rows"].back()["name"];
        kwargs["after_id"] = page["rows"].back()["id"];
    }
    return rows;
}

class InventoryView : public BackofficeScreen {
public:
    explicit InventoryView(const ScreenArgs& args) : BackofficeScreen(args, "screen_inventory") {
        add_title("المخزون", "Inventory");
        m_summary = new QLabel(this);
        m_summary->setObjectName("inventory_summary");
        set_variant(m_summary, "figure");
        body()->addWidget(m_summary);

        auto* filters = new QHBoxLayout;
        m_branch = new QComboBox(this);
        m_branch->setObjectName("branch_filter");
        m_branch->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        m_search = new QLineEdit(this);
        m_search->setObjectName("inventory_search");
        m_search->setClearButtonEnabled(true);
        bind_pair(texts(), m_search, "placeholderText", "🔍 بحث بالاسم أو الباركود", "🔍 Search by name or barcode");
        m_low = new QCheckBox(this);
        m_low->setObjectName("inventory_low_stock");
        bind_pair(texts(), m_low, "text", "المخزون المنخفض فقط", "Low stock only");
        auto* excel = new QPushButton(this);
        excel->setObjectName("export_xlsx_button");
        bind_pair(texts(), excel, "text", "📊 تصدير Excel", "📊 Export Excel");
        set_variant(excel, "plain");
        auto* pdf = new QPushButton(this);
        pdf->setObjectName("export_pdf_button");
        bind_pair(texts(), pdf, "text", "📄 تصدير PDF", "📄 Export PDF");
        set_variant(pdf, "plain");
        filters->addWidget(m_branch);
        filters->addWidget(m_search, 2);
        filters->addWidget(m_low);
        filters->addWidget(excel);
        filters->addWidget(pdf);
        body()->addLayout(filters);

        auto* split = new QSplitter(Qt::Vertical, this);
        m_model = new ProductsModel(
            [this](const Json& kwargs, std::function<void(const Json&)> done) {
                run_calls({{"get_products_page", Json::array(), kwargs}}, [done](const Json& r) { done(r[0]); },
                          [done](const QString&) { done(Json{{"rows", Json::array()}, {"more", false}}); });
            },
            this);
        m_products = new QTableView(split);
        m_products->setObjectName("inventory_table");
        m_products->setModel(m_model);
        m_products->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_products->setSelectionMode(QAbstractItemView::SingleSelection);
        m_products->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        m_products->horizontalHeader()->setSectionResizeMode(ProductsModel::Name, QHeaderView::Stretch);
        for (int c : {ProductsModel::Wholesale, ProductsModel::Special}) m_products->hideColumn(c);
        auto* details = new QTabWidget(split);
        details->setObjectName("inventory_details");
        m_branches = make_table(details, "branch_stock_table");
        m_movements = make_table(details, "movements_table");
        m_reservations = make_table(details, "reservations_table");
        details->addTab(m_branches, pair_text("المخزون حسب الفرع", "Stock per branch"));
        details->addTab(m_movements, pair_text("حركات الصنف", "Stock ledger"));
        details->addTab(m_reservations, pair_text("الحجوزات", "Reservations"));
        split->addWidget(m_products);
        split->addWidget(details);
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 2);
        body()->addWidget(split, 1);
        texts().bind_custom(this, [this, details] {
            show_summary(m_summary_data);
            set_headers(m_branches, kBranchColumns);
            set_headers(m_movements, kMovementColumns);
            set_headers(m_reservations, kReservationColumns);
            details->setTabText(0, pair_text("المخزون حسب الفرع", "Stock per branch"));
            details->setTabText(1, pair_text("حركات الصنف", "Stock ledger"));
            details->setTabText(2, pair_text("الحجوزات", "Reservations"));
        });

        auto* typing = new QTimer(this);
        typing->setSingleShot(true);
        typing->setInterval(180);
        connect(typing, &QTimer::timeout, this, [this] { apply_filter(); });
        connect(m_search, &QLineEdit::textChanged, typing, qOverload<>(&QTimer::start));
        connect(m_low, &QCheckBox::toggled, this, [this] { apply_filter(); });
        connect(m_branch, &QComboBox::currentIndexChanged, this, [this] { apply_filter(); });
        connect(m_products->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& index) {
                    if (index.isValid()) show_product(m_model->product_id_at(index.row()));
                });
        connect(excel, &QPushButton::clicked, this, [this] { export_list(false); });
        connect(pdf, &QPushButton::clicked, this, [this] { export_list(true); });

        run_calls({{"get_all_branches", Json::array(), Json::object()},
                   {"get_inventory_summary", Json::array(), Json::object()}},
                  [this](const Json& results) {
                      const QSignalBlocker quiet(m_branch);
                      for (const Json& branch : results[0])
                          m_branch->addItem(value_text(branch["name"]),
                                            QVariant::fromValue<qlonglong>(branch["id"].get<int64_t>()));
                      m_branch->setCurrentIndex(std::max(0, m_branch->findData(QVariant::fromValue<qlonglong>(
                                                                current_branch_id(context())))));
                      show_summary(results[1]);
                      apply_filter();
                  });
    }

    void on_reopen() override { m_model->reload(); }
    ProductsModel* model() const { return m_model; }

private:
    void show_summary(const Json& s) {
        m_summary_data = s;
        if (!s.is_object()) return;
        m_summary->setText(pair_text("الأصناف: %1   •   القطع: %2   •   قيمة المخزون: %3   •   منخفض: %4",
                                     "Items: %1   •   Pieces: %2   •   Stock value: %3   •   Low: %4")
                               .arg(value_text(s.value("total_items", Json(0))),
                                    value_text(s.value("total_pieces", Json(0)), 2),
                                    value_text(s.value("total_value", Json(0)), 2),
                                    value_text(s.value("low_stock_count", Json(0)))));
    }
    ProductFilter current_filter() const {
        ProductFilter filter;
        filter.search = utf8(m_search->text().trimmed());
        filter.low_stock_only = m_low->isChecked();
        filter.branch_id = m_branch->currentData().isValid() ? m_branch->currentData().toLongLong()
                                                             : current_branch_id(context());
        return filter;
    }
    void apply_filter() { m_model->set_filter(current_filter()); }

    void show_product(int64_t product_id) {
        run_calls({{"get_product_branch_stock", Json::array({product_id}), Json::object()},
                   {"get_product_movements", Json::array({product_id}), Json::object()},
                   {"get_product_reservations", Json::array({product_id}), Json::object()}},
                  [this](const Json& results) {
                      fill_table(m_branches, kBranchColumns, results[0]);
                      fill_table(m_movements, kMovementColumns, results[1]);
                      fill_table(m_reservations, kReservationColumns, results[2]);
                  });
    }

    void export_list(bool as_pdf) {
        Store* store = context().db;
        Actor actor = context().actor();
        ProductFilter filter = current_filter();
        std::string title = utf8(pair_text("تقرير المخزون", "Inventory report"));
        run_work(
            [store, actor, filter, as_pdf, title]() -> Json {
                Json rows = all_rows(*store, actor, filter);
                std::string name = "inventory_" + compact_local_stamp() + (as_pdf ? ".pdf" : ".xlsx");
                devices::ExportResult result = as_pdf ? devices::ExportEngine::to_pdf(rows, name, title)
                                                      : devices::ExportEngine::to_excel(rows, name, "Inventory");
                return Json{{"success", result.success}, {"text", result.path_or_message}};
            },
            [this](const Json& result) {
                const bool ok = result["success"].get<bool>();
                show_snack(this,
                           ok ? pair_text("✅ تم التصدير: %1", "✅ Exported: %1").arg(value_text(result["text"]))
                              : tr_text(result["text"].get<std::string>()),
                           ok ? SnackKind::Success : SnackKind::Failure);
                setProperty("last_export", ok ? value_text(result["text"]) : QString());
            });
    }

    QLabel* m_summary;
    Json m_summary_data;
    QComboBox* m_branch;
    QLineEdit* m_search;
    QCheckBox* m_low;
    ProductsModel* m_model;
    QTableView* m_products;
    QTableWidget* m_branches;
    QTableWidget* m_movements;
    QTableWidget* m_reservations;
};

}  // namespace

Screen* make_inventory_view(const ScreenArgs& args) { return new InventoryView(args); }

}  // namespace orvessa::ui
