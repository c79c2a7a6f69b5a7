#include "services/printing/print_dialog_service.h"

namespace erp {

PrintDialogService::~PrintDialogService() = default;

} // namespace erp
