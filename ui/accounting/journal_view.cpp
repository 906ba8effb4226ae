// JournalView: a manual journal entry (date, description, lines with an account search) and the newest entries.
#include <QAbstractItemView>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "store/core/clock.hpp"
#include "ui/accounting/accounting_screens.hpp"
#include "ui/accounting/statement_tables.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {
namespace {

constexpr int kMaxMatches = 5;
constexpr size_t kRecentEntries = 20;

struct Account {
    int64_t id;
    QString code;
    QString name;
};

struct EntryLine {
    QLineEdit* account;
    QLineEdit* debit;
    QLineEdit* credit;
    QLineEdit* description;
    QStringListModel* matches;
    std::vector<int64_t> match_ids;
    int64_t account_id = 0;
};

// A field's amount: empty is 0; text that is not a number gives nothing.
std::optional<double> amount_of(const QLineEdit* field) {
    QString text = field->text().trimmed();
    if (text.isEmpty()) return 0.0;
    bool ok = false;
    double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

class JournalView : public BackofficeScreen {
public:
    explicit JournalView(const ScreenArgs& args) : BackofficeScreen(args, "screen_journal") {
        add_title("إنشاء قيد محاسبي جديد", "New journal entry");
        auto* header = new QHBoxLayout;
        auto* date_label = new QLabel(this);
        texts().bind_custom(date_label, [date_label] { date_label->setText(key_text("entry_date")); });
        m_date = field("journal_date", 140);
        m_date->setText(qs(today()));
        m_description = field("journal_description", 0);
        bind_pair(texts(), m_description, "placeholderText", "البيان العام للقيد", "Entry description");
        header->addWidget(date_label);
        header->addWidget(m_date);
        header->addWidget(m_description, 1);
        body()->addLayout(header);

        m_lines_grid = new QGridLayout;
        const std::pair<const char*, const char*> headings[] = {
            {"الحساب", "Account"}, {"مدين", "Debit"}, {"دائن", "Credit"}, {"بيان البند", "Line description"}};
        for (int column = 0; column < 4; ++column) {
            auto* label = new QLabel(this);
            bind_pair(texts(), label, "text", headings[column].first, headings[column].second);
            m_lines_grid->addWidget(label, 0, column);
        }
        m_lines_grid->setColumnStretch(0, 3);
        m_lines_grid->setColumnStretch(3, 2);
        body()->addLayout(m_lines_grid);

        auto* buttons = new QHBoxLayout;
        auto* add = new QPushButton(this);
        add->setObjectName("journal_add_line");
        bind_pair(texts(), add, "text", "➕ إضافة بند", "➕ Add line");
        set_variant(add, "plain");
        m_save = new QPushButton(this);
        m_save->setObjectName("journal_save");
        bind_pair(texts(), m_save, "text", "حفظ القيد المحاسبي", "Save journal entry");
        set_variant(m_save, "primary");
        buttons->addWidget(add);
        buttons->addStretch(1);
        buttons->addWidget(m_save);
        body()->addLayout(buttons);

        auto* recent = new QLabel(this);
        bind_pair(texts(), recent, "text", "آخر القيود المسجلة", "Latest entries");
        body()->addWidget(recent);
        m_recent = make_table(this, "journal_recent");
        body()->addWidget(m_recent, 1);
        texts().bind_custom(this, [this] { fill_table(m_recent, recent_columns(), m_recent_rows); });

        connect(add, &QPushButton::clicked, this, [this] { add_line()->account->setFocus(); });
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
        connect(m_description, &QLineEdit::returnPressed, this, [this] { m_lines.front().account->setFocus(); });
        reset_lines();
        run_calls({{"get_all_accounts", Json::array(), Json::object()}}, [this](const Json& results) {
            for (const Json& row : results[0])
                if (!row.contains("is_active") || row["is_active"] != 0)
                    m_accounts.push_back({row["id"].get<int64_t>(), value_text(row["code"]), tr_text(row["name"].get<std::string>())});
        });
        load_recent();
    }
    void on_reopen() override { load_recent(); }
    bool save_from_shortcut() override {
        save();
        return true;
    }

private:
    static std::vector<TableColumn> recent_columns() {
        return {{"entry_number", "# القيد", "Entry #"},
                {"entry_day", "التاريخ", "Date"},
                {"description", "البيان", "Description"},
                {"total_debit", "مدين", "Debit", 2},
                {"total_credit", "دائن", "Credit", 2}};
    }
    QLineEdit* field(const char* name, int width) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        if (width > 0) edit->setFixedWidth(width);
        return edit;
    }

    EntryLine* add_line() {
        int row = static_cast<int>(m_lines.size()) + 1;
        EntryLine line{field("journal_line_account", 0), field("journal_line_debit", 110), field("journal_line_credit", 110),
                       field("journal_line_description", 0), new QStringListModel(this), {}, 0};
        bind_pair(texts(), line.account, "placeholderText", "ابحث بالكود أو الاسم", "Search by code or name");
        for (QLineEdit* amount : {line.debit, line.credit}) amount->setPlaceholderText("0.00");
        auto* completer = new QCompleter(line.matches, line.account);
        completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        completer->setMaxVisibleItems(kMaxMatches);
        line.account->setCompleter(completer);
        m_lines.push_back(line);
        size_t index = m_lines.size() - 1;
        QWidget* widgets[] = {line.account, line.debit, line.credit, line.description};
        for (int column = 0; column < 4; ++column) m_lines_grid->addWidget(widgets[column], row, column);

        connect(line.account, &QLineEdit::textEdited, this, [this, index](const QString& text) { search(index, text); });
        connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
                [this, index](const QModelIndex& chosen) { choose(index, chosen.row()); });
        connect(line.account, &QLineEdit::returnPressed, this, [this, index] {
            if (m_lines[index].account_id == 0 && !m_lines[index].match_ids.empty()) choose(index, 0);
        });
        connect(line.debit, &QLineEdit::returnPressed, this, [this, index] { m_lines[index].credit->setFocus(); });
        connect(line.credit, &QLineEdit::returnPressed, this, [this, index] { m_lines[index].description->setFocus(); });
        connect(line.description, &QLineEdit::returnPressed, this, [this] { add_line()->account->setFocus(); });
        return &m_lines.back();
    }

