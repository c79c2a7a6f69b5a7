// The application library's one entry point: the runner hands over its
// window and the application takes it from there.
#include "database/database_helper.h"
#include "utils/erp_error.h"

#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

extern "C" __attribute__((visibility("default"))) int erp_app_start(QMainWindow *window, int argc, char **argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    try {
        erp::DatabaseHelper::instance().database();
    } catch (const std::exception &error) {
        QMessageBox::critical(window, QStringLiteral("BRIVANE ZURI ERP"), QString::fromUtf8(error.what()));
        return 1;
    }
    auto *placeholder = new QLabel(QStringLiteral("BRIVANE ZURI ERP"), window);
    placeholder->setAlignment(Qt::AlignCenter);
    window->setCentralWidget(placeholder);
    return 0;
}
