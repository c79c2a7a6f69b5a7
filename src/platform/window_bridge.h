#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace erp {

// The application's hold on the main window, which the runner owns. The
// application never sees the window itself: it sets the title, takes over
// close requests, hides and shows the window around the exit backup and
// finally destroys it, which ends the program.
//
// Entry point of the application library (libapp.so / app.dll in the runner's
// "data" folder), resolved by name and called once on the main thread after
// the window exists and before the event loop runs:
//
//     extern "C" int erp_app_start(erp::WindowBridge *bridge, int argc, char **argv);
//
// `bridge` stays valid until the event loop has ended. `argc`/`argv` follow
// the C convention of main(): argv[0] is the program, the rest are the
// program's arguments as UTF-8. A non-zero result means the application could
// not start; the runner then exits with 1 without showing the window.
//
// The other operating-system services are not handed over: the application
// builds them itself behind their interfaces (FileDialogs, SecureStore,
// PrintDialogService, ShareService, UrlLauncher).
class WindowBridge {
public:
    // Runs when the user asks to close the window while "prevent close" is
    // on. It runs from the event loop, after the close request has been turned
    // down, so it may show dialogs and hide or destroy the window.
    using CloseHandler = std::function<void()>;

    virtual ~WindowBridge() = default;

    virtual void setTitle(const QString &title) = 0;
    virtual QString title() const = 0;

    // On: a close request goes to the close handler and the window stays.
    // Off: the runner asks the user itself before the window closes.
    virtual void setPreventClose(bool prevent) = 0;
    virtual bool isPreventClose() const = 0;

    // An empty handler unregisters the application.
    virtual void setCloseHandler(CloseHandler handler) = 0;

    virtual void hide() = 0;
    // Shows the window again, restoring it first when it is minimised.
    virtual void show() = 0;
    virtual bool isVisible() const = 0;
    // Closes the window for good without asking; the program ends once the
    // current event has been handled.
    virtual void destroy() = 0;

    // Puts the application's top widget in the window; the window takes
    // ownership and deletes it with itself.
    virtual void setContent(QWidget *content) = 0;

protected:
    WindowBridge() = default;
    WindowBridge(const WindowBridge &) = default;
    WindowBridge &operator=(const WindowBridge &) = default;
};

} // namespace erp
