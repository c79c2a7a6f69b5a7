/*
 * Runs a host's refresh and then an entry's own reload, allowing for the entry being deleted in
 * between, and parses typed decimals.
 */
#include "pages/services/inline_entry_refresh.h"
#include "utils/money_text.h"

#include <QPointer>
#include <QWidget>

#include <cmath>
#include <exception>

namespace erp {

bool InlineEntryRefresh::run(QWidget *entry, const std::function<void()> &refreshEntries,
                             const std::function<void()> &reload)
{
    // The pointer turns null when the widget is deleted, so it shows afterwards whether the entry
    // survived.
    QPointer<QWidget> self(entry);
    std::exception_ptr failure;
    if (refreshEntries) {
        try {
            refreshEntries();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        return false;
    reload();
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

std::optional<double> InlineEntryRefresh::decimal(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace erp
