#include "widgets/screen_failure.h"

#include "utils/erp_error.h"
#include "widgets/snack_bar.h"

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

SnackBar *ScreenFailure::show(QWidget *anchor, const QString &leadIn, const std::exception &error)
{
    return SnackBar::showError(anchor, text(leadIn, error));
}

} // namespace erp
