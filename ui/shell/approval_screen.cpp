// Approval screen: the machine identifier to send to the administrator, recheck, logout, first activation.
#include "ui/shell/approval_screen.hpp"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

// Builds the whole waiting screen in its constructor: a lock and two texts, a framed box with the
// machine identifier, and the action buttons, centred between two stretches. The screen decides
// nothing itself; each button below the box runs a callback from ApprovalActions. Two local
// lambdas, one for labels and one for buttons, create, name, bind and place the widgets, so the
// order of their calls is the order on screen.
ApprovalScreen::ApprovalScreen(const std::string& machine_id, ApprovalActions actions, QWidget* parent)
    : QWidget(parent) {
    setObjectName("approval_screen");
    auto* texts = new i18n::TextBindings(this);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto label = [&](const char* name, const char* ar, const char* en) {
        auto* text = new QLabel(this);
        text->setObjectName(name);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        bind_pair(*texts, text, "text", ar, en);
        layout->addWidget(text);
        return text;
    };
    auto* lock = new QLabel("🔒", this);
    lock->setObjectName("approval_lock");
    lock->setAlignment(Qt::AlignCenter);
    layout->addWidget(lock);
    label("approval_title", "بانتظار موافقة المسؤول", "Waiting for manager approval");
    label("approval_text", "هذا الجهاز مسجل ولكنه بانتظار تفعيل المسؤول للوصول للبيانات",
          "This device is registered and waiting for manager activation to access data.");

    auto* box = new QFrame(this);
    box->setObjectName("machine_box");
    box->setMaximumWidth(560);
    auto* box_layout = new QVBoxLayout(box);
    auto* caption = new QLabel(box);
    bind_pair(*texts, caption, "text", "معرف الجهاز (Machine ID):", "Device ID (Machine ID):");
    auto* id = new QLabel(qs(machine_id), box);
    id->setObjectName("machine_id");
    // Lets the user mark the identifier by hand as well as copy it with the button.
    id->setTextInteractionFlags(Qt::TextSelectableByMouse);
    id->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* copy = new QPushButton(box);
    copy->setObjectName("copy_machine_id");
    bind_pair(*texts, copy, "text", "نسخ المعرف", "Copy ID");
    // Captures the identifier by value, since the constructor's reference parameter may no longer
    // be valid when the click comes.
    connect(copy, &QPushButton::clicked, this, [machine_id] { QApplication::clipboard()->setText(qs(machine_id)); });
    auto* hint = new QLabel(box);
    hint->setWordWrap(true);
    bind_pair(*texts, hint, "text", "يرجى إرسال هذا المعرف للمسؤول لتفعيل هذا الجهاز",
              "Send this ID to your manager to activate this device.");
    box_layout->addWidget(caption);
    box_layout->addWidget(id);
    // Leading means left in a left-to-right layout and right in a right-to-left one such as
    // Arabic.
    box_layout->addWidget(copy, 0, Qt::AlignLeading);
    box_layout->addWidget(hint);
    layout->addWidget(box, 0, Qt::AlignHCenter);

    // Takes the callback by value so that the click handler keeps its own copy after the
    // constructor's `actions` is gone. Calling an empty std::function throws, so recheck and
    // logout must be set.
    auto button = [&](const char* name, const char* ar, const char* en, std::function<void()> action) {
        auto* pressed = new QPushButton(this);
        pressed->setObjectName(name);
        bind_pair(*texts, pressed, "text", ar, en);
        connect(pressed, &QPushButton::clicked, this, [action] { action(); });
        layout->addWidget(pressed, 0, Qt::AlignHCenter);
    };
    button("recheck_status", "إعادة فحص الحالة", "Recheck status", actions.recheck);
    button("approval_logout", "تسجيل الخروج", "Logout", actions.logout);
    // Without this callback the button is left out altogether, not shown disabled.
    if (actions.activate_primary)
        button("activate_primary", "تفعيل كجهاز رئيسي", "Activate as primary device", actions.activate_primary);
    layout->addStretch();
}

}  // namespace orvessa::ui
