/*
 * Reads the user's light or dark app setting from the registry and passes it to the Desktop Window
 * Manager for one window. Nothing is cached, so calling apply again picks up a changed setting.
 */
#include "platform/title_bar_theme.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <QWindow>

#include <windows.h>

#include <dwmapi.h>

#ifdef _MSC_VER
#pragma comment(lib, "advapi32.lib")
#pragma comment(lib, "dwmapi.lib")
#endif

namespace erp {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDKs do not name it.
constexpr DWORD kDarkTitleBarAttribute = 20;

} // namespace

TitleBarTheme::Scheme TitleBarTheme::desktopScheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // RRF_RT_REG_DWORD makes a value of another type fail, so it ends as Unknown, like a missing
    // one.
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return Scheme::Unknown;
    return value == 0 ? Scheme::Dark : Scheme::Light;
}

void TitleBarTheme::apply(QWindow *window)
{
    if (!window)
        return;
    const Scheme scheme = desktopScheme();
    if (scheme == Scheme::Unknown)
        return;
    const BOOL dark = scheme == Scheme::Dark ? TRUE : FALSE;
    // The result is not looked at: where the attribute is refused, the title bar stays as it was.
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window->winId()), kDarkTitleBarAttribute, &dark, sizeof(dark));
}

} // namespace erp

#endif // Q_OS_WIN
