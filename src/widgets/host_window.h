#pragma once

#include <QMainWindow>

#include <functional>

namespace erp {

// The program's main window. It decides what a close request does: with
// "prevent close" on, the application's close handler gets it and the window
// stays; with it off, the user is asked first. Once destroyed (by the
// application, or by a confirmed close) it stays closed and says so through
// windowDestroyed(), which ends the program.
class HostWindow : public QMainWindow {
    Q_OBJECT

public:
    using CloseHandler = std::function<void()>;
    // Asks the user whether to close; true means close.
    using ConfirmClose = std::function<bool(QWidget *parent)>;

    explicit HostWindow(QWidget *parent = nullptr);

    void setPreventClose(bool prevent) { m_preventClose = prevent; }
    bool isPreventClose() const { return m_preventClose; }
    void setCloseHandler(CloseHandler handler) { m_closeHandler = std::move(handler); }
    // Replaces the confirmation box (tests answer in the user's place).
    void setConfirmClose(ConfirmClose confirm) { m_confirmClose = std::move(confirm); }

    // "Are you sure you want to close BRIVANE ZURI ERP?" with OK and Cancel.
    static bool askToClose(QWidget *parent);

    // Shows the window maximised once the event loop runs, that is after the
    // application's start-up has built its first screen, so the window never
    // appears empty. Nothing happens if the window was destroyed first.
    void showMaximizedWhenReady();
    // Shows the window again, restored first when it is minimised.
    void showRestored();
    // For a second start of the program: brings the window to the front when
    // it is shown (restored first when minimised) and tells whether it was.
    bool raiseForAnotherStart();

    // Closes the window for good without asking.
    void destroyWindow();
    bool isDestroyed() const { return m_destroyed; }

Q_SIGNALS:
    void windowDestroyed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restoreIfMinimized();
    void markDestroyed();

    bool m_preventClose = false;
    bool m_destroyed = false;
    CloseHandler m_closeHandler;
    ConfirmClose m_confirmClose;
};

} // namespace erp
