// orvessa-screenshots OUTDIR: shows the real window on the display it is given (Xvfb for the docs), on a
// demonstration store in a temporary folder, and saves what the display shows: login in Arabic, login in
// English, the main window of the administrator, the settings screen and its LAN card, the till with a filled cart
// and the returns desk, the four financial statements, the till's payment dialog, the cash drawer and the checks
// portfolio, and the order tracking, quotations and quick orders screens, each in both languages.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <iostream>
#include <optional>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "app/screenshot_orders.hpp"
#include "app/screenshot_web_store.hpp"
#include "app/section_screens.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "ui/shell/app_window.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/login_screen.hpp"
#include "ui/shell/main_layout.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
namespace fs = std::filesystem;

namespace {

// Reads the pixels from the screen instead of rendering the widget, so the window has to be shown
// and painted by then. An empty grab and a failed write both return false; callers add the negated
// result to their failure count.
bool save_window(QWidget& window, const fs::path& file) {
    QTest::qWait(400);  // let the display settle
    QPixmap shot = window.screen()->grabWindow(window.winId());
    bool saved = !shot.isNull() && shot.save(QString::fromStdString(file.string()), "PNG");
    std::cout << (saved ? "saved " : "FAILED ") << file.string() << std::endl;
    return saved;
}

// A sale of two lines, one earlier return of part of it, and the sale found again at the returns desk with
// a line ticked.
void prepare_returns_desk(Database& db, ui::AppWindow& window, ui::WindowContext& context) {
    // Returns the new product's id, which the sale and return lines below refer to. The cost is
    // set to half the price, so tea at 18 costs 9.
    auto product = [&](const char* name, const char* barcode, double price) {
        Json kwargs = {{"name", name},        {"barcode", barcode},  {"category_id", nullptr}, {"unit", "قطعة"},
                       {"cost_price", price / 2}, {"sell_price", price}, {"stock_qty", 40}};
        return db.call(Actor::local_owner(), "add_product", Json::array(), kwargs).get<int64_t>();
    };
    int64_t tea = product("شاي أخضر 250غ", "6251001", 18);
    int64_t sugar = product("سكر أبيض 1كغ", "6251002", 6.5);
    // 3 teas at 18 make 54 and 4 sugars at 6.5 make 26, which gives the 80 written as subtotal,
    // total and paid amount below. The figures are fixed by hand, so a changed price or quantity
    // means changing all of them.
    Json items = Json::array({{{"product_id", tea}, {"quantity", 3}, {"unit_price", 18}},
                              {{"product_id", sugar}, {"quantity", 4}, {"unit_price", 6.5}}});
    Json sale = {{"branch_id", 1},  {"user_id", 1},      {"customer_id", nullptr},   {"items", items},
                 {"subtotal", 80},  {"discount_type", nullptr}, {"discount_value", 0}, {"tax_rate", 0},
                 {"tax_amount", 0}, {"total", 80},       {"paid_amount", 80},        {"payment_method", "cash"}};
    int64_t invoice = db.call(Actor::local_owner(), "create_invoice", Json::array(), sale).get<int64_t>();
    // One of the four sugars comes back, so the desk later finds a sale with part of a line
    // already returned. This must follow create_invoice, whose id it carries.
    Json returned = {{"invoice_id", invoice}, {"branch_id", 1}, {"user_id", 1}, {"customer_id", nullptr},
                     {"items", Json::array({{{"product_id", sugar}, {"quantity", 1}, {"unit_price", 6.5}, {"total", 6.5}}})},
                     {"total", 6.5}, {"refund_method", "cash"}, {"reason", "عبوة تالفة"}};
    db.call(Actor::local_owner(), "create_return", Json::array(), returned);
    // create_invoice gives back only the id, while the desk is searched by invoice number, so the
    // number is read from the table.
    Json number = db.execute_query("SELECT invoice_number FROM invoices WHERE id = ?", Json::array({invoice}));

    context.main_layout->navigate_to("returns");
    ui::finish_background_work();
    auto* search = window.findChild<QLineEdit*>("returns_search");
    // The search text is the number of the original sale with "RET-" in front, not the number of
    // the return just made.
    search->setText(QString::fromStdString("RET-" + number[0]["invoice_number"].get<std::string>()));
    window.findChild<QPushButton*>("returns_search_button")->click();
    // The sale's lines appear only once the search has finished, so the tick box is looked up
    // after this. findChild gives a single match, which leaves one line ticked.
    ui::finish_background_work();
    if (auto* tick = window.findChild<QCheckBox*>("return_line_tick")) tick->setChecked(true);
}

// A shift opened with a float, a deposit in dollars, a withdrawal and an expense, on the cash drawer screen.
void prepare_cash_drawer(Database& db, ui::WindowContext& context) {
    auto call = [&](const char* name, Json args, Json kwargs = Json::object()) {
        return db.call(Actor::local_owner(), name, std::move(args), std::move(kwargs));
    };
    // The expense account is looked up by its code because the mapping takes an id. The mapping is
    // set before create_expense runs, so the expense below already has its account.
    Json expenses = db.execute_query("SELECT id FROM accounts WHERE code = '52'", Json::array());
    call("set_mapping_account", Json::array({"pos_expenses", expenses[0]["id"]}));
    // The shift is opened before any movement is recorded, and the screen is opened last, so its
    // first load already finds everything.
    call("open_shift", Json::array({1, 1, 500}));
    call("add_drawer_transaction", Json::array({1, 1, "pay_in", 200, nullptr, nullptr, "فكة من البنك"}));
    call("add_drawer_transaction", Json::array({1, 1, "pay_in", 50, nullptr, nullptr, "دفعة بالدولار", "USD", 3.7}));
    // A withdrawal is passed as a negative amount, whereas the deposits above and the expense
    // below are passed as positive ones.
    call("add_drawer_transaction", Json::array({1, 1, "pay_out", -35, nullptr, nullptr, "شراء أكياس"}));
    call("create_expense", Json::array({"كهرباء", 120, "فاتورة الكهرباء", 1, 1}));
    context.main_layout->navigate_to("cash_drawer");
    ui::finish_background_work();
}

// The payment dialog over the till, in the current language: the whole display, since the dialog is a
// window of its own.
bool save_payment_dialog(ui::AppWindow& window, const fs::path& file) {
    window.context().main_layout->navigate_to("pos");
    // The screen is fetched after navigating and not kept between calls, since a language switch
    // or a new login can replace it. Any other screen here counts as one failed picture.
    auto* till = dynamic_cast<ui::pos::PosScreen*>(window.context().main_layout->current_view_object());
    if (!till) return false;
    ui::finish_background_work();
    // Called once per language. A cart that still has items is used as it is, because scanning
    // again would add the same goods twice.
    if (till->cart().items.empty())
        for (const char* code : {"6221000000017", "6221000000024", "6221000000031", "2*6221000000048"}) {
            till->handle_barcode(code, false);
            QTest::qWait(250);
        }
    ui::finish_background_work();
    // This relies on the call returning while the dialog is still open: the lines below find it,
    // photograph it and close it themselves.
    till->request_checkout(ui::pos::CheckoutAction::Pay);
    ui::finish_background_work();
    // Found by object name among the window's children, so the dialog needs both that name and the
    // window as an ancestor.
    auto* dialog = window.findChild<QDialog*>("pos_payment_dialog");
    if (!dialog) return false;
    if (!QTest::qWaitForWindowExposed(dialog)) std::cout << "the payment dialog was not exposed" << std::endl;
    QTest::qWait(400);
    // Window 0 stands for the whole screen; grabbing the main window by its id, as save_window
    // does, is not meant for a separate dialog window.
    QPixmap shot = window.screen()->grabWindow(0);
    bool saved = !shot.isNull() && shot.save(QString::fromStdString(file.string()), "PNG");
    std::cout << (saved ? "saved " : "FAILED ") << file.string() << std::endl;
    // Rejecting closes the dialog without confirming a payment, and keeps it out of the pictures
    // that follow.
    dialog->reject();
    ui::finish_background_work();
    return saved;
}

// A few months of bookkeeping (capital, cash and credit sales, purchases, expenses, salaries), then each of the
// four statements for the first quarter, in Arabic and in English.
int save_statements(Database& db, ui::AppWindow& window, ui::WindowContext& context, const fs::path& out) {
    // Turns an account code into the id that journal lines need, so the postings below can be
    // written with codes.
    auto id = [&](const char* code) { return db.call(Actor::local_owner(), "get_account_id_by_code", Json::array({code}), Json::object()); };
    // Posts one entry of two lines with the same amount on the debit and the credit side, so each
    // entry balances by construction.
    auto post = [&](const char* date, const char* text, const char* debit, const char* credit, double amount) {
        db.call(Actor::local_owner(), "create_journal_entry",
                Json::array({date, text, Json::array({{{"account_id", id(debit)}, {"debit", amount}, {"description", text}},
                                                      {{"account_id", id(credit)}, {"credit", amount}, {"description", text}}})}),
                Json::object());
    };
    post("2026-01-02", "رأس المال المدفوع", "111", "31", 50000);
    post("2026-01-03", "إيداع في البنك", "112", "111", 40000);
    // Amounts grow by month: January buys 13500 and sells 20800 for cash. Over the quarter these
    // entries give sales of 92700 against costs of 36000, expenses of 9600 and salaries of 13500,
    // a profit of 33600. Assets then come to 113600, equal to 30000 owed to suppliers plus 50000
    // capital and that profit.
    for (int month = 1; month <= 3; ++month) {
        // The fixed zero in front suits single-digit months only, which is enough for one to
        // three.
        std::string m = "2026-0" + std::to_string(month);
        // The temporary string behind c_str() lives until the whole call has ended, and `post`
        // copies the text into its entry before that.
        post((m + "-05").c_str(), "شراء بضاعة", "114", "211", 12000 + 1500 * month);
        post((m + "-10").c_str(), "مبيعات نقدية", "111", "41", 18500 + 2300 * month);
        post((m + "-10").c_str(), "تكلفة المبيعات", "51", "114", 9800 + 1100 * month);
        post((m + "-15").c_str(), "مبيعات آجلة", "113", "41", 6400 + 700 * month);
        post((m + "-20").c_str(), "إيجار ومصروفات", "52", "111", 3200);
        post((m + "-28").c_str(), "رواتب الموظفين", "53", "112", 4500);
        post((m + "-28").c_str(), "سداد للموردين", "211", "112", 5000);
    }
    int failures = 0;
    for (const char* section : {"trial_balance", "income_statement", "balance_sheet", "general_ledger"}) {
        context.main_layout->navigate_to(section);
        ui::finish_background_work();
        // The first quarter (the screen is built afresh on a language switch).
        auto show_quarter = [&] {
            // Asked for on each run because the previous language's screen may be gone.
            QWidget* screen = context.main_layout->current_view_object();  // not a screen left from before
            // Date and account fields are set only where the current statement has them; the
            // refresh button is required on all four.
            if (auto* from = screen->findChild<QDateEdit*>("report_from")) from->setDate(QDate(2026, 1, 1));
            if (auto* to = screen->findChild<QDateEdit*>("report_to")) to->setDate(QDate(2026, 3, 31));
            // Picks the first entry whose text starts with the cash account's code, so the match
            // does not depend on the account name, which may change with the language.
            if (auto* account = screen->findChild<QComboBox*>("report_account"))
                account->setCurrentIndex(account->findText("111", Qt::MatchStartsWith));
            screen->findChild<QPushButton*>("report_refresh")->click();
            ui::finish_background_work();
            QTest::qWait(300);
        };
        show_quarter();
        failures += !save_window(window, out / (std::string(section) + "_ar.png"));
        ui::apply_language("en");
        ui::finish_background_work();
        show_quarter();
        failures += !save_window(window, out / (std::string(section) + "_en.png"));
        // The next section's first picture is named as Arabic and taken without a switch, so each
        // round has to end in Arabic.
        ui::apply_language("ar");
        ui::finish_background_work();
    }
    return failures;
}

// A few incoming checks, one already cleared, shown in the checks portfolio with all statuses listed.
void prepare_checks_portfolio(Database& db, ui::AppWindow& window, ui::WindowContext& context) {
    // Columns are check number, bank, branch, amount and due date; the amount is text here and is
    // converted when the check is built. The drawer names below pair with these rows by position.
    const char* const checks[][5] = {{"100245", "بنك فلسطين", "رام الله", "1250", "2026-01-20"},
                                     {"553018", "بنك القدس", "نابلس", "830.5", "2026-02-05"},
                                     {"771902", "البنك العربي", "الخليل", "2400", "2026-03-01"}};
    const char* const drawers[] = {"شركة النور للتجارة", "محمد عودة", "مخابز الأمل"};
    for (int i = 0; i < 3; ++i) {
        Json data = {{"check_number", checks[i][0]}, {"bank_name", checks[i][1]}, {"branch_name", checks[i][2]},
                     {"amount", std::stod(checks[i][3])}, {"due_date", checks[i][4]}, {"type", "incoming"},
                     {"drawer_name", drawers[i]}, {"notes", "إضافة يدوية"}};
        int64_t id = db.call(Actor::local_owner(), "add_check", Json::array({data}), Json::object()).get<int64_t>();
        // Only the first check is cleared, so the list shows a cleared one beside two that are
        // not.
        if (i == 0) db.call(Actor::local_owner(), "apply_check_clearing", Json::array({id, 1, 1}), Json::object());
    }
    context.main_layout->navigate_to("checks");
    ui::finish_background_work();
    // The first entry of the filter lists all statuses; changing it can start a new load, hence
    // the second wait.
    if (auto* status = window.findChild<QComboBox*>("checks_status")) status->setCurrentIndex(0);
    ui::finish_background_work();
}

}  // namespace

