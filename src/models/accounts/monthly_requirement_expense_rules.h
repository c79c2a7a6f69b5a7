#pragma once

#include <QString>

#include <optional>

namespace erp {

// The fixed monthly bills that the monthly requirement plans per branch.
enum class MonthlyRequirementExpenseBucket { rent, ebBill, mobileBill, internetBill };

// Which fixed monthly bill, if any, a free-text expense category stands for,
// tolerant of spacing, punctuation and letter case ("shop-rent" is rent).
class MonthlyRequirementExpenseRules {
public:
    // A null or empty category has no bucket; the whole normal form must equal
    // a keyword ("Rent Advance" has none).
    static std::optional<MonthlyRequirementExpenseBucket> bucketForCategory(const QString &category);
    // "Rent", "EB Bill", "Mobile Bill" or "Internet Bill".
    static std::optional<QString> requirementLabelForCategory(const QString &category);
    static bool isTrackedCategory(const QString &category);
    // Trimmed, upper-cased, and only the ASCII letters A-Z and digits 0-9 kept.
    static QString normalize(const QString &category);
};

} // namespace erp
