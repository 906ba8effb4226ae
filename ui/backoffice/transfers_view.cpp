// WarehouseTransfersView: moves products from one branch to another; the store writes each transfer whole or
// not at all (a shortage in the sending branch leaves both branches as they were).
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

// Column keys must match the fields of the returned rows. No shaping function is passed for this
// list, so the stored values are shown as they come.
const std::vector<TableColumn> kRecentColumns = {
    {"transfer_number", "الرقم", "Number"},       {"created_at", "التاريخ", "Date"},
    {"from_branch_name", "من فرع", "From"},       {"to_branch_name", "إلى فرع", "To"},
    {"lines", "البنود", "Lines", 0},              {"total_quantity", "إجمالي الكمية", "Total quantity", 2},
    {"notes", "ملاحظات", "Notes"},                {"user_name", "المستخدم", "User"}};

// Posting follows one path: the editor gives the items, the two boxes give the branches, and one
// call carries them all. The form is emptied only after that call succeeds.
class WarehouseTransfersView : public BackofficeScreen {
public:
    explicit WarehouseTransfersView(const ScreenArgs& args) : BackofficeScreen(args, "screen_transfers") {
        add_title("تحويلات المخازن", "Warehouse Transfers");
        auto* form = new QFormLayout;
        m_from = new QComboBox(this);
        m_from->setObjectName("transfer_from");
        m_to = new QComboBox(this);
        m_to->setObjectName("transfer_to");
        m_notes = new QLineEdit(this);
        m_notes->setObjectName("transfer_notes");
        form->addRow(pair_text("من فرع", "From branch"), m_from);
        form->addRow(pair_text("إلى فرع", "To branch"), m_to);
        form->addRow(pair_text("ملاحظات", "Notes"), m_notes);
        body()->addLayout(form);
        // Availability is that of the sending branch, so the editor asks m_from at each lookup. In
        // Move mode its Entered column starts empty.
        m_lines = new StockLinesEditor(this, StockLinesEditor::Mode::Move, [this] { return combo_id(m_from); });
        m_lines->setObjectName("transfer_lines");
        body()->addWidget(m_lines, 2);
        m_post = new QPushButton(this);
        m_post->setObjectName("post_transfer_button");
        bind_pair(texts(), m_post, "text", "🔁 تنفيذ التحويل", "🔁 Make the transfer");
        set_variant(m_post, "primary");
        body()->addWidget(m_post);
        m_recent = new RecentDocumentsList(this, texts(), "recent_transfers_table", "آخر التحويلات", "Latest transfers",
                                           "get_recent_warehouse_transfers", kRecentColumns);
        body()->addWidget(m_recent, 1);
        m_recent->reload();
        connect(m_post, &QPushButton::clicked, this, [this] { post(); });
        // Only the sender matters for the shown quantities; changing the receiver needs no new
        // read, so m_to has no such connection.
        connect(m_from, &QComboBox::currentIndexChanged, this, [this] { m_lines->refresh_quantities(); });
        run_calls({{"get_all_branches", Json::array(), Json::object()}}, [this](const Json& results) {
            // Keeps the filling and the preselection of the sender from starting quantity reads.
            // m_to needs no blocker, as nothing here listens to it.
            const QSignalBlocker quiet_from(m_from);
            fill_combo(m_from, results[0], "name");
            fill_combo(m_to, results[0], "name");
            // The sender starts as the window's current branch, or as the first entry when
            // findData returns -1.
            m_from->setCurrentIndex(std::max(0, m_from->findData(QVariant::fromValue<qlonglong>(current_branch_id(context())))));
            // Avoids starting with the same branch on both sides. If the sender and receiver both
            // stand at index 0, the receiver moves to index 1; with the sender at index 2 the
            // receiver stays at 0. With a single branch there is nothing else to choose.
            if (m_to->count() > 1 && m_to->currentIndex() == m_from->currentIndex()) m_to->setCurrentIndex(1);
        });
    }

    // Returns true even when post() stops because no quantity was entered.
    bool save_from_shortcut() override {
        post();
        return true;
    }

private:
    void post() {
        // Rows left empty, at 0 or below do not count, so a table full of products can still give
        // no items.
        Json items = m_lines->items();
        if (items.empty()) {
            show_snack(this, pair_text("أدخل كمية لمنتج واحد على الأقل", "Enter a quantity for at least one product"),
                       SnackKind::Warning);
            return;
        }
        // Notes are optional here, unlike the reason of an adjustment, and go out as an empty
        // string when nothing was typed. The typed quantities are not compared with the shown
        // availability; the store's answer decides.
        Json kwargs = {{"from_branch_id", combo_id(m_from)}, {"to_branch_id", combo_id(m_to)}, {"user_id", nullptr},
                       {"items", items}, {"notes", utf8(m_notes->text().trimmed())}};
        // Keeps a second click from sending the same transfer while the first is running. Success
        // and failure must each enable the button again.
        m_post->setEnabled(false);
        run_calls(
            {{"create_warehouse_transfer", Json::array(), kwargs}},
            [this](const Json& results) {
                m_post->setEnabled(true);
                // The number shown is the second element of the array returned by the call.
                show_snack(this, pair_text("✅ تم التحويل %1", "✅ Transfer %1 made").arg(value_text(results[0][1])),
                           SnackKind::Success);
                // Clearing waits for success, so a refused transfer keeps its lines and notes for
                // correction.
                m_lines->clear();
                m_notes->clear();
                // The new transfer appears in the list below only through this fresh read.
                m_recent->reload();
            },
            [this](const QString&) { m_post->setEnabled(true); });
    }

    QComboBox* m_from;
    QComboBox* m_to;
    QLineEdit* m_notes;
    StockLinesEditor* m_lines;
    QPushButton* m_post;
    RecentDocumentsList* m_recent;
};

}  // namespace

// The class is local to this file, so other code creates the screen through this function.
Screen* make_transfers_view(const ScreenArgs& args) { return new WarehouseTransfersView(args); }

}  // namespace orvessa::ui
