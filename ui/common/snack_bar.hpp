// The snack bar: a short message floating at the bottom of a window, coloured by its kind.
#pragma once
#include <QLabel>
#include <QTimer>

namespace orvessa::ui {

enum class SnackKind { Success, Failure, Warning, Info };  // green, red, orange, blue

class SnackBar : public QLabel {
    Q_OBJECT
public:
    explicit SnackBar(QWidget* host);
    void show_message(const QString& text, SnackKind kind, int milliseconds = 3500);
    SnackKind kind() const { return m_kind; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QTimer m_timer;
    SnackKind m_kind = SnackKind::Info;
};

// The snack bar of the window that holds `widget` (made on first use).
SnackBar& snack_bar_for(QWidget* widget);
void show_snack(QWidget* widget, const QString& text, SnackKind kind);

}  // namespace orvessa::ui
