// The application library's one entry point: the runner hands over its
// window bridge and the application takes it from there.
#include "database/database_helper.h"
#include "database/esavai/esavai_download_store.h"
#include "database/products/product_identity_download_store.h"
#include "database/sqlite/database.h"
#include "database/sync/loan_identity_store.h"
#include "main/brivane_zuri_app.h"
#include "pages/dashboard/dashboard_page.h"
#include "pages/settings/company_setup_page.h"
#include "platform/window_bridge.h"
#include "services/sync/automatic_sync_controller.h"
#include "services/sync/function_page_applier.h"
#include "services/sync/local_return_sync_stores.h"
#include "services/sync/offline_entity_downloads.h"
#include "services/sync/serial_inventory_page_applier.h"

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

        // The download and return stores register with the controller's
        // stores() as they are built; until then those steps do not run.
        const erp::BrivaneZuriApp::SyncFactory makeSync = [](erp::SessionContext &session) {
            auto controller = std::make_shared<erp::AutomaticSyncController>(erp::DatabaseHelper::instance(), session);
            controller->stores().setEntityDownloads(std::make_shared<erp::OfflineEntityDownloads>());
            erp::SyncStoreRegistry &stores = controller->stores();
            stores.setLoanIdentities(std::make_shared<erp::FunctionPageApplier>(
                [](erp::Database &db, const nlohmann::ordered_json &page, const erp::DownloadContext &context) {
                    erp::LoanIdentityStore::apply(db, page, context.stillCurrent, context.address,
                                                  context.connectedUserId, context.sessionUserId);
                }));
            stores.setEsavaiBills(std::make_shared<erp::FunctionPageApplier>(
                [](erp::Database &db, const nlohmann::ordered_json &page, const erp::DownloadContext &context) {
                    erp::EsavaiDownloadStore::apply(db, page, context.stillCurrent, context.address,
                                                    context.connectedUserId, context.sessionUserId);
                }));
            stores.setProductIdentities(std::make_shared<erp::FunctionPageApplier>(
                [](erp::Database &db, const nlohmann::ordered_json &page, const erp::DownloadContext &context) {
                    erp::ProductIdentityDownloadStore::apply(db, page, context.address, context.connectedUserId,
                                                             context.sessionUserId);
                }));
            stores.setReturnStores(std::make_shared<erp::LocalReturnSyncStores>());
            stores.setSerialInventory(std::make_shared<erp::SerialInventoryPageApplier>());
            return controller;
        };
        auto app = std::make_unique<erp::BrivaneZuriApp>(*bridge, makeSync, erp::LoginPage::StaffReconnect(),
                                                         erp::DatabaseHelper::instance());
        app->makeDashboard = [](erp::PageStack *stack, erp::SessionContext &session,
                                std::function<void()> onSignOut) -> QWidget * {
            return new erp::DashboardPage(stack, session, std::move(onSignOut));
        };
        app->makeCompanySetup = [](erp::SessionContext &session, bool firstRun,
                                   std::function<void()> onCompleted) -> QWidget * {
            return new erp::CompanySetupPage(session, firstRun, std::move(onCompleted));
        };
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
