/*
 * Turns a typed date into the one display pattern that is sent, or into nothing when AppDate
 * cannot parse it or InputBounds puts it out of range.
 */
#include "models/server/server_document_date.h"

#include "utils/app_date.h"
#include "utils/input_bounds.h"

namespace erp {

const QString ServerDocumentDate::kRefusal = QStringLiteral("Enter the date as DD-MM-YYYY.");

std::optional<QString> ServerDocumentDate::sentText(const QString &text)
{
    const std::optional<QDateTime> read = AppDate::parse(text.trimmed());
    if (!read)
        return std::nullopt;
    const QDate date = read->date();
    if (!date.isValid() || !InputBounds::isDateInRange(date))
        return std::nullopt;
    return date.toString(AppDate::kDisplayPattern);
}

} // namespace erp
