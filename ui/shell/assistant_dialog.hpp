// The quick assistant dialog of the main window: a log, an input and the assistant's buttons.
#pragma once
#include <QDialog>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class QListWidget;
class QPlainTextEdit;

namespace orvessa {
class Store;
}

namespace orvessa::ui {

class AssistantService;

struct AssistantEntry {
    std::string text;
    bool mine = false;
};

class AssistantDialog : public QDialog {
    Q_OBJECT
public:
    AssistantDialog(Store& db, std::shared_ptr<AssistantService> service, std::function<std::string()> current_view,
                    std::function<void()> open_full_section, QWidget* parent);

    void set_input(const QString& text);
    void send();
    void process(const std::string& text);
    void add_entry(const std::string& text, bool mine);
    const std::deque<AssistantEntry>& entries() const { return m_entries; }

private:
    void execute_pending();
    void voice();

    Store& m_db;
    std::shared_ptr<AssistantService> m_service;
    std::function<std::string()> m_current_view;
    std::deque<AssistantEntry> m_entries;  // at most 60, the oldest dropped
    QListWidget* m_log = nullptr;
    QPlainTextEdit* m_input = nullptr;
};

}  // namespace orvessa::ui
