// A small modal form of the settings screen: labelled rows, then cancel and one confirming button.
#pragma once
#include <QDialog>

class QFormLayout;

namespace orvessa::ui {

class SettingsDialog : public QDialog {
public:
    SettingsDialog(QWidget* parent, const char* name, const QString& title);
    // Adds a row; the widget becomes the dialog's child.
    template <class W>
    W* add(const QString& label, W* widget) {
        add_row(label, widget);
        return widget;
    }
    void add_row(const QString& label, QWidget* widget);
    // Shows it; true when the confirming button (named "dialog_confirm") was pressed.
    bool confirmed(const QString& confirm_text);

private:
    QFormLayout* m_rows;
};

}  // namespace orvessa::ui
