/*
 * Rethrows a stored, non-null exception to choose its sentence by type; the fallback serves only
 * what is neither a server failure nor a std::exception.
 */
#include "pages/server/server_failure_text.h"

#include "data/api/ostrel_api_exception.h"
#include "widgets/screen_failure.h"

namespace erp {

QString ServerFailureText::of(std::exception_ptr failure, const QString &fallback)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OstrelApiException &error) {
        return error.message();
    } catch (const std::exception &error) {
        return ScreenFailure::text(error);
    } catch (...) {
        return fallback;
    }
}

} // namespace erp
