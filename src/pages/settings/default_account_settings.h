#pragma once

#include <QFrame>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace erp {

class SessionContext;

// The card with the remembered default account switch and "Log Out": the
// settings hub shows it first, and the dashboard's "Default Account" page
// shows it alone.
class DefaultAccountSettings : public QFrame {
    Q_OBJECT

public:
    static constexpr int kFailureMs = 4000;

    DefaultAccountSettings(SessionContext &session, std::function<void()> logout, QWidget *parent = nullptr);

    // Remembers (true) or forgets (false) the signed-in account for
    // automatic sign-in, then reads the setting again.
    void setAccountEnabled(bool enabled);
    // The stored setting; none until read or when reading failed.
    std::optional<bool> setting() const { return m_setting; }
    bool isBusy() const { return m_busy; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void readSetting();
    void refresh();

    SessionContext &m_session;
    std::function<void()> m_logout;
    std::optional<bool> m_setting;
    bool m_readFailed = false;
    bool m_busy = false;
    QCheckBox *m_switch = nullptr;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_logOut = nullptr;
};

} // namespace erp
