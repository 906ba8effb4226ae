// LoginScreen: language and currency choice, the first-preferences box, password and code login.
#pragma once
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/core/json.hpp"

class QBoxLayout;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvessa::i18n {
class TextBindings;
}

namespace orvessa::ui {

struct WindowContext;

struct CurrencyOption {
    std::string code;
    std::string label;  // "{symbol} {name} ({code})"
};
// One entry per active currency, with the English names of the common codes while English is active;
// the single entry "ILS" when there is none.
std::vector<CurrencyOption> currency_options(const Json& currencies);

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    LoginScreen(WindowContext& context, std::function<void(const Json&)> on_login_success, QWidget* parent = nullptr);
    ~LoginScreen() override;

    void change_language(const std::string& code);
    void change_currency(const std::string& code);
    void confirm_preferences();
    void attempt_login();
    bool preferences_pending() const { return m_pending; }
    bool busy() const { return m_busy; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* build_features();
    QWidget* build_form();
    void fill_currencies();
    void apply_direction();
    void show_error(const QString& text);
    void finish(const Json& user, const QString& error);
    void set_busy(bool busy);

    WindowContext& m_context;
    std::function<void(const Json&)> m_on_login_success;
    i18n::TextBindings* m_texts = nullptr;
    std::unique_ptr<Json> m_currencies;
    bool m_pending = false;
    bool m_busy = false;

    QFrame* m_card = nullptr;
    QBoxLayout* m_card_layout = nullptr;
    QComboBox* m_language = nullptr;
    QComboBox* m_currency = nullptr;
    QPushButton* m_quick_ar = nullptr;
    QPushButton* m_quick_en = nullptr;
    QFrame* m_prefs_box = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_code = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_login = nullptr;
};

}  // namespace orvessa::ui
