// StockAdjustmentsView: count a branch's products; each difference is posted as an adjustment movement with the
// reason the user gives.
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/backoffice/backoffice_screens.hpp"
#include "ui/backoffice/recent_documents.hpp"
#include "ui/backoffice/stock_lines_editor.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {
namespace {

// One adjustment kind: the key is what is sent to the store, the two texts are what the user sees.
struct AdjustmentType {
    const char* key;
    const char* arabic;
    const char* english;
};
// Feeds both the type box and the labels of the recent list, so a kind added here appears in both.
// The first entry is the one preselected in the form.
const AdjustmentType kTypes[] = {{"physical_count", "جرد فعلي", "Physical count"},
                                 {"damage", "تالف", "Damaged"},
                                 {"lost", "مفقود", "Lost"},
                                 {"found", "موجود زائد", "Found"}};

const std::vector<TableColumn> kRecentColumns = {
    {"adjustment_number", "الرقم", "Number"},        {"created_at", "التاريخ", "Date"},
    {"branch_name", "الفرع", "Branch"},              {"adjustment_type", "النوع", "Type"},
    {"lines", "البنود", "Lines", 0},                 {"net_difference", "صافي الفرق", "Net difference", 2},
    {"notes", "السبب", "Reason"},                    {"user_name", "المستخدم", "User"}};

// Overwrites the key with its label, so it must run on a copy made for display. For example,
// "damage" becomes "Damaged" in English. A key that is not in kTypes stays as it is.
void show_type_labels(Json& rows) {
    for (Json& row : rows)
        for (const AdjustmentType& type : kTypes)
            if (row.value("adjustment_type", "") == type.key) row["adjustment_type"] = utf8(pair_text(type.arabic, type.english));
}

// The form, the line editor and the recent list meet in post(): it gathers the input, sends one
// document and, on success, empties the form and reloads the list.
class StockAdjustmentsView : public BackofficeScreen {
public:
    explicit StockAdjustmentsView(const ScreenArgs& args) : BackofficeScreen(args, "screen_stock_adjustments") {
        add_title("تسويات المخزون", "Stock Adjustments");
        auto* form = new QFormLayout;
        m_branch = new QComboBox(this);
        m_branch->setObjectName("adjustment_branch");
        m_type = new QComboBox(this);
        m_type->setObjectName("adjustment_type");
        // The key travels as the item's data, so post() does not depend on the language of the
        // visible text.
        for (const AdjustmentType& type : kTypes) m_type->addItem(pair_text(type.arabic, type.english), type.key);
        m_reason = new QLineEdit(this);
        m_reason->setObjectName("adjustment_reason");
        form->addRow(pair_text("الفرع", "Branch"), m_branch);
        form->addRow(pair_text("نوع التسوية", "Adjustment type"), m_type);
        form->addRow(pair_text("السبب", "Reason"), m_reason);
        body()->addLayout(form);
        // The branch is passed as a function and not as a value, so the editor reads the current
        // choice at each lookup.
        m_lines = new StockLinesEditor(this, StockLinesEditor::Mode::Count, [this] { return branch(); });
        m_lines->setObjectName("adjustment_lines");
        body()->addWidget(m_lines, 2);
        m_post = new QPushButton(this);
        m_post->setObjectName("post_adjustment_button");
        bind_pair(texts(), m_post, "text", "✅ ترحيل التسوية", "✅ Post adjustment");
        set_variant(m_post, "primary");
        body()->addWidget(m_post);
        m_recent = new RecentDocumentsList(this, texts(), "recent_adjustments_table", "آخر التسويات", "Latest adjustments",
                                           "get_recent_stock_adjustments", kRecentColumns, show_type_labels);
        body()->addWidget(m_recent, 1);
        m_recent->reload();
        connect(m_post, &QPushButton::clicked, this, [this] { post(); });
        // Book quantities belong to one branch, so lines already entered must be read again when
        // the branch changes.
        connect(m_branch, &QComboBox::currentIndexChanged, this, [this] { m_lines->refresh_quantities(); });
        run_calls({{"get_all_branches", Json::array(), Json::object()}}, [this](const Json& results) {
            // Filling the box and choosing an entry would both emit currentIndexChanged and start
            // needless quantity reads. Lines added before this answer already used the current
            // branch through branch().
            const QSignalBlocker quiet(m_branch);
            fill_combo(m_branch, results[0], "name");
            // findData gives -1 when the current branch is not in the list; max turns that into
            // the first entry.
            m_branch->setCurrentIndex(std::max(0, m_branch->findData(QVariant::fromValue<qlonglong>(current_branch_id(context())))));
        });
    }

    // Returns true even when post() stops at a missing line or reason.
    bool save_from_shortcut() override {
        post();
        return true;
    }

private:
    // Until the branch list has arrived the box has no usable id, so the window's current branch
    // stands in.
    int64_t branch() const { return combo_id(m_branch) > 0 ? combo_id(m_branch) : current_branch_id(context()); }

    void post() {
        // Can be empty although the table has rows, because lines without a readable number are
        // left out.
        Json items = m_lines->items();
        if (items.empty()) {
            show_snack(this, pair_text("أضف منتجاً واحداً على الأقل", "Add at least one product"), SnackKind::Warning);
            return;
        }
        // Trimmed first, so a reason made of spaces counts as missing.
        QString reason = m_reason->text().trimmed();
        if (reason.isEmpty()) {
            show_snack(this, pair_text("اكتب سبب التسوية", "Enter the reason of the adjustment"), SnackKind::Warning);
            return;
        }
        // Each item carries the book quantity shown on screen as expected, next to the counted
        // one. The reason travels as notes, the key that the Reason column of the recent list
        // reads.
        Json kwargs = {{"branch_id", branch()}, {"user_id", nullptr}, {"adjustment_type", utf8(m_type->currentData().toString())},
                       {"items", items}, {"notes", utf8(reason)}};
        // Stops a second click from posting the same count while the call runs. Both callbacks
        // below have to enable the button again, or it would stay dead after a refusal.
        m_post->setEnabled(false);
        run_calls(
            {{"create_stock_adjustment", Json::array(), kwargs}},
            [this](const Json& results) {
                m_post->setEnabled(true);
                // The first result is itself an array, and its second element fills the %1 of the
                // message.
                show_snack(this, pair_text("✅ تم ترحيل التسوية %1", "✅ Adjustment %1 posted").arg(value_text(results[0][1])),
                           SnackKind::Success);
                // The form is emptied only on success, so after a failure the user still has the
                // counted lines and can try again.
                m_lines->clear();
                m_reason->clear();
                m_recent->reload();
            },
            [this](const QString&) { m_post->setEnabled(true); });
    }

    QComboBox* m_branch;
    QComboBox* m_type;
    QLineEdit* m_reason;
    StockLinesEditor* m_lines;
    QPushButton* m_post;
    RecentDocumentsList* m_recent;
};

}  // namespace

Screen* make_stock_adjustments_view(const ScreenArgs& args) { return new StockAdjustmentsView(args); }

}  // namespace orvessa::ui
