// The application library's one entry point: the runner hands over its
// window bridge and the application takes it from there.
#include "database/database_helper.h"
#include "platform/window_bridge.h"
#include "utils/erp_error.h"

#include <QLabel>
#include <QMessageBox>

extern "C" Q_DECL_EXPORT int erp_app_start(erp::WindowBridge *bridge, int argc, char **argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    try {
        erp::DatabaseHelper::instance().database();
    } catch (const std::exception &error) {
        QMessageBox::critical(nullptr, QStringLiteral("BRIVANE ZURI ERP"), QString::fromUtf8(error.what()));
        return 1;
    }
    auto *placeholder = new QLabel(QStringLiteral("BRIVANE ZURI ERP"));
    placeholder->setAlignment(Qt::AlignCenter);
    bridge->setContent(placeholder);
    return 0;
}
