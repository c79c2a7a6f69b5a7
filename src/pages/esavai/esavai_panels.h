#pragma once

#include "utils/row.h"

#include <QDate>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace erp {

class Database;
class EsavaiReceiptPrinter;
class FileDialogs;
class LoadState;
class PrintDialogService;
class SessionContext;

// "Expenses": a counter expense recorded after the double-entry warning, and
// the 30 newest active ones.
class EsavaiExpensePanel : public QWidget {
    Q_OBJECT
public:
    explicit EsavaiExpensePanel(Database &database, QWidget *parent = nullptr);
    // Runs after an expense is stored (the page reloads its cards).
    void setOnSaved(std::function<void()> onSaved) { m_onSaved = std::move(onSaved); }

    QStringList recentTitles() const;
    void save();

protected:
    // The list is read when the tab is first looked at, not with the page.
    void showEvent(QShowEvent *event) override;

private:
    void load();
    bool m_loaded = false;

    Database &m_database;
    std::function<void()> m_onSaved;
    bool m_saving = false;
    QComboBox *m_category = nullptr;
    QLineEdit *m_description = nullptr;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_paymentMode = nullptr;
    QLineEdit *m_reference = nullptr;
    QPlainTextEdit *m_remarks = nullptr;
    QPushButton *m_saveButton = nullptr;
    QListWidget *m_recent = nullptr;
    QLabel *m_loadFailure = nullptr;
};

// "Bill History": stored counter bills by kind and a search run on Enter,
// with received money brought up to date from later receipts.
class EsavaiHistoryPanel : public QWidget {
    Q_OBJECT
public:
    EsavaiHistoryPanel(SessionContext &session, Database &database, QWidget *parent = nullptr);
    ~EsavaiHistoryPanel() override;

    // The receipt's and the bill actions' print dialog, and the actions' save dialog.
    void setPrintDialog(PrintDialogService *printDialog);
    void setFileDialogs(FileDialogs *fileDialogs) { m_fileDialogs = fileDialogs; }
    QStringList shownTitles() const;
    QString emptyText() const;
    void reload();
    // The next page of matches after those shown.
    void loadMore();
    // "Print / PDF" on the bill shown at this row: its stored figures and lines.
    void printRow(int row);

protected:
    // Read each time the tab is looked at, so a bill saved on the first tab
    // shows; nothing is read with the page.
    void showEvent(QShowEvent *event) override;

private:
    SessionContext &m_session;
    Database &m_database;
    std::unique_ptr<EsavaiReceiptPrinter> m_printer;
    PrintDialogService *m_printDialog = nullptr;
    FileDialogs *m_fileDialogs = nullptr;
    Rows m_rows;
    QLineEdit *m_search = nullptr;
    QComboBox *m_kind = nullptr;
    LoadState *m_view = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_loadFailure = nullptr;
    QPushButton *m_more = nullptr;

    void showPage(bool more);
    void addCard(int row);
};

// "Reports": the counter's figures for today, this week, month or year, or
// for everything.
class EsavaiReportPanel : public QWidget {
    Q_OBJECT
public:
    explicit EsavaiReportPanel(Database &database, QWidget *parent = nullptr);

    // First and last day of a period on a given day; both invalid for "All".
    static std::pair<QDate, QDate> periodBounds(const QString &period, const QDate &today);

    QString tileText(const QString &label) const;
    void setPeriod(const QString &period);

protected:
    // The figures are read when the tab is first looked at, not with the page.
    void showEvent(QShowEvent *event) override;

private:
    void load();
    bool m_loaded = false;

    Database &m_database;
    QComboBox *m_period = nullptr;
    QList<std::pair<QString, QLabel *>> m_tiles;
    QLabel *m_loadFailure = nullptr;
};

} // namespace erp
