#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace erp {

// What the job card entry form decides without a screen: its value lists,
// the estimate text it starts from, the notes it carries from a quotation or
// lead, the complaint text and the money figures it shows and checks.
class ServiceJobCardFormRules {
public:
    static inline const QString kCctv = QStringLiteral("CCTV");
    static inline const QString kComputer = QStringLiteral("Computer & Laptop");
    static inline const QString kMobile = QStringLiteral("Mobile");
    static inline const QString kAppWeb = QStringLiteral("App & Web Development");
    static inline const QString kServiceRepair = QStringLiteral("Service / Repair");
    static inline const QString kNewInstallation = QStringLiteral("New Installation");
    static inline const QString kNewReceived = QStringLiteral("New / Received");

    static const QStringList &categories();
    static const QStringList &jobTypes();
    static const QStringList &paymentModes();
    static const QStringList &warrantyStatuses();
    static const QStringList &serviceLocations();

    // Empty for no value or text that is no number; whole values without
    // decimals ("1500"), any other with two ("1499.50").
    static QString formatInitialAmount(const QVariant &value);
    // "Quotation: <number>", the quotation notes and the notes, trimmed, the
    // empty ones left out, one per line.
    static QString carriedNotes(const QVariantMap &prefill);
    // The items trimmed, the empty ones left out, joined by ", ".
    static QString complaintText(const QStringList &items);
    // The category's number before the first save: its prefix and 001.
    static QString provisionalNumber(const QString &category);
    // Trimmed text as a decimal; 0 when empty or no number.
    static double amount(const QString &text);
    // Estimate minus advance, never below 0, to the paisa.
    static double balance(double estimate, double advance);
    // Why the advance cannot be saved, or none.
    static std::optional<QString> advanceError(double estimate, double advance);
    // "₹" and the amount with two decimals.
    static QString rupees(double amount);
};

} // namespace erp
