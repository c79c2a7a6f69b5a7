// The program the user starts: it creates the window, loads the application
// library from its "data" folder and runs the event loop.
#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QMainWindow>
#include <QMessageBox>

using StartFunction = int (*)(QMainWindow *, int, char **);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brivane"));
    QCoreApplication::setApplicationName(QStringLiteral("BRIVANE ZURI ERP"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("BRIVANE ZURI ERP"));
    window.setGeometry(10, 10, 1280, 720);

    QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/libapp")));
    auto start = reinterpret_cast<StartFunction>(library.resolve("erp_app_start"));
    if (!start) {
        QMessageBox::critical(nullptr, QStringLiteral("BRIVANE ZURI ERP"),
                              QStringLiteral("Unable to load the application: ") + library.errorString());
        return 1;
    }
    if (start(&window, argc, argv) != 0)
        return 1;
    window.showMaximized();
    return QApplication::exec();
}
