/*
 * Shows the stored default account choice as a check box and offers a log-out button. The stored
 * value is read the first time the card is shown, and again after each attempt to change it. What
 * the widgets display is derived in refresh() from the last read, the failure flag and the busy
 * flag, so code that changes one of these has to call it afterwards.
 */
#include "pages/settings/default_account_settings.h"

#include "services/session/session_context.h"
#include "widgets/material_icons.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

DefaultAccountSettings::DefaultAccountSettings(SessionContext &session, std::function<void()> logout, QWidget *parent)
    : QFrame(parent), m_session(session), m_logout(std::move(logout))
{
    setObjectName(QStringLiteral("default-account-card"));
    setStyleSheet(ThemePalette::cardStyle(objectName()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                               ThemePalette::kSpaceMedium);
    column->setSpacing(ThemePalette::kSpaceTight);

    m_switch = new QCheckBox(QStringLiteral("Open default account automatically"), this);
    m_switch->setObjectName(QStringLiteral("default-account-switch"));
    ThemePalette::applyFont(m_switch, ThemeFont::CardHeading, true);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("default-account-subtitle"));
    m_subtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(m_switch, 0, Qt::AlignLeft);
    column->addWidget(m_subtitle);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(ThemePalette::textStyle(ThemeColor::Border));
    column->addWidget(divider);

    m_logOut = new QPushButton(QStringLiteral("Log Out"), this);
    m_logOut->setObjectName(QStringLiteral("log-out-button"));
    m_logOut->setFlat(true);
    m_logOut->setStyleSheet(QStringLiteral("text-align: left;"));
    MaterialIcons::setButtonIcon(m_logOut, QStringLiteral("logout"), ThemePalette::color(ThemeColor::Error), QString());
    auto *logOutNote = new QLabel(QStringLiteral("Sign in again or choose another account."), this);
    logOutNote->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(m_logOut);
    column->addWidget(logOutNote);

    // A click changes the setting through setAccountEnabled; the box shows the
    // stored value, never the click itself.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool checked) { setAccountEnabled(checked); });
    // Log-out is ignored while a save is running, and an empty callback makes the button do
    // nothing.
    connect(m_logOut, &QPushButton::clicked, this, [this] {
        if (!m_busy && m_logout)
            m_logout();
    });
    // Nothing has been read yet, so this leaves the box unchecked and disabled until the first
    // show.
    refresh();
}

void DefaultAccountSettings::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Reads once: after either a value or a failure, hiding and showing the card again does not
    // repeat the read.
    if (!m_setting && !m_readFailed)
        readSetting();
}

void DefaultAccountSettings::readSetting()
{
    try {
        m_setting = m_session.defaultAccountEnabled();
        m_readFailed = false;
    } catch (const std::exception &) {
        // Dropping the old value keeps the box from showing a setting that could not be confirmed;
        // refresh() then disables it.
        m_setting.reset();
        m_readFailed = true;
    }
    refresh();
}

void DefaultAccountSettings::setAccountEnabled(bool enabled)
{
    if (m_busy)
        return;
    m_busy = true;
    // Puts the box back to the stored value while saving. With false stored, a click checks the
    // box, this unchecks it, and the read at the end checks it again if the save took effect.
    refresh();
    // The card may be destroyed during the session call, so members are touched afterwards only if
    // this pointer is still set.
    const QPointer<DefaultAccountSettings> self(this);
    try {
        m_session.setDefaultAccount(enabled);
    } catch (const std::exception &) {
        if (self)
            SnackBar::showError(this, QStringLiteral("Could not save the default account."), kFailureMs);
    }
    if (!self)
        return;
    m_busy = false;
    // Runs after a failed save too, so the box returns to what is really stored.
    readSetting();
}

void DefaultAccountSettings::refresh()
{
    // setChecked() emits toggled, which is held back here; it does not emit clicked, so refreshing
    // cannot start another save.
    const QSignalBlocker quiet(m_switch);
    m_switch->setChecked(m_setting.value_or(false));
    // The switch needs a known value, no save in progress and no pending password change.
    m_switch->setEnabled(m_setting.has_value() && !m_busy && !m_session.mustChangePassword());
    m_subtitle->setText(m_readFailed ? QStringLiteral("Could not read the setting.") : m_session.fullName());
    m_logOut->setEnabled(!m_busy);
}

} // namespace erp

#include "moc_default_account_settings.cpp"
