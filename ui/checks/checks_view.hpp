// The checks portfolio: incoming or outgoing checks by status, cleared or returned with one button each,
// and a manual check added from a small form.
#pragma once
#include <cstdint>
#include <string>

#include "store/core/json.hpp"
#include "ui/common/screen.hpp"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace orvessa::i18n {
class TextBindings;
}

namespace orvessa::ui {

struct WindowContext;
enum class SnackKind;

class ChecksView : public Screen {
    Q_OBJECT
public:
    explicit ChecksView(WindowContext& context, QWidget* parent = nullptr);

    void load();
    void clear_check(int64_t check_id);
    void return_check(int64_t check_id);
    bool show_add_dialog() override;
    void on_reopen() override { load(); }

private:
    enum class Action { Clear, Return };
    QWidget* build_header();
    QWidget* build_filters();
    void fill(const Json& checks);
    void run_action(int64_t check_id, Action action);
    void say(const QString& text, SnackKind kind);
    bool showing_incoming() const;

    WindowContext& m_context;
    i18n::TextBindings* m_texts = nullptr;
    QPushButton* m_incoming = nullptr;
    QPushButton* m_outgoing = nullptr;
    QComboBox* m_status = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_message = nullptr;
};

}  // namespace orvessa::ui
