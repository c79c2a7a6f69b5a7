// The program the user starts (see Runner).
#include "runner.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brivane"));
    QCoreApplication::setApplicationName(QStringLiteral("BRIVANE ZURI ERP"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.3.70+90"));
    return erp::Runner::run(argc, argv);
}
