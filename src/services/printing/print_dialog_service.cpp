/*
 * Builds page layouts in points with zero margins, so the paint area is the full sheet, and holds
 * the interface's destructor.
 */
#include "services/printing/print_dialog_service.h"

#include <QMarginsF>
#include <QPageSize>

namespace erp {

PrintDialogService::~PrintDialogService() = default;

QPageLayout PrintDialogService::sheet(QPageSize::PageSizeId size, QPageLayout::Orientation orientation)
{
    return QPageLayout(QPageSize(size), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

} // namespace erp
