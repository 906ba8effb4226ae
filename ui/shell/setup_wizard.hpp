// SetupWizard: the first-run choice between a new store and linking to an existing cloud account.
#pragma once
#include <QDialog>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace orvessa::ui {

struct WindowContext;

// "Link Existing Account": the client code, its check and the cloud restore.
class LinkAccountDialog : public QDialog {
    Q_OBJECT
public:
    LinkAccountDialog(WindowContext& context, std::function<void()> linked, QWidget* parent);
    void start_sync();

private:
    WindowContext& m_context;
    std::function<void()> m_linked;
    QLineEdit* m_code = nullptr;
    QLabel* m_error = nullptr;
    QProgressBar* m_ring = nullptr;
    QPushButton* m_start = nullptr;
};

class SetupWizard : public QWidget {
    Q_OBJECT
public:
    SetupWizard(WindowContext& context, std::function<void()> on_complete, QWidget* parent = nullptr);

    void choose_new_store();
    void create_store();  // with the password typed in the new-store step
    LinkAccountDialog* open_link_dialog();
    void show_linked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* build_welcome();
    QWidget* build_password_step();
    QWidget* build_success();

    WindowContext& m_context;
    std::function<void()> m_on_complete;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_password_error = nullptr;
};

}  // namespace orvessa::ui
