#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace erp {

class CompanyIdentity;
class DatabaseHelper;
class PrintDialogService;
class ServiceJobCardLayout;
class SessionContext;

// The printed job card the shop hands over with a device: letterhead, the
// card's details in bordered boxes, the complaint, the service notes or the
// completion checklist, estimate, warranty and signatures. One layout serves
// the file and the printer. Nothing is shown from here: failures reach the
// caller, which tells the user.
class ServiceJobCardPrintService {
public:
    static inline const QString kPrintJobName = QStringLiteral("Service Job Card");

    // The letterhead values for one card, from the company identity.
    struct Letterhead {
        QString businessName;
        QString branchName;
        QString address;
        QString phone;
        QString email;
        QString gstin;

        // The card's branch (else the first active one) as the identity
        // knows it.
        static Letterhead forJobCard(const CompanyIdentity &identity, const QVariantMap &jobCard);
    };

    // `jobCard` is a service_job_cards row.
    static QByteArray buildJobCardPdf(const QVariantMap &jobCard, const Letterhead &letterhead);
    // As above, with the company identity reloaded from the database first.
    static QByteArray buildJobCardPdf(const QVariantMap &jobCard, SessionContext &session, DatabaseHelper &helper);

    // Hands the card to the print dialog; true only when the user printed.
    static bool printJobCard(const QVariantMap &jobCard, SessionContext &session, DatabaseHelper &helper,
                             PrintDialogService &printDialog);

    // Writes the PDF into the Downloads folder (else Documents) under a name
    // of its own and returns the file's path.
    static QString saveJobCardPdf(const QVariantMap &jobCard, SessionContext &session, DatabaseHelper &helper);

    // The job card number with every character other than letters, digits,
    // "_" and "-" made "_"; "service_job_card" without a number.
    static QString fileBaseName(const QVariantMap &jobCard);
    // Downloads, else Documents; throws StateError when neither is known.
    static QString saveFolder();
    // Creates <base>.pdf, else <base>_1.pdf, <base>_2.pdf ... in the folder,
    // each name only when no file has it (created exclusively, so two saves
    // never share a file and nothing is overwritten), writes the bytes,
    // flushes them and returns the path.
    static QString writeNewFile(const QString &folder, const QString &baseName, const QByteArray &bytes);

    static ServiceJobCardLayout layout(const QVariantMap &jobCard, const Letterhead &letterhead);
};

} // namespace erp
