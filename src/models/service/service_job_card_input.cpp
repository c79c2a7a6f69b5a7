/*
 * Checks job card values and their lines against shared input bounds, driven by small tables of
 * map keys and labels. The card's amounts come first, then its dates and delivery time, then each
 * line in turn. The first failure throws and ends the run, so this must be called before any
 * write.
 */
#include "models/service/service_job_card_input.h"

#include "utils/input_bounds.h"

namespace erp {

namespace {

struct Field {
    const char *key;
    const char *label;
};

// Row order decides which of several bad values is reported first. A new row extends the check
// without further code.
constexpr Field kAmounts[] = {
    {"estimate_amount", "Job Card estimate amount"},
    {"balance_amount", "Job Card balance amount"},
};

constexpr Field kDates[] = {
    {"estimate_date", "Job Card estimate date"},
    {"delivery_date", "Job Card delivery date"},
    {"actual_delivery_date", "Job Card actual delivery date"},
    {"created_at", "Job Card created date"},
    {"updated_at", "Job Card updated date"},
};

constexpr Field kLineAmounts[] = {
    {"rate", "Job Card item rate"},
    {"total", "Job Card item total"},
};

} // namespace

void ServiceJobCardInput::requireValid(const QVariantMap &values, const QList<QVariantMap> &lines)
{
    for (const Field &field : kAmounts)
        InputBounds::requireAmount(values, QString::fromLatin1(field.key), QString::fromLatin1(field.label));
    for (const Field &field : kDates)
        InputBounds::requireDate(values, QString::fromLatin1(field.key), QString::fromLatin1(field.label));
    InputBounds::requireTime(values, QStringLiteral("delivery_time"), QStringLiteral("Job Card delivery time"));
    // One line is checked completely, quantity, rate, then total, before the next one starts.
    for (const QVariantMap &line : lines) {
        InputBounds::requireQuantity(line, QStringLiteral("quantity"), QStringLiteral("Job Card item quantity"));
        for (const Field &field : kLineAmounts)
            InputBounds::requireAmount(line, QString::fromLatin1(field.key), QString::fromLatin1(field.label));
    }
}

} // namespace erp
