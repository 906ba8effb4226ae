// The table of analyses: adding one is adding a row here.
#include "ui/reports/analyses.hpp"

#include <nlohmann/json.hpp>
#include <string>

namespace orvessa::ui {
namespace {

Json no_arguments(const std::string&, const std::string&) { return Json::array(); }
Json period(const std::string& start, const std::string& end) { return Json::array({start, end}); }
Json top_of_period(const std::string& start, const std::string& end) { return Json::array({20, start, end}); }
Json year_of_end(const std::string&, const std::string& end) { return Json::array({std::stoi(end.substr(0, 4))}); }

const TableColumn kProductName{"name", "المنتج", "Product"};
const TableColumn kQuantity{"total_qty", "الكمية", "Quantity", 2};

}  // namespace

const std::vector<Analysis>& analyses() {
    static const std::vector<Analysis> all = {
        {"top_products", "الأكثر مبيعاً", "Top products", top_of_period, "get_top_products",
         {kProductName, kQuantity, {"total_sales", "المبيعات", "Sales", 2}}},
        {"monthly_sales", "المبيعات الشهرية", "Monthly sales", year_of_end, "get_monthly_sales",
         {{"month", "الشهر", "Month"}, {"sales", "المبيعات", "Sales", 2}, {"returns", "المرتجعات", "Returns", 2},
          {"net", "الصافي", "Net", 2}}},
        {"yearly", "مقارنة سنوية", "Yearly comparison", no_arguments, "get_yearly_sales_comparison",
         {{"year", "السنة", "Year"}, {"invoice_count", "عدد الفواتير", "Invoices"}, {"total_sales", "المبيعات", "Sales", 2}}},
        {"hourly", "المبيعات حسب الساعة", "Sales by hour", no_arguments, "get_hourly_sales_analysis",
         {{"hour", "الساعة", "Hour"}, {"count", "عدد الفواتير", "Invoices"}, {"total_sales", "المبيعات", "Sales", 2}}},
        {"customer_types", "حسب نوع العميل", "By customer type", period, "get_detailed_report",
         {{"customer_type", "نوع العميل", "Customer type"}, {"count", "عدد الفواتير", "Invoices"}, {"total", "الإجمالي", "Total", 2}},
         "by_customer_type"},
        {"branches", "ربحية الفروع", "Branch profitability", period, "get_branch_profitability",
         {{"branch_name", "الفرع", "Branch"}, {"invoices_count", "الفواتير", "Invoices"}, {"net_sales", "صافي المبيعات", "Net sales", 2},
          {"cogs", "التكلفة", "COGS", 2}, {"total_expenses", "المصروفات", "Expenses", 2}, {"net_profit", "صافي الربح", "Net profit", 2},
          {"margin_pct", "الهامش %", "Margin %", 2}}},
        {"categories", "ربحية الأقسام", "Category profitability", no_arguments, "get_category_profitability_analysis",
         {{"category_name", "القسم", "Category"}, kQuantity, {"total_sales", "المبيعات", "Sales", 2},
          {"estimated_profit", "الربح التقديري", "Estimated profit", 2}}},
        {"wholesale", "الأكثر مبيعاً بالجملة", "Top wholesale products", no_arguments, "get_top_wholesale_products",
         {kProductName, kQuantity, {"total_revenue", "الإيراد", "Revenue", 2}}},
        {"affinity", "منتجات تباع معاً", "Bought together", no_arguments, "get_product_affinity_analysis",
         {{"product_a", "المنتج الأول", "First product"}, {"product_b", "المنتج الثاني", "Second product"},
          {"match_count", "مرات التكرار", "Times"}}},
        {"debt", "الديون الشهرية", "Monthly debt", no_arguments, "get_monthly_debt_analysis",
         {{"month", "الشهر", "Month"}, {"total_debt", "الديون", "Debt", 2}, {"total_payback", "المسدد", "Paid back", 2}}},
        {"transfers", "مقترحات التحويل بين الفروع", "Transfer proposals", no_arguments, "get_inventory_transfer_recommendations",
         {{"product_name", "المنتج", "Product"}, {"from_branch_id", "من فرع", "From branch"}, {"to_branch_id", "إلى فرع", "To branch"},
          {"recommended_qty", "الكمية", "Quantity", 3}, {"to_coverage_days", "أيام التغطية", "Days covered", 2}}},
        {"replenishment", "خطة إعادة التموين", "Replenishment plan", no_arguments, "get_autonomous_replenishment_recommendations",
         {{"type", "النوع", "Type"}, {"product_name", "المنتج", "Product"}, {"branch_name", "الفرع", "Branch"},
          {"source_branch_name", "من فرع", "From branch"}, {"supplier_name", "المورد", "Supplier"},
          {"recommended_qty", "الكمية", "Quantity", 3}, {"days_to_stockout", "أيام حتى النفاد", "Days to stock-out", 2}}},
        {"forecast", "توقع الطلب", "Demand forecast", no_arguments, "get_ai_demand_forecast",
         {{"product_name", "المنتج", "Product"}, {"branch_name", "الفرع", "Branch"}, {"avg_daily_qty", "المعدل اليومي", "Daily rate", 3},
          {"forecast_qty", "المتوقع", "Forecast", 3}, {"stock_qty", "المخزون", "Stock", 2},
          {"suggested_reorder_qty", "الطلب المقترح", "Suggested order", 3}, {"risk", "الخطر", "Risk"}}},
        {"orchestration", "تنسيق الفروع", "Multi-branch plan", no_arguments, "get_ai_multi_branch_orchestration",
         {{"type", "النوع", "Type"}, {"product_name", "المنتج", "Product"}, {"branch_name", "الفرع", "Branch"},
          {"source_branch_name", "من فرع", "From branch"}, {"recommended_qty", "الكمية", "Quantity", 3},
          {"days_to_stockout", "أيام حتى النفاد", "Days to stock-out", 2}}},
    };
    return all;
}

}  // namespace orvessa::ui
