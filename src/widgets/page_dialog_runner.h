#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

namespace erp {

// Runs a dialog of a page without blocking the main window: the page is
// disabled while the dialog stays above the window, so the window's close
// button still reaches the application (a modal dialog would have the window
// system's close request dropped silently). Optionally a click anywhere
// outside the dialog cancels it.
class PageDialogRunner : public QObject {
    Q_OBJECT

public:
    // Shows `dialog` and answers its result once it has finished (Rejected
    // when it went away without finishing). The dialog is not deleted.
    static int run(QDialog *dialog, QWidget *page, bool closeOnOutsideClick);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PageDialogRunner(QDialog *dialog);

    QPointer<QDialog> m_dialog;
};

} // namespace erp
