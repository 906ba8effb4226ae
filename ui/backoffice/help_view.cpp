// HelpView: every keyboard shortcut of the program, with where it works, in Arabic and in English side by side.
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/backoffice/backoffice_screens.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

const std::vector<Shortcut>& keyboard_shortcuts() {
    static const std::vector<Shortcut> list = {
        {"Ctrl+N", "أي مكان", "Anywhere", "إضافة منتج جديد (يفتح المنتجات)", "Add a new product (opens Products)"},
        {"Ctrl+S", "أي مكان", "Anywhere", "حفظ الشاشة الحالية", "Save the current screen"},
        {"Esc", "أي مكان", "Anywhere", "إغلاق التنبيهات المفتوحة", "Close open alerts"},
        {"Ctrl+P", "أي مكان", "Anywhere", "نقطة البيع", "Point of Sale"},
        {"Ctrl+G", "أي مكان", "Anywhere", "مساعد Gemini", "Gemini Assistant"},
        {"Shift+F1", "أي مكان", "Anywhere", "مركز المساعدة", "Help Center"},
        {"F1", "المنتجات", "Products", "إضافة منتج جديد", "Add a new product"},
        {"F2", "أي مكان", "Anywhere", "المنتجات", "Products"},
        {"F3", "أي مكان", "Anywhere", "العملاء", "Customers"},
        {"F4", "أي مكان", "Anywhere", "التقارير", "Reports"},
        {"F5", "أي مكان", "Anywhere", "الإعدادات", "Settings"},
        {"F6", "أي مكان", "Anywhere", "المخزون", "Inventory"},
        {"F7", "أي مكان", "Anywhere", "المشتريات", "Purchases"},
        {"F8", "أي مكان", "Anywhere", "الموظفين", "Employees"},
        {"F9", "أي مكان", "Anywhere", "لوحة التحكم", "Dashboard"},
        {"F10", "أي مكان", "Anywhere", "تتبع الطلبات", "Order Tracking"},
        {"F11", "أي مكان", "Anywhere", "الدرج النقدي", "Cash Drawer"},
        {"F12", "أي مكان", "Anywhere", "من نحن", "About Us"},
        {"Ctrl+F", "نقطة البيع", "Point of Sale", "الانتقال لحقل البحث", "Focus the search field"},
        {"Alt+0", "نقطة البيع", "Point of Sale", "كل الأصناف", "All categories"},
        {"Alt+1 … Alt+9", "نقطة البيع", "Point of Sale", "الصنف الأول … التاسع", "First … ninth category"},
        {"F12 / F11", "نقطة البيع", "Point of Sale", "نافذة الدفع", "Payment dialog"},
        {"F10", "نقطة البيع", "Point of Sale", "كاش سريع", "Fast cash"},
        {"F4", "نقطة البيع", "Point of Sale", "اختيار العميل", "Choose customer"},
        {"F3", "نقطة البيع", "Point of Sale", "حفظ السلة كعرض سعر", "Save the cart as a quotation"},
        {"Esc", "نقطة البيع", "Point of Sale", "تفريغ السلة", "Clear the cart"},
        {"Enter", "نقطة البيع", "Point of Sale", "إضافة الباركود الممسوح", "Add the scanned barcode"},
        {"F9", "نافذة الدفع", "Payment dialog", "دفع مركب", "Mixed payment"},
        {"F10 / F12", "نافذة الدفع", "Payment dialog", "دفع نقدي", "Cash payment"},
        {"F11", "نافذة الدفع", "Payment dialog", "دفع آجل", "Credit payment"},
        {"F3", "نافذة الدفع", "Payment dialog", "حفظ كعرض سعر", "Save as quotation"},
    };
    return list;
}

namespace {

class HelpView : public BackofficeScreen {
public:
    explicit HelpView(const ScreenArgs& args) : BackofficeScreen(args, "screen_tutorial") {
        add_title("مركز المساعدة", "Help Center");
        auto* caption = new QLabel(this);
        set_variant(caption, "caption");
        bind_pair(texts(), caption, "text", "اختصارات لوحة المفاتيح", "Keyboard shortcuts");
        body()->addWidget(caption);
        const auto& list = keyboard_shortcuts();
        auto* table = new QTableWidget(static_cast<int>(list.size()), 5, this);
        table->setObjectName("shortcuts_table");
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        table->setHorizontalHeaderLabels({"Key / المفتاح", "المكان", "Where", "الوظيفة", "Function"});
        for (size_t r = 0; r < list.size(); ++r) {
            const Shortcut& s = list[r];
            int c = 0;
            for (const char* text : {s.keys, s.where_ar, s.where_en, s.function_ar, s.function_en}) {
                auto* item = new QTableWidgetItem(qs(text));
                if (c == 0 || c == 2 || c == 4) item->setData(Qt::TextAlignmentRole, int(Qt::AlignLeft | Qt::AlignVCenter));
                if (c == 1 || c == 3) item->setData(Qt::TextAlignmentRole, int(Qt::AlignRight | Qt::AlignVCenter));
                table->setItem(static_cast<int>(r), c++, item);
            }
        }
        body()->addWidget(table, 1);
    }
};

}  // namespace

Screen* make_help_view(const ScreenArgs& args) { return new HelpView(args); }

}  // namespace orvessa::ui
