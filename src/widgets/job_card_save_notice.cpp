/*
 * Forwards the message and the moved action to a success snack bar labelled "Open Job Card".
 */
#include "widgets/job_card_save_notice.h"

#include "widgets/snack_bar.h"

namespace erp {

void showJobCardSaveNotice(QWidget *context, const QString &message, std::function<void()> openAction)
{
    SnackBar::showSuccess(context, message, QStringLiteral("Open Job Card"), std::move(openAction));
}

} // namespace erp
