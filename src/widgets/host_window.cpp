#include "widgets/host_window.h"

#include "platform/title_bar_theme.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>

namespace erp {

HostWindow::HostWindow(QWidget *parent) : QMainWindow(parent), m_confirmClose(&HostWindow::askToClose) {}

bool HostWindow::askToClose(QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Exit BRIVANE ZURI ERP"),
                    QStringLiteral("Are you sure you want to close BRIVANE ZURI ERP?"),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void HostWindow::showMaximizedWhenReady()
{
    QTimer::singleShot(0, this, [this] {
        if (m_destroyed)
            return;
        // The title bar takes the desktop's theme before it is first seen.
        winId();
        TitleBarTheme::apply(windowHandle());
        showMaximized();
    });
}

void HostWindow::showRestored()
{
    if (m_destroyed)
        return;
    restoreIfMinimized();
    show();
}

bool HostWindow::raiseForAnotherStart()
{
    if (m_destroyed || !isVisible())
        return false;
    restoreIfMinimized();
    raise();
    activateWindow();
    return true;
}

void HostWindow::destroyWindow()
{
    if (m_destroyed)
        return;
    // Hiding rather than closing: a close would come back through
    // closeEvent() and the application's handler.
    hide();
    markDestroyed();
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    if (m_destroyed) {
        event->accept();
        return;
    }
    if (m_preventClose) {
        event->ignore();
        // The handler runs from the event loop once this close has been
        // turned down, so the dialogs, hiding and destroying it does never
        // happen inside a close that is still in progress.
        QTimer::singleShot(0, this, [this] {
            if (!m_destroyed && m_closeHandler)
                m_closeHandler();
        });
        return;
    }
    if (!m_confirmClose || !m_confirmClose(this)) {
        event->ignore();
        return;
    }
    event->accept();
    markDestroyed();
}

void HostWindow::changeEvent(QEvent *event)
{
    // The desktop switched between light and dark.
    if (event->type() == QEvent::ThemeChange && windowHandle())
        TitleBarTheme::apply(windowHandle());
    QMainWindow::changeEvent(event);
}

void HostWindow::restoreIfMinimized()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
}

void HostWindow::markDestroyed()
{
    m_destroyed = true;
    Q_EMIT windowDestroyed();
}

} // namespace erp

#include "moc_host_window.cpp"
