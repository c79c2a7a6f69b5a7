#pragma once

#include <QStringList>
#include <QToolButton>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace erp {

class Database;
class FileDialogs;
class PdfOutput;
class PrintDialogService;
class SessionContext;

// "Bill Actions" on one row of the side businesses' bill histories: edit
// with lines, a later payment, the bill PDF saved or printed, cancel and
// delete. `developer` chooses a developer sale over an E-Sevai / Xerox bill.
// After a completed change the caller's reload runs; failures show in a
// snack bar as raised.
class InternalBillActions : public QToolButton {
    Q_OBJECT

public:
    static inline const QString kNoCustomer = QStringLiteral("Select a linked customer bill for later payment.");
    static inline const QString kReversal =
        QStringLiteral("The bill and its linked receipts will be reversed from ledger and accounts.");

    InternalBillActions(SessionContext &session, Database &database, const QVariantMap &bill, bool developer,
                        std::function<void()> afterChange, QWidget *parent = nullptr);
    ~InternalBillActions() override;

    // The menu's entries for a bill: "Later Payment" only with a customer.
    static QStringList entries(const QVariantMap &bill);
    // The value handed to act() for each entry text.
    static QString valueOf(const QString &entry);

    void setPrintDialog(PrintDialogService *printDialog);
    void setFileDialogs(FileDialogs *fileDialogs);

    // "edit", "payment", "pdf", "print", "cancel" or "delete".
    void act(const QString &value);

private:
    bool edit();
    bool laterPayment();
    bool remove(bool deleteIt);
    void document(bool print);
    qint64 billId() const;
    QString number() const;

    SessionContext &m_session;
    Database &m_database;
    QVariantMap m_bill;
    bool m_developer;
    std::function<void()> m_afterChange;
    std::unique_ptr<PdfOutput> m_output;
};

} // namespace erp
