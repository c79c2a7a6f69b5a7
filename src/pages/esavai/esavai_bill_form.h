#pragma once

#include "models/customers/customer.h"

#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QButtonGroup;
class QGridLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace erp {

class Database;
class EsavaiReceiptPrinter;
class PrintDialogService;
class SessionContext;

// The counter's new bill: a Xerox bill of product lines, or E-Sevai work
// whose customer charge less the government cost paid from the bank is the
// counter's income. The figures shown are the store's exact ones (each line
// to the paisa), so what the form shows is what is stored.
class EsavaiBillForm : public QWidget {
    Q_OBJECT
public:
    // Widths from which fields stand side by side: the payment fields and a
    // Xerox line, the work figures, the customer's name and mobile.
    static constexpr int kWideWidth = 700;
    static constexpr int kWorkWideWidth = 720;
    static constexpr int kCustomerWideWidth = 650;

    EsavaiBillForm(SessionContext &session, Database &database, QWidget *parent = nullptr);
    ~EsavaiBillForm() override;

    // The print dialog "PRINT / PDF" uses (the system's when none is set).
    void setPrintDialog(PrintDialogService *printDialog);

    // Runs after a bill is stored (the page reloads its cards); a failure it
    // throws is reported as a failed refresh, never as a failed save.
    void setOnSaved(std::function<void()> onSaved) { m_onSaved = std::move(onSaved); }

    // What the user sees.
    QString kind() const { return m_kind; }
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    QString billTotalText() const;
    QString serviceIncomeText() const;
    bool customerSelected() const { return m_selected.has_value(); }
    QStringList suggestionNames() const;

    // What the user does.
    void setKind(const QString &kind);
    void addLine();
    void save();

protected:
    void resizeEvent(QResizeEvent *event) override;

Q_SIGNALS:
    // The stored bill read back, and its lines, once a save has succeeded.
    void billSaved(const QVariantMap &bill, const QList<QVariantMap> &items);

private:
    struct Line {
        QWidget *row = nullptr;
        QLineEdit *product = nullptr;
        QLineEdit *quantity = nullptr;
        QLineEdit *price = nullptr;
        QLabel *total = nullptr;
        QPushButton *remove = nullptr;
        QBoxLayout *layout = nullptr;
    };
    // Label-over-field pairs: side by side from `wideFrom` px, else one pair
    // above the next.
    struct PairRow {
        QGridLayout *grid = nullptr;
        QList<std::pair<QWidget *, QWidget *>> pairs;
        int wideFrom = 0;
    };
    static void placePairs(const PairRow &row, bool wide);
    void placeLine(const Line &line) const;
    void applyWidth();

    void buildCustomerCard(QVBoxLayout *layout);
    void buildXeroxCard(QVBoxLayout *layout);
    void buildWorkCard(QVBoxLayout *layout);
    void removeLine(QWidget *row);
    void refresh();
    void searchCustomers(const QString &text);
    void pickCustomer(int index);
    void dropSelection();
    void startNewBill();
    void showSavedDialog(const QVariantMap &bill, const QList<QVariantMap> &items);

    // Exact figures in paise: each line rounded to the paisa as the store
    // rounds it; an entry that is not a number counts as 0.
    qint64 xeroxTotal() const;
    qint64 cashInValue() const;
    qint64 cashUseValue() const;
    qint64 serviceIncome() const;
    qint64 billTotal() const;

    SessionContext &m_session;
    Database &m_database;
    std::function<void()> m_onSaved;
    std::unique_ptr<EsavaiReceiptPrinter> m_printer;

    QString m_kind = QStringLiteral("XEROX");
    bool m_saving = false;
    std::optional<Customer> m_selected;
    QList<Customer> m_suggestions;
    bool m_settingCustomer = false;

    QRadioButton *m_xeroxChip = nullptr;
    QRadioButton *m_esavaiChip = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_mobile = nullptr;
    QListWidget *m_suggestionList = nullptr;
    QLabel *m_selectedNote = nullptr;
    QWidget *m_xeroxCard = nullptr;
    QVBoxLayout *m_linesLayout = nullptr;
    QList<Line> m_lines;
    QWidget *m_workCard = nullptr;
    QLineEdit *m_workType = nullptr;
    QLineEdit *m_cashUse = nullptr;
    QLineEdit *m_cashIn = nullptr;
    QLabel *m_incomeBox = nullptr;
    QList<PairRow> m_pairRows;
    QComboBox *m_paymentMode = nullptr;
    QLineEdit *m_received = nullptr;
    QPlainTextEdit *m_remarks = nullptr;
    QLabel *m_totalSubtitle = nullptr;
    QLabel *m_totalValue = nullptr;
    QPushButton *m_saveButton = nullptr;
};

} // namespace erp
