#pragma once

#include "utils/row.h"

#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class QListWidget;

namespace erp {

class Database;
class FileDialogs;
class PdfOutput;
class PrintDialogService;
class SessionContext;

// The expense list of a side business: the counter's active expenses
// ("Manage Expenses" of E-Sevai), or the development desk's expenses kept in
// the main expense table under "Developer Expense", which it also adds. Each
// row is edited, cancelled, deleted, or printed or saved as a voucher.
class InternalExpensePanel : public QWidget {
    Q_OBJECT

public:
    static inline const QString kDeveloperCategory = QStringLiteral("Developer Expense");
    static inline const QString kReversal =
        QStringLiteral("The expense effect will be reversed from Accounts and P&L.");
    static const QStringList &menuValues();

    InternalExpensePanel(SessionContext &session, Database &database, bool developer, QWidget *parent = nullptr);
    ~InternalExpensePanel() override;

    void setPrintDialog(PrintDialogService *printDialog);
    void setFileDialogs(FileDialogs *fileDialogs);

    void load();
    // "add", or one of menuValues() on a shown row.
    void action(const QString &value, const std::optional<QVariantMap> &row = std::nullopt);

    const Rows &rows() const { return m_rows; }
    // Each row as shown: "<description> - INR <amount>" over its date, mode and status.
    QStringList shownEntries() const;

private:
    bool editOrAdd(const std::optional<QVariantMap> &row);
    bool remove(const QVariantMap &row, bool deleteIt);
    void voucher(const QVariantMap &row, bool print);
    void showRows(const Rows &rows);

    SessionContext &m_session;
    Database &m_database;
    bool m_developer;
    Rows m_rows;
    QListWidget *m_list = nullptr;
    std::unique_ptr<PdfOutput> m_output;
};

} // namespace erp
