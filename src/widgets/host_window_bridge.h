#pragma once

#include "platform/window_bridge.h"

namespace erp {

class HostWindow;

// The WindowBridge the runner hands to the application: its calls go to the
// runner's HostWindow.
class HostWindowBridge : public WindowBridge {
public:
    explicit HostWindowBridge(HostWindow &window);

    void setTitle(const QString &title) override;
    QString title() const override;
    void setPreventClose(bool prevent) override;
    bool isPreventClose() const override;
    void setCloseHandler(CloseHandler handler) override;
    void hide() override;
    void show() override;
    bool isVisible() const override;
    void destroy() override;
    void setContent(QWidget *content) override;

private:
    HostWindow &m_window;
};

} // namespace erp
