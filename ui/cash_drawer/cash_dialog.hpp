// The frame every cash drawer dialog shares: a title, a form, the line for refusals, Save and Cancel; Save checks
// the form, runs the store call on a worker and closes only when the store accepted it.
#pragma once
#include <QDialog>
#include <optional>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"
#include "ui/common/backoffice_screen.hpp"

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvessa::ui {

class CashDialog : public QDialog {
    Q_OBJECT
public:
    CashDialog(BackofficeScreen* screen, const char* object_name, const char* arabic_title, const char* english_title);

    void save();
    // What the store answered to the accepted call.
    const Json& result() const { return m_result; }

signals:
    void saved();

protected:
    // The store call the form describes, or nothing after putting the reason on the error line.
    virtual std::optional<StoreCall> request() = 0;

    QFormLayout* form() const { return m_form; }
    void add_row(const char* arabic, const char* english, QWidget* field);
    QLineEdit* add_amount(const char* name, const char* arabic, const char* english, const QString& initial = {});
    QLineEdit* add_text(const char* name, const char* arabic, const char* english);
    void refuse(const char* arabic, const char* english);
    BackofficeScreen* screen() const { return m_screen; }

private:
    BackofficeScreen* m_screen;
    QFormLayout* m_form;
    QLabel* m_error;
    QPushButton* m_save;
    Json m_result;
};

// A typed amount: digits with an optional decimal point (Arabic-Indic digits too); nothing when it is no number.
std::optional<double> typed_amount(const QString& text);

}  // namespace orvessa::ui
