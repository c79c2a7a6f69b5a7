#pragma once

#include "widgets/stacked_page.h"

#include <QDate>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace erp {

class Database;
class SessionContext;

// Records one business expense, or corrects one of the expense list (the row
// as ExpenseStore::getExpenses gives it). Closes with true after a save; going
// back stores nothing. Stored values the fixed lists do not hold (a counter
// expense's own category, a "Site Fund" mode) are offered as an extra entry
// and kept, so saving never rewrites them.
class ExpenseEntryPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    // The fixed lists, in the order offered.
    static const QStringList &expenseCategories();
    static const QStringList &paymentModes();

    ExpenseEntryPage(SessionContext &session, Database &database, std::optional<QVariantMap> expense = std::nullopt,
                     QWidget *parent = nullptr);

    bool canGoBack() const override { return !m_saving; }

    // The save button's action: checks, stores, closes with true.
    void save();
    // The date field's action: a calendar from 1 January 2020 to 1 January 2100.
    void pickDate();

    bool isEditing() const { return m_expense.has_value(); }
    bool isSaving() const { return m_saving; }
    // The hint line under the category, empty when hidden.
    QString monthlyRequirementHint() const;

protected:
    // A tap on the date field opens the calendar.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showHint();
    void setSaving(bool saving);
    bool checkFields();

    SessionContext &m_session;
    Database &m_database;
    std::optional<QVariantMap> m_expense;
    bool m_saving = false;

    QLineEdit *m_date = nullptr;
    QComboBox *m_branch = nullptr;
    QComboBox *m_category = nullptr;
    QLabel *m_hint = nullptr;
    QLineEdit *m_description = nullptr;
    QLabel *m_descriptionError = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_amountError = nullptr;
    QComboBox *m_mode = nullptr;
    QLineEdit *m_reference = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_saveButton = nullptr;
};

} // namespace erp
