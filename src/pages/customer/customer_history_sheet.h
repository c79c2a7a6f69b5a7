#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QVBoxLayout;
class QWidget;

namespace erp {

// The details of one record of a customer's history: its rows of label and
// value, a job card's device logins (passwords masked, each with its own
// reveal control when the user may see them; the pattern hidden likewise),
// and either "Open lead in CRM" or a note that the record is edited in its
// own module. Everything revealed is hidden again when the sheet closes.
class CustomerHistorySheet : public QDialog {
    Q_OBJECT

public:
    // A run of bullets that gives away nothing of the value's length.
    static inline const QString kMasked = QStringLiteral("••••••••");
    static inline const QString kLoginUnavailable = QStringLiteral("Login details unavailable on this computer.");

    struct Line {
        QString label;
        QString value;
        bool secret = false;
    };

    CustomerHistorySheet(const QString &title, const QList<Line> &lines, QWidget *parent = nullptr);

    // Adds the device login part: the rows, the pattern (points 1 to 9),
    // whether the user may reveal them, and whether they could not be read.
    void setLogins(const QList<Line> &logins, const QList<int> &pattern, bool canReveal, bool unavailable);
    // With a lead number the sheet offers to open it in CRM.
    void setLeadNumber(const QString &leadNumber);

    bool openCrmChosen() const { return m_openCrm; }

private:
    QWidget *lineWidget(const Line &line, bool canReveal);

    QVBoxLayout *m_column = nullptr;
    QWidget *m_footer = nullptr;
    bool m_openCrm = false;
};

} // namespace erp
