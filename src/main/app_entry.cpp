// The application library's one entry point: the runner hands over its
// window bridge and the application takes it from there.
#include "database/database_helper.h"
#include "database/sqlite/database.h"
#include "main/application_setup.h"
#include "main/brivane_zuri_app.h"
#include "platform/window_bridge.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>

#include <memory>

extern "C" Q_DECL_EXPORT int erp_app_start(erp::WindowBridge *bridge, int argc, char **argv)
{
    // The application takes nothing from its command line.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    if (!bridge || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 1;

    const QString title = QString::fromLatin1(erp::BrivaneZuriApp::kTitle);
    try {
        // Proves that SQLite loads before anything else is prepared; the
        // business database itself opens on first use.
        erp::Database::open(QStringLiteral(":memory:"))->close();

        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        bridge->setTitle(title);
        // Close requests come to the application, which asks and backs up first.
        bridge->setPreventClose(true);

        auto app =
            std::make_unique<erp::BrivaneZuriApp>(*bridge, erp::ApplicationSetup::automaticSync(),
                                                  erp::LoginPage::StaffReconnect(), erp::DatabaseHelper::instance());
        erp::ApplicationSetup::installPages(*app);
        app->start();
        // Unregistered while the bridge is still valid: the runner's event
        // loop has not returned yet.
        erp::BrivaneZuriApp *root = app.release();
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [root] { delete root; });
    } catch (const std::exception &error) {
        QMessageBox::critical(nullptr, title, QString::fromUtf8(error.what()));
        return 1;
    }
    return 0;
}