    // At most five active accounts whose code or name holds the text, case aside.
    void search(size_t index, const QString& text) {
        EntryLine& line = m_lines[index];
        line.account_id = 0;
        line.account->setStyleSheet(QString());
        QStringList shown;
        line.match_ids.clear();
        QString wanted = text.trimmed();
        if (!wanted.isEmpty())
            for (const Account& account : m_accounts) {
                if (!account.code.contains(wanted, Qt::CaseInsensitive) && !account.name.contains(wanted, Qt::CaseInsensitive))
                    continue;
                shown << account.code + " | " + account.name;
                line.match_ids.push_back(account.id);
                if (shown.size() == kMaxMatches) break;
            }
        line.matches->setStringList(shown);
        if (!shown.isEmpty()) line.account->completer()->complete();
    }

    void choose(size_t index, int match) {
        EntryLine& line = m_lines[index];
        if (match < 0 || match >= static_cast<int>(line.match_ids.size())) return;
        line.account_id = line.match_ids[match];
        for (const Account& account : m_accounts)
            if (account.id == line.account_id) line.account->setText(account.code + " - " + account.name);
        line.account->setStyleSheet("background: #e3f2fd;");
        line.account->completer()->popup()->hide();
        line.debit->setFocus();
    }

    void reset_lines() {
        for (EntryLine& line : m_lines)
            for (QWidget* widget : {static_cast<QWidget*>(line.account), static_cast<QWidget*>(line.debit),
                                    static_cast<QWidget*>(line.credit), static_cast<QWidget*>(line.description)})
                widget->deleteLater();
        m_lines.clear();
        add_line();
        add_line();
    }

    void warn(const char* arabic, const char* english, SnackKind kind = SnackKind::Warning) {
        show_snack(this, pair_text(arabic, english), kind);
    }

    void save() {
        if (m_description->text().trimmed().isEmpty()) return warn("⚠️ يرجى إدخال بيان القيد العام", "⚠️ Enter the entry's description");
        Json lines = Json::array();
        double debit_sum = 0, credit_sum = 0;
        for (const EntryLine& line : m_lines) {
            auto debit = amount_of(line.debit);
            auto credit = amount_of(line.credit);
            if (!debit || !credit)
                return warn("⚠️ قيمة غير صالحة في المدين أو الدائن", "⚠️ A debit or credit is not a number", SnackKind::Failure);
            if (line.account_id == 0 || (*debit <= 0 && *credit <= 0)) continue;
            debit_sum += *debit;
            credit_sum += *credit;
            lines.push_back({{"account_id", line.account_id},
                             {"debit", *debit},
                             {"credit", *credit},
                             {"description", utf8(line.description->text())}});
        }
        if (lines.empty()) return warn("⚠️ لا توجد بنود صالحة للحفظ", "⚠️ No valid lines to save");
        if (std::fabs(debit_sum - credit_sum) > 0.01)
            return warn("⚠️ القيد غير متوازن!", "⚠️ The entry is not balanced!", SnackKind::Failure);
        Json kwargs = {{"entry_date", utf8(m_date->text().trimmed())},
                       {"description", utf8(m_description->text().trimmed())},
                       {"lines", lines},
                       {"user_id", context().current_user ? Json(context().current_user->id) : Json(nullptr)},
                       {"branch_id", current_branch_id(context())}};
        m_save->setEnabled(false);
        run_calls(
            {{"create_journal_entry", Json::array(), kwargs}},
            [this](const Json&) {
                m_save->setEnabled(true);
                warn("✅ تم حفظ القيد المحاسبي بنجاح", "✅ Journal entry saved", SnackKind::Success);
                m_description->clear();
                reset_lines();
                load_recent();
            },
            [this](const QString& message) {
                m_save->setEnabled(true);
                show_snack(this, pair_text("❌ خطأ في الحفظ: ", "❌ Save failed: ") + message, SnackKind::Failure);
            });
    }

    void load_recent() {
        run_calls({{"get_all_journal_entries", Json::array(), Json::object()}}, [this](const Json& results) {
            m_recent_rows = Json::array();
            for (const Json& entry : results[0]) {
                if (m_recent_rows.size() == kRecentEntries) break;
                Json row = entry;
                row["entry_day"] = entry["entry_date"].is_string() ? entry["entry_date"].get<std::string>().substr(0, 10) : "";
                if (entry["description"].is_string()) row["description"] = utf8(tr_text(entry["description"].get<std::string>()));
                m_recent_rows.push_back(row);
            }
            fill_table(m_recent, recent_columns(), m_recent_rows);
        });
    }

    QLineEdit* m_date;
    QLineEdit* m_description;
    QGridLayout* m_lines_grid;
    std::vector<EntryLine> m_lines;
    std::vector<Account> m_accounts;
    QPushButton* m_save;
    QTableWidget* m_recent;
    Json m_recent_rows = Json::array();
};

}  // namespace

Screen* make_journal_view(const ScreenArgs& args) { return new JournalView(args); }

}  // namespace orvessa::ui
