#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QLabel;
class QTimer;

namespace erp {

// The short message strip at the bottom of the window: red for failures,
// green for a completed save, dark for other confirmations. It keeps clear of
// the button that was just pressed and of the buttons of the page or dialog
// that showed it; in a dialog too small to hold it, it floats over the
// dialog's bottom edge. One at a time per window; a new one replaces the one
// on screen. It removes itself when its time is up.
class SnackBar : public QFrame {
    Q_OBJECT

public:
    static constexpr int kDefaultDurationMs = 4000;

    // Shows the text on the window of `anchor`; nothing happens without an anchor.
    static SnackBar *showError(QWidget *anchor, const QString &text, int durationMs = kDefaultDurationMs);
    static SnackBar *showMessage(QWidget *anchor, const QString &text, int durationMs = kDefaultDurationMs);
    static SnackBar *showSuccess(QWidget *anchor, const QString &text, int durationMs = kDefaultDurationMs);
    // A caution in the alert colour: something to do before going on.
    static SnackBar *showWarning(QWidget *anchor, const QString &text, int durationMs = kDefaultDurationMs);

    // A confirmation in the success colour with one action button and a close
    // icon (no button when the label is empty). The action closes the strip first and then runs; a failure it
    // throws is shown as an error strip.
    static SnackBar *showSuccess(QWidget *anchor, const QString &text, const QString &actionLabel,
                                 std::function<void()> action, int durationMs = kDefaultDurationMs);

    // The snack bar shown on the window of `anchor`, if any.
    static SnackBar *current(QWidget *anchor);

    QString text() const;
    bool isError() const { return m_error; }
    bool isSuccess() const { return m_success; }
    bool isWarning() const { return m_warning; }
    int durationMs() const { return m_durationMs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Tone { Message, Error, Success, Warning };
    SnackBar(QWidget *window, const QString &text, Tone tone, int durationMs);
    static SnackBar *show(QWidget *anchor, const QString &text, Tone tone, int durationMs);
    void place();
    // The bar's height at `width` (its label wraps to fit).
    int heightFor(int width);
    // `placed` moved up past the buttons it would cover, when there is room.
    QRect clearOfButtons(QRect placed) const;
    void addActions(const QString &actionLabel, std::function<void()> action);

    QLabel *m_label = nullptr;
    bool m_error = false;
    bool m_success = false;
    bool m_warning = false;
    QPointer<QAbstractButton> m_cause;
    QPointer<QWidget> m_anchor;
    int m_durationMs = kDefaultDurationMs;
};

} // namespace erp