// Runs every scene in one window on one store, so data added for one picture is still there for
// the later ones and the order of scenes matters. Returns 0 when all pictures were saved, 1 when
// one or more failed and 2 for wrong arguments. A wait that times out only prints a message and is
// not counted itself.
int main(int argc, char** argv) {
    // With "web-store URL KEY SECRET" it takes only the web store screen's pictures, against that store.
    if (argc < 2 || (argc > 2 && (argc != 6 || std::string(argv[2]) != "web-store"))) {
        std::cerr << "usage: orvessa-screenshots OUTDIR [web-store URL KEY SECRET]" << std::endl;
        return 2;
    }
    std::optional<WebStoreAccess> web_store;
    // The check above lets six arguments through only with the word "web-store", so the count
    // alone decides here.
    if (argc == 6) web_store = WebStoreAccess{argv[3], argv[4], argv[5]};
    fs::path out = argv[1];
    fs::create_directories(out);
    // The process id keeps the stores of two runs at the same time apart.
    fs::path folder = fs::temp_directory_path() / ("orvessa-shots-" + std::to_string(::getpid()));
    fs::create_directories(folder);

    QApplication app(argc, argv);
    ui::apply_theme(app);
    i18n::install_arabic_translator();
    int failures = 0;
    {
        // The braces around this part end the lives of the window and the database before the
        // temporary folder is removed at the end.
        Database db((folder / "orvesa_pos.db").string());
        db.initialize();
        db.call(Actor::local_owner(), "init_default_permissions", Json::array(), Json::object());
        Json admin = db.execute_query("SELECT id FROM users WHERE username = 'admin'", Json::array());
        // Gives the administrator a known password; the same text is typed into the login form
        // below, twice, so all three places must agree.
        db.call(Actor::local_owner(), "change_password", Json::array({admin[0]["id"], "demo-admin"}), Json::object());
        db.set_setting("setup_completed", "1");
        db.set_setting("first_login_pref_done", "1");
        db.set_setting("language", "ar");

        // Context and sync are declared before the window, so the window is destroyed first, while
        // what it points to still exists. The sync object is never started here.
        ui::WindowContext context;
        ui::UnconfiguredSync sync;
        context.db = &db;
        // Fixed names instead of this computer's own keep the pictures the same wherever they are
        // taken.
        context.machine_id = "WS-DEMO000000000001";
        context.computer_name = "DEMO-PC";
        context.sync_engine = &sync;
        ui::register_section_screens();
    ui::AppWindow window(context);
        ui::style_application_window(&window);
        window.move(0, 0);
        window.go("/login");
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) std::cout << "the window was not exposed" << std::endl;

        failures += !save_window(window, out / "login_ar.png");
        // The pointer is used again after the first switch, so it counts on the login screen
        // surviving its own language change.
        auto* login = qobject_cast<ui::LoginScreen*>(window.view());
        login->change_language("en");
        failures += !save_window(window, out / "login_en.png");
        login->change_language("ar");

        window.findChild<QLineEdit*>("username")->setText("admin");
        window.findChild<QLineEdit*>("password")->setText("demo-admin");
        window.findChild<QPushButton*>("login_button")->click();
        if (!QTest::qWaitFor([&] { return window.route() == "/main"; }, 10000)) std::cout << "login failed" << std::endl;
        QTest::qWait(300);
        // This message may or may not appear after login; it is closed so that it does not stay
        // open over the main window.
        if (auto* message = window.findChild<QDialog*>("founder_message")) message->reject();
        if (web_store) {
            // This function already returns a number of failures, so it is added as it is, unlike
            // the negated result of save_window.
            failures += save_web_store_screen(db, context, *web_store,
                                              [&](const std::string& name) { return save_window(window, out / name); });
            // This early return does not reach the clean-up at the end, so the folder is removed
            // here too.
            fs::remove_all(folder);
            return failures == 0 ? 0 : 1;
        }
        failures += !save_window(window, out / "main_admin.png");

        // The LAN section of the settings, with a device of each status.
        db.get_connection().execute(
            "INSERT INTO lan_devices (machine_id, device_name, status, last_seen, secret) VALUES "
            "('WS-5E78ACBEA125E9AA', 'CASHIER-2', 'pending', '2026-03-15 09:12:00', 'a1'), "
            "('WS-0B41D2C9E7F30A16', 'CASHIER-1', 'approved', '2026-03-14 08:03:00', 'b2'), "
            "('WS-9F00AA31C4D2E871', 'LAPTOP-OLD', 'blocked', '2026-03-01 17:40:00', 'c3')",
            Json::array());
        // The settings screen loads its rights, then its cards, then each card its list.
        db.set_setting("store_name", "سوبرماركت الأمل");
        db.set_setting("store_phone", "0599123456");
        db.set_setting("store_address", "رام الله - شارع الإرسال");
        context.main_layout->navigate_to("settings");
        for (int i = 0; i < 4; ++i) ui::finish_background_work();
        failures += !save_window(window, out / "settings_ar.png");
        ui::apply_language("en");
        ui::finish_background_work();
        failures += !save_window(window, out / "settings_en.png");
        ui::apply_language("ar");
        ui::finish_background_work();
        // The LAN card further down the same page.
        if (auto* scroll = window.findChild<QScrollArea*>("settings_scroll"))
            if (auto* lan = window.findChild<QWidget*>("lan_card")) scroll->ensureWidgetVisible(lan, 0, 400);
        failures += !save_window(window, out / "lan_settings_ar.png");
        ui::apply_language("en");
        ui::finish_background_work();
        failures += !save_window(window, out / "lan_settings_en.png");
        ui::apply_language("ar");
        ui::finish_background_work();
        // Scrolls back to the top, undoing the move to the LAN card.
        if (auto* scroll = window.findChild<QScrollArea*>("settings_scroll")) scroll->ensureVisible(0, 0);

        // The till: a few products, a promotion and a bundle offer, then a cart filled by scanning.
        const char* const demo[][4] = {{"حليب طازج 1 لتر", "6221000000017", "4.5", "40"},
                                       {"خبز عربي", "6221000000024", "2", "120"},
                                       {"جبنة بيضاء", "6221000000031", "18", "12"},
                                       {"عصير برتقال", "6221000000048", "6", "30"},
                                       {"قهوة عربية 250غ", "6221000000055", "22", "8"},
                                       {"شاي أخضر", "6221000000062", "9.5", "0"},
                                       {"أرز بسمتي 5 كغ", "6221000000079", "35", "15"},
                                       {"زيت زيتون 1 لتر", "6221000000086", "42", "-2"}};
        std::vector<int64_t> ids;
        // Columns are name, barcode, price and stock. The ids keep the row order, which the
        // promotions below rely on. One row has a stock of 0 and one of -2, so the store holds
        // goods that are sold out and goods below zero.
        for (const auto& row : demo)
            ids.push_back(db.call(Actor::local_owner(), "add_product", Json::array(),
                                  {{"name", row[0]}, {"barcode", row[1]}, {"category_id", nullptr}, {"unit", "قطعة"},
                                   {"cost_price", 1}, {"sell_price", std::stod(row[2])}, {"stock_qty", std::stod(row[3])}})
                              .get<int64_t>());
        // Ten percent off the milk alone: 4.5 becomes 4.05. The dates run from 2000 to 2100, so
        // both offers are in force on whatever day the tool is run.
        db.call(Actor::local_owner(), "add_promotion",
                Json::array({"خصم الحليب", "percentage", 10, "2000-01-01", "2100-12-31", Json::array({ids[0]})}), Json::object());
        db.call(Actor::local_owner(), "add_promotion",
                Json::array({"فطور", "bundle_2", 5, "2000-01-01", "2100-12-31", Json::array({ids[0], ids[1]})}), Json::object());
        db.set_setting("tax_rate", "0");
        window.context().main_layout->navigate_to("pos");
        auto* till = dynamic_cast<ui::pos::PosScreen*>(window.context().main_layout->current_view_object());
        // Products and promotions load separately, and scanning waits for both so that the codes
        // are known and the offers can apply to the cart.
        if (!QTest::qWaitFor([&] { return till && !till->loading() && till->promotions_loaded(); }, 10000)) std::cout << "gave up waiting" << std::endl;
        ui::finish_background_work();
        for (const char* code : {"6221000000017", "6221000000024", "6221000000031", "2*6221000000048"}) {
            // The event loop runs for a moment after each code, so one scan is dealt with before
            // the next arrives.
            till->handle_barcode(code, false);
            QTest::qWait(250);
        }
        ui::finish_background_work();
        failures += !save_window(window, out / "pos_ar.png");

        // English: log out, switch the language on the login screen, log in again; the carts stay with the window.
        window.context().main_layout->logout();
        if (!QTest::qWaitFor([&] { return window.route() == "/login"; }, 5000)) std::cout << "gave up waiting" << std::endl;
        // The login screen is fetched again because `login` points to the one from before the
        // first login.
        if (auto* again = qobject_cast<ui::LoginScreen*>(window.view())) {
            again->change_language("en");
            window.findChild<QLineEdit*>("username")->setText("admin");
            window.findChild<QLineEdit*>("password")->setText("demo-admin");
            window.findChild<QPushButton*>("login_button")->click();
            if (!QTest::qWaitFor([&] { return window.route() == "/main"; }, 10000)) std::cout << "gave up waiting" << std::endl;
            QTest::qWait(300);
            if (auto* message = window.findChild<QDialog*>("founder_message")) message->reject();
            window.context().main_layout->navigate_to("pos");
            // A new till screen belongs to this login, so the loading wait is repeated on it and
            // the earlier `till` pointer is not used.
            auto* english = dynamic_cast<ui::pos::PosScreen*>(window.context().main_layout->current_view_object());
            if (!QTest::qWaitFor([&] { return english && !english->loading() && english->promotions_loaded(); }, 10000)) std::cout << "gave up waiting" << std::endl;
            ui::finish_background_work();
            QTest::qWait(300);
            failures += !save_window(window, out / "pos_en.png");
        }
        ui::finish_background_work();

        // The interface is still in English from the second login, so the English picture comes
        // first. The switch to Arabic afterwards is also what save_statements needs for its first
        // picture.
        prepare_returns_desk(db, window, context);
        failures += !save_window(window, out / "returns_en.png");
        ui::apply_language("ar");
        ui::finish_background_work();
        failures += !save_window(window, out / "returns_ar.png");

        failures += save_statements(db, window, context, out);
        // save_statements leaves the interface in Arabic, which the file name here depends on; the
        // English dialog is taken further down, after the next switch.
        failures += !save_payment_dialog(window, out / "checkout_payment_ar.png");

        prepare_cash_drawer(db, context);
        failures += !save_window(window, out / "cash_drawer_ar.png");
        ui::apply_language("en");
        ui::finish_background_work();
        failures += !save_window(window, out / "cash_drawer_en.png");
        failures += !save_payment_dialog(window, out / "checkout_payment_en.png");

        // English comes first again, as the cash drawer pictures ended in that language.
        prepare_checks_portfolio(db, window, context);
        failures += !save_window(window, out / "checks_en.png");
        ui::apply_language("ar");
        ui::finish_background_work();
        failures += !save_window(window, out / "checks_ar.png");

        failures += save_order_screens(db, context, [&](const std::string& name) { return save_window(window, out / name); });
    }
    // Runs after the block has closed the store, so no open database file is left in the folder.
    fs::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
