// The till's scan input: the scan buffer and the key timing that tell a scanner's burst from a person's
// typing, a code typed without Enter taken after a pause, the guard against one code handled twice (the
// scanner's Enter and the search field's submit), the code look-up (cache, then the catalog on a worker)
// and the voice button.
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

class QKeyEvent;
class QLineEdit;

namespace orvessa::ui::pos {

class PosScreen;

class ScanInput : public QObject {
    Q_OBJECT
public:
    explicit ScanInput(PosScreen& till);

    // Watches the till's search field: leaving it ends a burst, and its Enter submits a code or a search.
    void watch(QLineEdit* search);
    // A key reached the till: the pause timer stops and a key close after the last one marks a scanner.
    void key_arrived();
    // A key the till's shortcuts left: it joins the scan buffer, or Enter takes the buffer as a code. True
    // when the key is used up (the focused control must not get it).
    bool take_key(QKeyEvent* event);
    // True while the keys come as fast as a scanner's: the search waits for the burst to end.
    bool scanning() const { return m_scanning; }

    // Processes a scanned or typed code: cache, catalog, serials, then the scale layout. `done` gets found or
    // not found, at once for a cache hit, after the store look-ups (on a worker) otherwise.
    void handle_barcode(const std::string& text, bool from_search, std::optional<double> manual_quantity = std::nullopt,
                        std::function<void(bool)> done = {});
    // Listens on a worker and adds the product named (with its quantity) to the cart.
    void voice_command();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void process_scan_buffer_later();
    void on_search_submitted();
    // True for the code handled a moment ago (the same scan arriving a second way).
    bool just_handled(const std::string& code) const;
    bool lookup_in_cache(const std::string& code, double quantity);

    PosScreen& m_till;
    QLineEdit* m_search = nullptr;
    std::string m_scan_buffer;
    QElapsedTimer m_key_clock;
    qint64 m_key_ms = 0;  // when the key being handled arrived
    qint64 m_previous_key_ms = -1;
    bool m_scanning = false;
    QTimer m_scan_timer;
    std::string m_last_code;
    QElapsedTimer m_last_code_clock;
};

}  // namespace orvessa::ui::pos
