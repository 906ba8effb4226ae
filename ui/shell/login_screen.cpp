// The login screen: opening, layout, language/currency switching and the two ways to log in.
#include "ui/shell/login_screen.hpp"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/language.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/core/store.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/code_bootstrap.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui {
namespace {

// Shows the login page and carries a login from the typed text to the success callback. Saved
// language and currency are applied first, then the widgets are built and their texts bound, so
// that a language change can refill them in place. On a first run the login stays locked until the
// preferences are confirmed. A login attempt runs its store call in the background and hands the
// result to one common end, which unlocks the page and either passes the user on or shows an
// error. An access code unknown to the store may first lead to a restore from the cloud.
const char* english_currency_name(const std::string& code) {
    static const std::pair<const char*, const char*> names[] = {
        {"ILS", "Israeli shekel"},  {"USD", "US dollars"},      {"JOD", "Jordanian dinar"}, {"EUR", "Euro"},
        {"GBP", "British pounds"},  {"SAR", "Saudi riyal"},     {"EGP", "Egyptian pound"},  {"TRY", "Turkish lira"},
        {"AED", "Emirati dirham"},  {"INR", "Indian rupee"},    {"KWD", "Kuwaiti dinar"},   {"BHD", "Bahraini dinar"},
        {"QAR", "Qatari riyal"},    {"OMR", "Omani riyal"},     {"DZD", "Algerian dinar"},  {"MAD", "Moroccan dirham"},
        {"LBP", "Lebanese pound"}};
    // The comparison is exact, so codes must be in upper case. A null result tells the caller to
    // keep the name from the store.
    for (const auto& [known, name] : names)
        if (code == known) return name;
    return nullptr;
}

std::string text_field(const Json& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Upper case matters beyond looks: bootstrap_from_code() compares the "ORV-" prefix exactly, so "
// orv-12 " has to become "ORV-12" first.
std::string upper_trimmed(const QString& text) { return utf8(text.trimmed().toUpper()); }

// The reveal-password mark, drawn so that it needs no image file.
QIcon eye_icon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor& colour = theme_colours().muted_text;
    painter.setPen(QPen(colour, 2.5));
    QPainterPath outline;
    outline.moveTo(3, 16);
    // Two curves between (3,16) and (29,16) form the eye. A quadratic curve reaches only halfway
    // to its control point, so the lids lie at y = 9.5 and y = 22.5, and the pupil, from 11 to 21,
    // fits between them.
    outline.quadTo(16, 3, 29, 16);
    outline.quadTo(16, 29, 3, 16);
    painter.drawPath(outline);
    painter.setBrush(colour);
    painter.drawEllipse(QPoint(16, 16), 5, 5);
    return QIcon(pixmap);
}

// A login operation run off the UI thread; a store error becomes the message shown instead of a user.
Json login_call(Store& db, const char* name, const Json& args, std::string& error) {
    try {
        return db.call(Actor::anonymous(), name, args, Json::object());
    } catch (const std::exception& failure) {
        error = failure.what();
        // A null value is not an object, so finish() takes it as a failed login.
        return nullptr;
    }
}

// The active currencies; the list stays usable (with "ILS" alone) when they cannot be read.
Json read_currencies(Store& db) {
    try {
        return db.call(Actor::anonymous(), "get_all_currencies", Json::array(), Json::object());
    } catch (const std::exception& error) {
        log::debug("CURRENCY_LIST_ERR", error.what());
        return Json::array();
    }
}

}  // namespace

