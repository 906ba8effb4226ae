// First-run setup: both tiles, the administrator password of a new store and the link dialog.
#include "ui/shell/setup_wizard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "store/core/store.hpp"
#include "ui/common/background.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui {
namespace {

// Every setup text shows both languages, the Arabic line above the English one.
QString both(const char* arabic, const char* english) { return qs(arabic) + "\n" + english; }

// `name` gives the label its look in the style sheet (empty: the plain look).
QLabel* centred(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // The object name serves as a style selector here, not as a unique name: both tiles on the
    // welcome page use "tile_title", for example.
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The label starts empty and hidden, so it takes no room in its layout. Whoever reports an error
// sets the text first and then calls show().
QLabel* error_label(const char* name, QWidget* parent) {
    QLabel* label = centred("", name, parent);
    set_variant(label, "error");
    label->hide();
    return label;
}

// The button has no text or icon of its own; the three labels in its layout form its face. A push
// button sizes itself by its own text and icon, so the minimum height is what makes room for them.
QPushButton* tile(const char* name, const char* icon, const char* ar_title, const char* en_title, const char* ar_line,
                  const char* en_line, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(150);
    set_variant(button, "tile");
    auto* column = new QVBoxLayout(button);
    column->addWidget(centred(icon, "tile_icon", button));
    column->addWidget(centred(both(ar_title, en_title), "tile_title", button));
    column->addWidget(centred(both(ar_line, en_line), "tile_line", button));
    // Mouse events pass through the labels to the button beneath, so the whole tile is one click
    // target. This has to run after the labels are added, because findChildren() only finds those
    // that already exist.
    for (QLabel* label : button->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

}  // namespace

// Both ways through the wizard end in `on_complete`: create_store() calls it once the store
// accepts the password, and the success page's button calls it after a link. The context is kept
// by reference and must outlive the wizard.
SetupWizard::SetupWizard(WindowContext& context, std::function<void()> on_complete, QWidget* parent)
    : QWidget(parent), m_context(context), m_on_complete(std::move(on_complete)) {
    setObjectName("setup_wizard");
    auto* outer = new QVBoxLayout(this);
    auto* card = new QFrame(this);
    card->setObjectName("setup_card");
    card->setFixedWidth(600);
    auto* card_layout = new QVBoxLayout(card);
    m_pages = new QStackedWidget(card);
    // The order of these calls fixes the page numbers used elsewhere: 0 is the welcome page that
    // shows first, 1 the password step and 2 the success page. A page put in between would shift
    // the numbers in choose_new_store(), show_linked() and the Back button.
    m_pages->addWidget(build_welcome());
    m_pages->addWidget(build_password_step());
    m_pages->addWidget(build_success());
    card_layout->addWidget(m_pages);
    outer->addStretch();
    outer->addWidget(card, 0, Qt::AlignCenter);
    outer->addStretch();
}

QWidget* SetupWizard::build_welcome() {
    auto* page = new QWidget(m_pages);
    auto* column = new QVBoxLayout(page);
    auto* logo = centred("O", "setup_logo", page);
    logo->setFixedSize(100, 100);
    column->addWidget(logo, 0, Qt::AlignCenter);
    column->addWidget(centred(both("أهلاً بك في أورفيسا", "Welcome to Orvesa"), "setup_title", page));
    column->addWidget(centred(both("للبدء، يرجى اختيار أحد الخيارين أدناه:", "To start, please choose one of the two options below:"), "setup_subtitle", page));
    auto* tiles = new QHBoxLayout;
    auto* fresh = tile("tile_new_store", "🗄", "إنشاء قاعدة بيانات جديدة", "Create a New Database",
                       "ابدأ من الصفر لو كان هذا هو فرعك الأول", "Start from scratch if this is your first branch", page);
    auto* link = tile("tile_link", "☁", "ربط جهاز سابق / استعادة بيانات", "Link Existing Setup / Restore Data",
                      "قم بمزامنة بياناتك من السحاب لو كان لديك حساب سابق", "Sync your data from cloud if you already have an account", page);
    connect(fresh, &QPushButton::clicked, this, [this] { choose_new_store(); });
    connect(link, &QPushButton::clicked, this, [this] { open_link_dialog(); });
    tiles->addWidget(fresh);
    tiles->addWidget(link);
    column->addLayout(tiles);
    return page;
}

// Sets m_password and m_password_error, which choose_new_store() and create_store() use without a
// null check, so the constructor has to build this page before either can run.
QWidget* SetupWizard::build_password_step() {
    auto* page = new QWidget(m_pages);
    auto* column = new QVBoxLayout(page);
    column->addWidget(centred(both("كلمة مرور مدير النظام (admin)", "Administrator (admin) password"), "password_title", page));
    m_password = new QLineEdit(page);
    m_password->setObjectName("admin_password");
    m_password->setEchoMode(QLineEdit::Password);
    m_password_error = error_label("admin_password_error", page);
    auto* create = new QPushButton(both("إنشاء قاعدة البيانات", "Create the database"), page);
    create->setObjectName("create_store");
    connect(create, &QPushButton::clicked, this, [this] { create_store(); });
    // Enter in the field does the same as the button, with the same checks.
    connect(m_password, &QLineEdit::returnPressed, this, [this] { create_store(); });
    auto* back = new QPushButton(both("رجوع", "Back"), page);
    connect(back, &QPushButton::clicked, this, [this] { m_pages->setCurrentIndex(0); });
    column->addStretch();
    column->addWidget(m_password);
    column->addWidget(m_password_error);
    column->addWidget(create);
    column->addWidget(back);
    column->addStretch();
    return page;
}

QWidget* SetupWizard::build_success() {
    auto* page = new QWidget(m_pages);
    auto* column = new QVBoxLayout(page);
    column->addWidget(centred("✔", "success_mark", page));
    column->addWidget(centred(both("تم الربط بنجاح!", "Linked Successfully!"), "success_title", page));
    column->addWidget(centred(both("تمت استعادة بياناتك وإعداداتك. يمكنك الآن تسجيل الدخول.",
                                   "Your data and settings have been restored. You can now log in."), "", page));
    auto* go = new QPushButton(both("الذهاب لتسجيل الدخول", "Go to Login"), page);
    go->setObjectName("go_to_login");
    connect(go, &QPushButton::clicked, this, [this] { m_on_complete(); });
    column->addWidget(go);
    return page;
}

// The page is switched first, so that the field is already on the visible page when it gets the
// focus.
void SetupWizard::choose_new_store() {
    m_pages->setCurrentIndex(1);
    m_password->setFocus();
}

// Only an empty password is refused here, and the text is passed on untrimmed, so spaces count as
// characters. Any other refusal arrives as an exception from the store, whose message appears
// under the field while the page stays open for another try.
void SetupWizard::create_store() {
    std::string password = utf8(m_password->text());
    if (password.empty()) {
        m_password_error->setText(both("كلمة المرور مطلوبة", "A password is required"));
        m_password_error->show();
        return;
    }
    try {
        // First-run setup runs in the program that opened the store file itself, before any account can log in.
        m_context.db->call(Actor::local_owner(), "complete_first_run_setup", Json::array({password}), Json::object());
    } catch (const std::exception& error) {
        m_password_error->setText(qs(error.what()));
        m_password_error->show();
        return;
    }
    // Reached only when the setup call returned without throwing. Nothing of the wizard is used
    // after the callback.
    m_on_complete();
}

// open() returns at once instead of waiting for the dialog to finish, so the outcome comes back
// through the callback, which turns to the success page. The dialog deletes itself on closing: the
// returned pointer must not be kept beyond that.
LinkAccountDialog* SetupWizard::open_link_dialog() {
    auto* dialog = new LinkAccountDialog(m_context, [this] { show_linked(); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void SetupWizard::show_linked() { m_pages->setCurrentIndex(2); }

void SetupWizard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The gradient runs between the corners of the current rectangle, so it spans the whole widget
    // at any size.
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, theme_colours().brand_dark);
    gradient.setColorAt(1, theme_colours().accent);
    painter.fillRect(rect(), gradient);
}

LinkAccountDialog::LinkAccountDialog(WindowContext& context, std::function<void()> linked, QWidget* parent)
    : QDialog(parent), m_context(context), m_linked(std::move(linked)) {
    setObjectName("link_dialog");
    setWindowTitle(qs("ربط حساب سابق / Link Existing Account"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(centred(both("أدخل كود العميل الثابت ليتم سحب بياناتك من السحاب:",
                                   "Enter your persistent customer code to restore your data from cloud:"), "", this));
    column->addWidget(new QLabel(both("كود العميل", "Customer Code"), this));
    m_code = new QLineEdit(this);
    m_code->setObjectName("client_code");
    m_code->setPlaceholderText("ORV-XXXXXXXX");
    m_error = error_label("link_error", this);
    m_ring = new QProgressBar(this);
    // With both ends at 0 Qt shows a moving busy bar instead of a percentage. start_sync() shows
    // it while the work runs and hides it again on failure.
    m_ring->setRange(0, 0);
    m_ring->hide();
    column->addWidget(m_code);
    column->addWidget(m_error);
    column->addWidget(m_ring);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(both("إلغاء", "Cancel"), this);
    cancel->setObjectName("link_cancel");
    m_start = new QPushButton(both("بدء المزامنة", "Start Sync"), this);
    m_start->setObjectName("link_start");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_start, &QPushButton::clicked, this, [this] { start_sync(); });
    buttons->addWidget(cancel);
    buttons->addWidget(m_start);
    column->addLayout(buttons);
    m_code->setFocus();
}

// Runs in three parts: the check of the code, the background work on store and cloud, and the
// returned function that shows the result. Widgets are touched only in the first and last part,
// since Qt widgets belong to the GUI thread.
void LinkAccountDialog::start_sync() {
    std::string code = utf8(m_code->text().trimmed());
    // The prefix must stand at the very start, in capitals, with at least six more bytes after it:
    // "ORV-12345" has 9 and is refused, "ORV-123456" has 10 and goes on.
    if (code.rfind("ORV-", 0) != 0 || code.size() < 10) {
        m_error->setText(both("كود غير صالح", "Invalid code"));
        m_error->show();
        return;
    }
    m_error->hide();
    m_ring->show();
    // Keeps a second run from being started during the first. Only a failure enables the button
    // again, as success closes the dialog.
    m_start->setEnabled(false);
    // The pointers are copied out so that the background work need not reach them through the
    // dialog's members.
    Store* db = m_context.db;
    SyncService* sync = m_context.sync_engine;
    run_in_background(this, [this, db, sync, code]() -> std::function<void()> {
        RestoreResult result;
        try {
            // Stored before the restore, because restore_data() is handed no code. This is also
            // why a failed run has to clear the setting below.
            db->set_setting("customer_id_persistent_code", code);
            result = sync ? sync->restore_data() : RestoreResult{false, cloud_not_configured_message(), 0};
            // A restore that succeeds with 0 rows is turned into a failure, so setup is not marked
            // complete and the code is cleared; a single restored row is enough to pass.
            if (result.success && result.restored_rows == 0) result = {false, utf8(both("لم تُستعد أي بيانات", "No data was restored")), 0};
            if (result.success) db->set_setting("setup_completed", "1");
        } catch (const std::exception& error) {
            result = {false, error.what(), 0};
        }
        if (!result.success) {
            // A code that linked nothing must not stay behind: it would log in as this store's client code.
            try {
                db->set_setting("customer_id_persistent_code", "");
            } catch (const std::exception& error) {
                // Only logged, so that the result keeps the first error, the one the user needs to
                // see.
                log::debug("CLIENT_CODE_CLEAR_WARN", error.what());
            }
        }
        // The result is captured by copy, because the worker's local variables are gone when this
        // function runs.
        return [this, result] {
            if (result.success) {
                // accept() closes a dialog that is set to delete itself, so the callback is copied
                // first and no member is used afterwards.
                auto linked = m_linked;
                accept();
                linked();
                return;
            }
            // Puts the dialog back into its idle state with the typed code still in the field, so
            // the user can correct it and start again.
            m_ring->hide();
            m_start->setEnabled(true);
            m_error->setText(pair_text("خطأ: ", "Error: ") + qs(result.message));
            m_error->show();
        };
    });
}

}  // namespace orvessa::ui
