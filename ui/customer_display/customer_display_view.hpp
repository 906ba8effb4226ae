// The customer display: the lines being rung up on one half, the grand total in very large digits, the
// customer and a thank-you line on the other; mirrored for right-to-left. Fed by "cart_update" messages,
// from its window's channel (in the program) or from the display file (the display program).
#pragma once
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace orvessa::ui {

class WindowMessages;

class CustomerDisplayView : public QWidget {
    Q_OBJECT
public:
    struct Line {
        std::string name;
        double quantity = 0;
        double price = 0;
        double total = 0;
    };

    // `currency` is the symbol shown until the first update.
    explicit CustomerDisplayView(const std::string& currency, QWidget* parent = nullptr);
    ~CustomerDisplayView() override;

    // Listens to a window's channel until this screen goes.
    void subscribe(std::shared_ptr<WindowMessages> messages);
    // Takes one message: a "cart_update" replaces what is shown; another type is ignored; a text that cannot
    // be read is reported on the console and changes nothing. True when the screen changed.
    bool apply_message(const std::string& text);

    const std::vector<Line>& lines() const { return m_lines; }
    QString total_text() const;
    QString customer_text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void retranslate();

    std::vector<Line> m_lines;
    double m_total = 0;
    std::string m_symbol;
    std::string m_customer;
    std::shared_ptr<WindowMessages> m_messages;
    int64_t m_subscription = 0;

    QVBoxLayout* m_list = nullptr;
    QLabel* m_total_label = nullptr;
    QLabel* m_symbol_label = nullptr;
    QLabel* m_customer_label = nullptr;
    QLabel* m_header = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_thanks = nullptr;
};

}  // namespace orvessa::ui
