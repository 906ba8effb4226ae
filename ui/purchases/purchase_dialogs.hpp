// The purchase screen's two small forms: the serial numbers of a line (one field per piece) and the
// outgoing check paid for a purchase (number, bank, due date).
#pragma once
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;

namespace orvessa::ui {

class SerialsDialog : public QDialog {
    Q_OBJECT
public:
    SerialsDialog(const std::string& product_name, int pieces, const std::vector<std::string>& entered,
                  QWidget* parent = nullptr);
    const std::vector<std::string>& serials() const { return m_serials; }
    void accept() override;  // stays open until every piece has its serial

private:
    std::vector<QLineEdit*> m_fields;
    std::vector<std::string> m_serials;
    QLabel* m_message = nullptr;
};

struct OutgoingCheck {
    std::string number;
    std::string bank;
    std::string due_date;  // YYYY-MM-DD
};

class OutgoingCheckDialog : public QDialog {
    Q_OBJECT
public:
    explicit OutgoingCheckDialog(QWidget* parent = nullptr);
    OutgoingCheck check() const;
    void accept() override;  // stays open without a number or a bank

private:
    QLineEdit* m_number = nullptr;
    QLineEdit* m_bank = nullptr;
    QLineEdit* m_due = nullptr;
};

}  // namespace orvessa::ui
