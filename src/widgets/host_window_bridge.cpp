/*
 * Forwards each call to a HostWindow held by reference, which must outlive the bridge; the window
 * keeps all the state.
 */
#include "widgets/host_window_bridge.h"

#include "widgets/host_window.h"

namespace erp {

HostWindowBridge::HostWindowBridge(HostWindow &window) : m_window(window) {}

void HostWindowBridge::setTitle(const QString &title)
{
    m_window.setWindowTitle(title);
}

QString HostWindowBridge::title() const
{
    return m_window.windowTitle();
}

void HostWindowBridge::setPreventClose(bool prevent)
{
    m_window.setPreventClose(prevent);
}

bool HostWindowBridge::isPreventClose() const
{
    return m_window.isPreventClose();
}

void HostWindowBridge::setCloseHandler(CloseHandler handler)
{
    m_window.setCloseHandler(std::move(handler));
}

void HostWindowBridge::hide()
{
    m_window.hide();
}

void HostWindowBridge::show()
{
    // Also restores a minimised window, and does nothing once the window is destroyed.
    m_window.showRestored();
}

bool HostWindowBridge::isVisible() const
{
    return m_window.isVisible();
}

void HostWindowBridge::destroy()
{
    // Hides the window and emits windowDestroyed() without asking or running the close handler;
    // the object itself is not deleted here.
    m_window.destroyWindow();
}

void HostWindowBridge::setContent(QWidget *content)
{
    // The main window takes ownership of the content and deletes the one it replaces.
    m_window.setCentralWidget(content);
}

} // namespace erp