std::vector<CurrencyOption> currency_options(const Json& currencies) {
    std::vector<CurrencyOption> options;
    for (const Json& row : currencies) {
        if (!row.is_object()) continue;
        // A row without is_active counts as active; a numeric 0 drops it.
        if (auto active = row.find("is_active"); active != row.end() && active->is_number() && active->get<int>() == 0)
            continue;
        std::string code = text_field(row, "code");
        if (code.empty()) continue;
        std::string name = text_field(row, "name");
        // Only the name is replaced, and only for a code in the table. With symbol "$" and code
        // "USD" the label becomes "$ US dollars (USD)"; an unlisted code keeps its stored name in
        // English too.
        if (i18n::is_english())
            if (const char* english = english_currency_name(code)) name = english;
        options.push_back({code, text_field(row, "symbol") + " " + name + " (" + code + ")"});
    }
    // The result is never empty, so the list built from it has a valid index 0.
    if (options.empty()) options.push_back({"ILS", "ILS"});
    return options;
}

// The order matters: the saved choices are read and applied before any widget exists, because the
// bound fill functions read them from i18n and the context. The bindings object comes before the
// two build functions that use it, and fill_currencies() and apply_direction() need the widgets
// that build_form() creates.
LoginScreen::LoginScreen(WindowContext& context, std::function<void(const Json&)> on_login_success, QWidget* parent)
    : QWidget(parent), m_context(context), m_on_login_success(std::move(on_login_success)),
      m_currencies(std::make_unique<Json>(Json::array())) {
    setObjectName("login_screen");
    Store& db = *m_context.db;
    std::string language = db.get_setting("language", "ar").value_or("ar");
    // Any other stored value, such as "fr", falls back to Arabic, since the page offers just these
    // two languages.
    if (language != "ar" && language != "en") language = "ar";
    std::string currency = db.get_setting("currency", "ILS").value_or("ILS");
    // Only a stored "1" counts as done, so a store without the setting starts locked. build_form()
    // reads this value for the preferences box and the login button, so it must be set before that
    // call.
    m_pending = db.get_setting("first_login_pref_done", "0").value_or("0") != "1";
    apply_language(language);
    i18n::set_currency(currency);
    m_context.language = language;
    m_context.currency = currency;
    *m_currencies = read_currencies(db);

    m_texts = new i18n::TextBindings(this);
    auto* outer = new QVBoxLayout(this);
    m_card = new QFrame(this);
    m_card->setObjectName("login_card");
    m_card_layout = new QBoxLayout(QBoxLayout::LeftToRight, m_card);
    m_card_layout->setContentsMargins(28, 28, 28, 28);
    m_card_layout->setSpacing(28);
    m_card_layout->addWidget(build_features(), 1);
    m_card_layout->addWidget(build_form(), 1);
    outer->addStretch();
    outer->addWidget(m_card, 0, Qt::AlignCenter);
    outer->addStretch();
    fill_currencies();
    apply_direction();
    m_username->setFocus();
}

// Defined here, where the full JSON header is included, because unique_ptr needs the complete type
// to delete m_currencies.
LoginScreen::~LoginScreen() = default;

// The logo letter and the product name are fixed text; the other labels are bound through m_texts
// so that they follow a language change.
QWidget* LoginScreen::build_features() {
    auto* panel = new QFrame(m_card);
    panel->setObjectName("feature_panel");
    auto* column = new QVBoxLayout(panel);
    auto* logo = new QLabel("O", panel);
    logo->setFixedSize(72, 72);
    logo->setObjectName("login_logo");
    logo->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel("Orvessa", panel);
    title->setObjectName("product_name");
    auto* subtitle = new QLabel(panel);
    subtitle->setObjectName("integrated_system");
    m_texts->bind_key(subtitle, "text", "integrated_system");
    column->addWidget(logo);
    column->addWidget(title);
    column->addWidget(subtitle);
    static const std::pair<const char*, const char*> lines[] = {
        {"• واجهة سريعة ومناسبة للكاشير.", "• Fast, cashier-friendly interface."},
        {"• يدعم العربية والإنجليزية فوراً.", "• Arabic and English with instant switch."},
        {"• تغيير اللغة/العملة متاح لاحقاً من الإعدادات.", "• Language/currency can be changed later in Settings."}};
    for (const auto& [ar, en] : lines) {
        auto* line = new QLabel(panel);
        line->setObjectName("feature_line");
        line->setWordWrap(true);
        bind_pair(*m_texts, line, "text", ar, en);
        column->addWidget(line);
    }
    column->addStretch();
    return panel;
}

