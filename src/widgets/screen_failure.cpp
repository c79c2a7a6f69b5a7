/*
 * Turns exceptions into the text a screen shows, keeping an ErpError's own words; shown() replaces
 * other failures with a fallback and sends their detail to the log.
 */
#include "widgets/screen_failure.h"

#include "utils/erp_error.h"
#include "widgets/snack_bar.h"

#include <QDebug>

namespace erp {

QString ScreenFailure::text(const QString &leadIn, const std::exception &error)
{
    // An ErpError's what() is its whole text, kind prefix included.
    return leadIn + QString::fromUtf8(error.what());
}

QString ScreenFailure::sentence(const QString &leadIn, const std::exception &error)
{
    if (const auto *known = dynamic_cast<const ErpError *>(&error))
        return leadIn + known->message();
    return text(leadIn, error);
}

// `failure` must hold an exception, since rethrowing a null pointer is undefined. The ErpError
// handler has to stay first: behind the std::exception one it would never run.
QString ScreenFailure::shown(std::exception_ptr failure, const QString &fallback)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ErpError &error) {
        return text(error);
    } catch (const std::exception &error) {
        qWarning().noquote() << fallback << QString::fromUtf8(error.what());
    } catch (...) {
        qWarning().noquote() << fallback << QStringLiteral("(a failure without text)");
    }
    return fallback;
}

SnackBar *ScreenFailure::show(QWidget *anchor, const QString &leadIn, const std::exception &error)
{
    return SnackBar::showError(anchor, text(leadIn, error));
}

} // namespace erp
