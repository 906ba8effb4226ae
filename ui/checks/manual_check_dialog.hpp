// The form of a manual check: number, bank, branch, amount, due date and the other party.
#pragma once
#include <QDialog>

#include "ui/checks/manual_check.hpp"

class QLabel;
class QLineEdit;

namespace orvessa::ui {

class ManualCheckDialog : public QDialog {
    Q_OBJECT
public:
    ManualCheckDialog(bool incoming, const std::string& currency, QWidget* parent = nullptr);

    ManualCheckInput input() const;
    // Accepts when the form is complete; otherwise shows what is missing and stays open.
    void save();

private:
    bool m_incoming;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_bank = nullptr;
    QLineEdit* m_branch = nullptr;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_due = nullptr;
    QLineEdit* m_party = nullptr;
    QLabel* m_error = nullptr;
};

}  // namespace orvessa::ui
