/*
 * Supplies the root object with its sync engine and its signed-in pages. The factory from
 * automaticSync() runs inside the root's constructor, which passes in its own session and throws
 * ArgumentError if it gets no controller back. installPages() works on the finished root, and the
 * page factories it sets are called later, when the login page's routes ask for a page.
 */
#include "main/application_setup.h"

#include "database/database_helper.h"
#include "database/esavai/esavai_download_store.h"
#include "database/products/product_identity_download_store.h"
#include "database/sync/loan_identity_store.h"
#include "main/navigation_registry.h"
#include "pages/dashboard/dashboard_page.h"
#include "pages/settings/company_setup_page.h"
#include "services/sync/automatic_sync_controller.h"
#include "services/sync/function_page_applier.h"
#include "services/sync/local_return_sync_stores.h"
#include "services/sync/offline_entity_downloads.h"
#include "services/sync/serial_inventory_page_applier.h"

#include <memory>

namespace erp {

BrivaneZuriApp::SyncFactory ApplicationSetup::automaticSync()
{
    // The download and return stores register with the controller's
    // stores() as they are built; until then those steps do not run.
    return [](SessionContext &session) {
        auto controller = std::make_shared<AutomaticSyncController>(DatabaseHelper::instance(), session);
        controller->stores().setEntityDownloads(std::make_shared<OfflineEntityDownloads>());
        // A reference into the controller, not a copy, so each setter below changes the registry
        // that the returned controller carries.
        SyncStoreRegistry &stores = controller->stores();
        // The lambda captures nothing: database, page and download context all arrive with each
        // call, so no session is held here.
        stores.setLoanIdentities(std::make_shared<FunctionPageApplier>(
            [](Database &db, const nlohmann::ordered_json &page, const DownloadContext &context) {
                LoanIdentityStore::apply(db, page, context.stillCurrent, context.address, context.connectedUserId,
                                         context.sessionUserId);
            }));
        stores.setEsavaiBills(std::make_shared<FunctionPageApplier>(
            [](Database &db, const nlohmann::ordered_json &page, const DownloadContext &context) {
                EsavaiDownloadStore::apply(db, page, context.stillCurrent, context.address, context.connectedUserId,
                                           context.sessionUserId);
            }));
        stores.setProductIdentities(std::make_shared<FunctionPageApplier>(
            [](Database &db, const nlohmann::ordered_json &page, const DownloadContext &context) {
                ProductIdentityDownloadStore::apply(db, page, context.address, context.connectedUserId,
                                                    context.sessionUserId);
            }));
        stores.setReturnStores(std::make_shared<LocalReturnSyncStores>());
        stores.setSerialInventory(std::make_shared<SerialInventoryPageApplier>());
        // Handed back as the base type the root works with; ownership is shared, so the controller
        // outlives this local pointer.
        return std::shared_ptr<OfflineSyncController>(controller);
    };
}

// Must run before the first sign-in completes, since an empty makeDashboard or makeCompanySetup
// makes the root throw StateError when that page is requested.
void ApplicationSetup::installPages(BrivaneZuriApp &app)
{
    NavigationRegistry::install();
    // Stack and session come from the root at each call, so every request builds a new page.
    app.makeDashboard = [](PageStack *stack, SessionContext &session, std::function<void()> onSignOut) -> QWidget * {
        return new DashboardPage(stack, session, std::move(onSignOut));
    };
    app.makeCompanySetup = [](SessionContext &session, bool firstRun, std::function<void()> onCompleted) -> QWidget * {
        return new CompanySetupPage(session, firstRun, std::move(onCompleted));
    };
}

} // namespace erp
