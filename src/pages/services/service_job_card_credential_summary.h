#pragma once

#include "database/sqlite/database.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace erp {

class SessionContext;

// Read-only lines with the device login details of one job card, for the
// customer's service history. Passwords, PINs and the pattern show masked,
// each with its own Show / Hide button. Nothing shows for a category without
// login details, a card without details, or details that cannot be opened.
class ServiceJobCardCredentialSummary : public QWidget {
    Q_OBJECT

public:
    // The service history's heading over a summary.
    static inline const QString kHeading = QStringLiteral("Login / Password Details");

    ServiceJobCardCredentialSummary(SessionContext &session, Database &database, qint64 jobCardId,
                                    const QString &category, QWidget *parent = nullptr);

    // Reads again only when the id or the category changed.
    void setJobCard(qint64 jobCardId, const QString &category);

    // The lines as shown now, masked where masked.
    QStringList lines() const;
    // The Show / Hide button of line `index`; null for a plain line.
    QToolButton *revealButton(int index) const;
    bool hasRead() const { return m_read; }

private:
    struct Line {
        QString label;
        QString value;
        bool secret = false;
        bool revealed = false;
        QLabel *text = nullptr;
        QToolButton *reveal = nullptr;
    };

    void read();
    void rebuild();
    void showLine(Line &line);

    SessionContext &m_session;
    Database &m_database;
    qint64 m_jobCardId = 0;
    QString m_category;
    bool m_read = false;
    QList<Line> m_lines;
    QVBoxLayout *m_layout = nullptr;
};

} // namespace erp
