// Snack bar placement follows the host's size; one bar per top-level window.
#include "ui/common/snack_bar.hpp"

#include <QEvent>

#include "ui/common/theme.hpp"

namespace orvessa::ui {
namespace {
// The style sheet colours the bar by this variant.
const char* variant_of(SnackKind kind) {
    // There is no default label, so a compiler can warn when a new kind has no case.
    switch (kind) {
        case SnackKind::Success: return "success";
        case SnackKind::Failure: return "failure";
        case SnackKind::Warning: return "warning";
        case SnackKind::Info: break;
    }
    return "info";
}
}  // namespace

SnackBar::SnackBar(QWidget* host) : QLabel(host) {
    setObjectName("snack_bar");
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    // Clicks pass through to whatever lies under the bar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    host->installEventFilter(this);
}

void SnackBar::show_message(const QString& text, SnackKind kind, int milliseconds) {
    m_kind = kind;
    setText(text);
    set_variant(this, variant_of(kind));
    place();
    show();
    raise();
    // Starting a running timer restarts it, so a new message gets its full time.
    m_timer.start(milliseconds);
}

void SnackBar::place() {
    QWidget* host = parentWidget();
    // Keeps 20 pixels free on each side: a host 400 wide gives 360, one of 800 stops at 560, and
    // one of 200 is held at 200.
    int width = std::min(560, std::max(200, host->width() - 40));
    setFixedWidth(width);
    // The width must be fixed first, as the height of wrapped text depends on it and move() needs
    // that height.
    adjustSize();
    move((host->width() - width) / 2, host->height() - height() - 24);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QLabel::eventFilter(watched, event);
}

SnackBar& snack_bar_for(QWidget* widget) {
    QWidget* window = widget->window();
    // Searches direct children only, so the bar of a dialog nested in this window is not taken for
    // the window's own.
    auto* bar = window->findChild<SnackBar*>("snack_bar", Qt::FindDirectChildrenOnly);
    return bar ? *bar : *new SnackBar(window);
}

void show_snack(QWidget* widget, const QString& text, SnackKind kind) { snack_bar_for(widget).show_message(text, kind); }

}  // namespace orvessa::ui
