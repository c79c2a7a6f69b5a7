#pragma once

#include "widgets/stacked_page.h"

#include <QDateTime>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace erp {

class Database;
class SessionContext;

// One cash/bank journal entry: a transfer between cash and bank, or an
// adjustment of either on its own. Entries are never edited; a correction is
// the opposite entry. Closes with true after a save.
class AccountJournalPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    AccountJournalPage(SessionContext &session, Database &database, QWidget *parent = nullptr);

    bool canGoBack() const override { return !m_saving; }

    // The save button's action.
    void save();
    // The date line's action: a calendar of the days from 1 January 2000 to today.
    void pickDate();
    // What a picked day sets (the picker hands its day at the current time).
    void setEntryDate(const QDateTime &date);

    QDateTime entryDate() const { return m_entryDate; }
    QDate firstSelectableDate() const { return QDate(2000, 1, 1); }
    QDate lastSelectableDate() const;
    bool isSaving() const { return m_saving; }

private:
    bool checkFields();
    void setSaving(bool saving);

    SessionContext &m_session;
    Database &m_database;
    QDateTime m_entryDate;
    bool m_saving = false;

    QComboBox *m_branch = nullptr;
    QComboBox *m_kind = nullptr;
    QToolButton *m_date = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_amountError = nullptr;
    QPlainTextEdit *m_reason = nullptr;
    QLabel *m_reasonError = nullptr;
    QPushButton *m_saveButton = nullptr;
};

} // namespace erp
