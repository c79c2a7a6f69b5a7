#include "runner.h"

#include "platform/command_line.h"
#include "platform/instance_activation_server.h"
#include "platform/single_instance_lock.h"
#include "platform/single_instance_names.h"
#include "platform/single_instance_startup.h"
#include "platform/window_bridge.h"
#include "widgets/host_window.h"
#include "widgets/host_window_bridge.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QMessageBox>

#include <string>
#include <vector>

namespace erp {

namespace {

const QLatin1String kTitle("BRIVANE ZURI ERP");

using StartFunction = int (*)(WindowBridge *, int, char **);

void showStartupMessage(const SingleInstanceStartup::Outcome &outcome)
{
    if (outcome.message.isEmpty())
        return;
    if (outcome.decision == SingleInstanceStartup::Decision::LockFailed)
        QMessageBox::critical(nullptr, kTitle, outcome.message);
    else
        QMessageBox::information(nullptr, kTitle, outcome.message);
}

// The arguments for the application as UTF-8, in main()'s layout. Windows
// hands main() its arguments in the local code page, so they are read again
// from the process's UTF-16 command line there.
std::vector<std::string> applicationArguments(int argc, char **argv)
{
    std::vector<std::string> arguments;
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    arguments.push_back(QCoreApplication::applicationFilePath().toStdString());
    for (std::string &argument : CommandLine::commandLineArgumentsUtf8())
        arguments.push_back(std::move(argument));
#else
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i]);
#endif
    return arguments;
}

} // namespace

int Runner::run(int argc, char **argv)
{
    SingleInstanceLock lock(SingleInstanceNames::lockKey());
    const QString serverName = SingleInstanceNames::serverName();
    const SingleInstanceStartup::Outcome outcome = SingleInstanceStartup(lock, serverName).run();
    if (outcome.decision != SingleInstanceStartup::Decision::Run) {
        showStartupMessage(outcome);
        return outcome.exitCode;
    }
    // Held until the process ends: nothing that runs after main() may overlap
    // the next instance.
    lock.holdUntilExit();

    // The window ends the program only when it is destroyed; a hidden window
    // (during the exit backup) or a closed dialog must not.
    QApplication::setQuitOnLastWindowClosed(false);

    HostWindow window;
    window.setWindowTitle(kTitle);
    // Device-independent pixels: Qt scales them to the monitor's DPI.
    window.setGeometry(10, 10, 1280, 720);
    QObject::connect(&window, &HostWindow::windowDestroyed, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);

    // A second start asks this server whether the window is on screen. If it
    // cannot listen, second starts wait for the lock and then give up.
    InstanceActivationServer activation([&window] { return window.raiseForAnotherStart(); });
    if (!activation.listen(serverName))
        qWarning("Single-instance server not available: %s", qUtf8Printable(activation.errorString()));

    QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app")));
    const auto start = reinterpret_cast<StartFunction>(library.resolve("erp_app_start"));
    if (!start) {
        qCritical("Unable to load the application: %s", qUtf8Printable(library.errorString()));
        return 1;
    }

    std::vector<std::string> arguments = applicationArguments(argc, argv);
    std::vector<char *> pointers;
    pointers.reserve(arguments.size() + 1);
    for (std::string &argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    HostWindowBridge bridge(window);
    if (start(&bridge, static_cast<int>(arguments.size()), pointers.data()) != 0)
        return 1;

    window.showMaximizedWhenReady();
    return QApplication::exec();
}

} // namespace erp
