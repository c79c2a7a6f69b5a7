#pragma once

#include "widgets/stacked_page.h"

#include <QVariantMap>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace erp {

class PageStack;
class SessionContext;

// "Job Card Preview": one job card laid out like the printed card, read only.
// Everything comes from the record it is given; printing stays on the job
// card screen.
class ServiceJobCardPreviewPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const QString kPrintHint = QStringLiteral("Use the Print / PDF buttons on the Job Card screen.");

    ServiceJobCardPreviewPage(SessionContext &session, QVariantMap jobCard, PageStack *stack,
                              QWidget *parent = nullptr);

    // The key's text trimmed, "-" when missing or empty.
    static QString value(const QVariantMap &jobCard, const QString &key);

    // The value label of a row by its label ("Customer ID", "Work Details").
    QLabel *rowValue(const QString &label) const;
    QLabel *businessName() const { return m_business; }
    QLabel *numberLabel() const { return m_number; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *printButton() const { return m_print; }
    QToolButton *closeAction() const { return m_close; }

private:
    void buildTitleBar(QVBoxLayout *outer);
    void buildHeading(SessionContext &session, QFrame *card, QVBoxLayout *layout);
    void buildNumberBox(QFrame *card, QVBoxLayout *layout);
    void buildSections(QFrame *card, QVBoxLayout *layout);
    void buildButtons(QFrame *card, QVBoxLayout *layout);
    void close();

    QVariantMap m_jobCard;
    PageStack *m_stack;
    QHash<QString, QLabel *> m_rows;
    QLabel *m_business = nullptr;
    QLabel *m_number = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_print = nullptr;
    QToolButton *m_close = nullptr;
};

} // namespace erp