// Creates the input widgets that the rest of the class uses through its member pointers, so it
// must run before fill_currencies(), apply_direction() and any login attempt. The currency list is
// left empty here and is filled afterwards.
QWidget* LoginScreen::build_form() {
    auto* panel = new QWidget(m_card);
    auto* column = new QVBoxLayout(panel);
    column->setSpacing(8);
    auto* title = new QLabel(panel);
    title->setObjectName("login_title");
    bind_pair(*m_texts, title, "text", "تسجيل الدخول", "Sign in");
    column->addWidget(title);

    auto* lists = new QHBoxLayout;
    auto* language_column = new QVBoxLayout;
    auto* language_label = new QLabel(panel);
    m_texts->bind_key(language_label, "text", "select_language");
    m_language = new QComboBox(panel);
    m_language->setObjectName("language_combo");
    // The entries are themselves translated, so the whole list is rebuilt on a language change.
    // Signals are blocked because clearing and refilling would otherwise announce index changes
    // nobody chose. The order of the items must match the index set at the end: 0 for Arabic, 1
    // for English.
    m_texts->bind_custom(m_language, [this] {
        QSignalBlocker block(m_language);
        m_language->clear();
        m_language->addItem(key_text("language_arabic"), "ar");
        m_language->addItem(key_text("language_english"), "en");
        m_language->setCurrentIndex(i18n::is_english() ? 1 : 0);
    });
    // The activated signal comes from a choice by the user and not from setCurrentIndex(), so
    // refilling the list during a language change does not start another one.
    connect(m_language, &QComboBox::activated, this,
            [this](int index) { change_language(utf8(m_language->itemData(index).toString())); });
    language_column->addWidget(language_label);
    language_column->addWidget(m_language);
    auto* currency_column = new QVBoxLayout;
    auto* currency_label = new QLabel(panel);
    m_texts->bind_key(currency_label, "text", "select_currency");
    m_currency = new QComboBox(panel);
    m_currency->setObjectName("currency_combo");
    connect(m_currency, &QComboBox::activated, this,
            [this](int index) { change_currency(utf8(m_currency->itemData(index).toString())); });
    currency_column->addWidget(currency_label);
    currency_column->addWidget(m_currency);
    lists->addLayout(language_column);
    lists->addLayout(currency_column);
    column->addLayout(lists);

    auto* quick = new QHBoxLayout;
    m_quick_ar = new QPushButton(qs("العربية"), panel);
    m_quick_ar->setObjectName("quick_ar");
    m_quick_en = new QPushButton("English", panel);
    m_quick_en->setObjectName("quick_en");
    connect(m_quick_ar, &QPushButton::clicked, this, [this] { change_language("ar"); });
    connect(m_quick_en, &QPushButton::clicked, this, [this] { change_language("en"); });
    quick->addWidget(m_quick_ar);
    quick->addWidget(m_quick_en);
    column->addLayout(quick);

    m_prefs_box = new QFrame(panel);
    m_prefs_box->setObjectName("prefs_box");
    auto* prefs = new QVBoxLayout(m_prefs_box);
    auto* prefs_title = new QLabel(m_prefs_box);
    prefs_title->setObjectName("prefs_title");
    bind_pair(*m_texts, prefs_title, "text", "إعداد أول تشغيل", "First-time setup");
    auto* prefs_text = new QLabel(m_prefs_box);
    prefs_text->setWordWrap(true);
    bind_pair(*m_texts, prefs_text, "text", "اختر اللغة والعملة الآن لاعتمادها مباشرة قبل تسجيل الدخول.",
              "Choose language and currency now to apply them before login.");
    auto* prefs_apply = new QPushButton(m_prefs_box);
    prefs_apply->setObjectName("prefs_apply");
    set_variant(prefs_apply, "primary");
    bind_pair(*m_texts, prefs_apply, "text", "اعتماد الاختيار والمتابعة", "Apply selection and continue");
    connect(prefs_apply, &QPushButton::clicked, this, [this] { confirm_preferences(); });
    prefs->addWidget(prefs_title);
    prefs->addWidget(prefs_text);
    prefs->addWidget(prefs_apply);
    m_prefs_box->setVisible(m_pending);
    column->addWidget(m_prefs_box);

    m_username = new QLineEdit(panel);
    m_username->setObjectName("username");
    m_texts->bind_key(m_username, "placeholderText", "username");
    m_password = new QLineEdit(panel);
    m_password->setObjectName("password");
    m_password->setEchoMode(QLineEdit::Password);
    m_texts->bind_key(m_password, "placeholderText", "password");
    QAction* reveal = m_password->addAction(eye_icon(), QLineEdit::TrailingPosition);
    reveal->setObjectName("reveal_password");
    connect(reveal, &QAction::triggered, this, [this] {
        m_password->setEchoMode(m_password->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
    });
    auto* or_label = new QLabel(panel);
    or_label->setAlignment(Qt::AlignCenter);
    bind_pair(*m_texts, or_label, "text", "أو", "or");
    auto* code_label = new QLabel(panel);
    bind_pair(*m_texts, code_label, "text", "كود دخول الجهاز", "Device Access Code");
    m_code = new QLineEdit(panel);
    m_code->setObjectName("access_code");
    m_code->setPlaceholderText("RMT-XXXXXXXX or ORV-XXXXXXXX");
    // Enter in one of these fields bypasses the login button and its disabled state, which is why
    // attempt_login() checks m_busy and m_pending itself.
    for (QLineEdit* field : {m_username, m_password, m_code})
        connect(field, &QLineEdit::returnPressed, this, [this] { attempt_login(); });
    column->addWidget(m_username);
    column->addWidget(m_password);
    column->addWidget(or_label);
    column->addWidget(code_label);
    column->addWidget(m_code);

    m_error = new QLabel(panel);
    m_error->setObjectName("login_error");
    m_error->setWordWrap(true);
    set_variant(m_error, "error");
    m_error->hide();
    column->addWidget(m_error);

    m_login = new QPushButton(panel);
    m_login->setObjectName("login_button");
    set_variant(m_login, "primary");
    // Starts disabled on a first run; confirm_preferences() enables it.
    m_login->setEnabled(!m_pending);
    m_texts->bind_key(m_login, "text", "login");
    connect(m_login, &QPushButton::clicked, this, [this] { attempt_login(); });
    column->addWidget(m_login);

    auto* hint = new QLabel(panel);
    hint->setObjectName("login_hint");
    m_texts->bind_custom(hint, [hint] { hint->setText(key_text("default_login_info") + " admin"); });
    column->addWidget(hint);
    column->addStretch();
    return panel;
}

// Binds the refill of the currency list to the language, because the labels change with it. It
// works on the rows read once in the constructor and does not ask the store again.
void LoginScreen::fill_currencies() {
    m_texts->bind_custom(m_currency, [this] {
        QSignalBlocker block(m_currency);
        m_currency->clear();
        // With options ILS, USD, EUR and the context at "EUR", index 2 is selected. When the
        // current code is not in the list, the first entry is shown and the context keeps its
        // value.
        int selected = 0;
        auto options = currency_options(*m_currencies);
        for (size_t i = 0; i < options.size(); ++i) {
            m_currency->addItem(qs(options[i].label), qs(options[i].code));
            if (options[i].code == m_context.currency) selected = static_cast<int>(i);
        }
        m_currency->setCurrentIndex(selected);
    });
}

// Reads the direction from i18n, so the language must be applied before this call. With only
// Arabic and English on offer, right-to-left also tells which quick button to highlight.
void LoginScreen::apply_direction() {
    bool rtl = i18n::is_rtl();
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    Qt::Alignment align = rtl ? Qt::AlignRight : Qt::AlignLeft;
    for (QLineEdit* field : {m_username, m_password, m_code}) field->setAlignment(align | Qt::AlignVCenter);
    // The button of the active language is the highlighted one.
    set_variant(m_quick_ar, rtl ? "primary" : "plain");
    set_variant(m_quick_en, rtl ? "plain" : "primary");
}

// Shared by the language list and both quick buttons. Codes other than the two known ones are
// ignored, so nothing is applied or saved for them.
void LoginScreen::change_language(const std::string& code) {
    if (code != "ar" && code != "en") return;
    apply_language(code);  // retranslates every bound text of the window
    m_context.language = code;
    try {
        // A failed save is only logged: the page still switches, and the choice holds for the
        // running session.
        m_context.db->set_setting("language", code);
    } catch (const std::exception& error) {
        log::debug("LANGUAGE_SAVE_ERR", error.what());
    }
    // Runs after the context is updated and refills the bound lists as well, so the currency
    // labels switch between the stored and the English names.
    m_texts->retranslate();
    apply_direction();
}

// Brings the code to upper case before applying and saving it, because fill_currencies() compares
// codes exactly: "usd" would not match an entry "USD". An empty code changes nothing.
void LoginScreen::change_currency(const std::string& code) {
    std::string upper = utf8(qs(code).toUpper());
    if (upper.empty()) return;
    i18n::set_currency(upper);
    m_context.currency = upper;
    try {
        m_context.db->set_setting("currency", upper);
    } catch (const std::exception& error) {
        log::debug("CURRENCY_SAVE_ERR", error.what());
    }
}

void LoginScreen::confirm_preferences() {
    std::string language = i18n::get_language();
    std::string currency = utf8(m_currency->currentData().toString());
    // A list without a selected entry gives an empty code; the currency already in use is then
    // confirmed.
    if (currency.empty()) currency = m_context.currency;
    Store& db = *m_context.db;
    db.set_setting("language", language);
    db.set_setting("currency", currency);
    // Written after both choices, so the store does not mark the first setup as done before they
    // are in it.
    db.set_setting("first_login_pref_done", "1");
    // Brings i18n and the context in line with the confirmed code. The language needs no such
    // step, since it was taken from i18n itself.
    change_currency(currency);
    m_pending = false;
    m_prefs_box->hide();
    m_login->setEnabled(true);
    show_snack(this, pair_text("تم اعتماد اللغة والعملة بنجاح", "Language and currency applied successfully"),
               SnackKind::Success);
}

void LoginScreen::show_error(const QString& text) {
    m_error->setText(text);
    m_error->show();
}

// The button needs both conditions, so the end of a login attempt cannot unlock it while the
// preferences are still to be confirmed.
void LoginScreen::set_busy(bool busy) {
    m_busy = busy;
    m_login->setEnabled(!busy && !m_pending);
}

// The common end of the login attempts that reached the store. Only a JSON object counts as a
// user; anything else shows the given text. Callers can therefore pass an error text along with a
// valid user, and it is ignored.
void LoginScreen::finish(const Json& user, const QString& error) {
    set_busy(false);
    if (user.is_object()) {
        m_error->hide();
        m_on_login_success(user);
        return;
    }
    show_error(error);
}

// Checks the locks, then picks the way to log in: a non-empty access code wins, and the name and
// password are not looked at. The inputs are copied before the background work starts, and the
// work touches widgets only in the closures it returns. From set_busy(true) on, each path must end
// in finish(), or the page would stay locked.
void LoginScreen::attempt_login() {
    if (m_busy) return;
    if (m_pending) {
        show_error(pair_text("اعتمد اللغة والعملة أولاً للمتابعة", "Apply language and currency first to continue"));
        return;
    }
    Store* db = m_context.db;
    std::string code = upper_trimmed(m_code->text());
    if (!code.empty()) {
        set_busy(true);
        SyncService* sync = m_context.sync_engine;
        run_in_background(this, [this, db, sync, code]() -> std::function<void()> {
            std::string error;
            Json user = login_call(*db, "verify_login_with_access_code", Json::array({code}), error);
            // A store error ends the attempt with its own text. It says nothing about whether the
            // code is known, so no restore is tried.
            if (!error.empty()) return [this, error] { finish(nullptr, qs(error)); };
            // Without a sync engine there is no cloud to ask, so the local answer is final. For a
            // found user the text passed along is not shown.
            if (user.is_object() || !sync)
                return [this, user] { finish(user, pair_text("كود الدخول غير صحيح أو معطل", "Access code is invalid or disabled")); };
            // Unknown here: this may be a new workstation of an existing account.
            return [this, db, sync, code] {
                show_snack(this, pair_text("جاري ربط الجهاز واستعادة البيانات، يرجى الانتظار...",
                                           "Linking device and restoring data..."),
                           SnackKind::Info);
                // The restore is a second background job started from the closure of the first.
                // m_busy stays set between the two, so no other login can start while data is
                // being restored.
                run_in_background(this, [this, db, sync, code]() -> std::function<void()> {
                    Json retried = nullptr;
                    std::string error;
                    // For an unknown "RMT-12" the cloud supplies the client code, the restore
                    // fills the store, and the same code is then checked again against the
                    // restored data. With any other outcome retried stays null and finish()
                    // reports the code as invalid.
                    if (bootstrap_from_code(*db, sync, code) == BootstrapOutcome::Restored)
                        retried = login_call(*db, "verify_login_with_access_code", Json::array({code}), error);
                    return [this, retried] {
                        finish(retried, pair_text("كود الدخول غير صحيح أو معطل", "Access code is invalid or disabled"));
                    };
                });
            };
        });
        return;
    }
    std::string username = utf8(m_username->text().trimmed());
    std::string password = utf8(m_password->text().trimmed());
    if (username.empty() || password.empty()) {
        show_error(key_text("empty_fields"));
        return;
    }
    set_busy(true);
    run_in_background(this, [this, db, username, password]() -> std::function<void()> {
        std::string error;
        Json user = login_call(*db, "verify_login", Json::array({username, password}), error);
        // An empty error means that the store answered but returned no user, which is shown as a
        // wrong name or password; otherwise the store's own message appears.
        return [this, user, error] { finish(user, error.empty() ? key_text("invalid_login") : qs(error)); };
    });
}

// At 1080 pixels or less the two panels are stacked. A width of 1000 gives a stacked card of 640,
// a width of 600 gives 576, and a width of 1100 gives 1076 side by side. The card does not go
// below 320, even in a narrower window.
void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    bool stacked = width() <= 1080;
    m_card_layout->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_card->setFixedWidth(std::min(stacked ? 640 : 1080, std::max(320, width() - 24)));
}

// Paints the backdrop behind the card from the current theme colours, scaled to the widget, so it
// fits after each resize.
void LoginScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    const ThemeColours& colours = theme_colours();
    gradient.setColorAt(0, colours.brand_dark);
    gradient.setColorAt(0.55, colours.accent_deep);
    gradient.setColorAt(1, colours.backdrop_end);
    painter.fillRect(rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.backdrop_bubble);
    painter.drawEllipse(QPoint(width() / 8, height() / 6), 180, 180);
    // Multiplying before dividing keeps the integer arithmetic right, as 7 / 8 alone would be 0.
    // At 1600 by 900 the centres are (200,150) and (1400,750), and the circles are partly cut off
    // by the edges.
    painter.drawEllipse(QPoint(width() * 7 / 8, height() * 5 / 6), 240, 240);
}

}  // namespace orvessa::ui
