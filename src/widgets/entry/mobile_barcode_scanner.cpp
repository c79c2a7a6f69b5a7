/*
 * Answers each scan request with no code, whatever the arguments.
 */
#include "widgets/entry/mobile_barcode_scanner.h"

namespace erp {

std::optional<QString> MobileBarcodeScanner::scan(QWidget *context, const QString &title)
{
    Q_UNUSED(context);
    Q_UNUSED(title);
    return std::nullopt;
}

} // namespace erp
