#pragma once

#include "models/company/payment_settings.h"

namespace erp {

// What a bill prints in its payment section: the payment settings as kept.
using InvoicePaymentDetails = PaymentSettings;

} // namespace erp
