// The program the user starts (see Runner).
#include "runner.h"

#include "platform/desktop_identity.h"
#include "platform/private_files.h"
#include "utils/app_version.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The books, their backups and side files are the user's alone.
    erp::PrivateFiles::restrictNewFiles();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brivane"));
    QCoreApplication::setApplicationName(QStringLiteral("BRIVANE ZURI ERP"));
    QCoreApplication::setApplicationVersion(erp::AppVersion::fullVersion());
    erp::DesktopIdentity::apply();
    return erp::Runner::run(argc, argv);
}
