#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace erp {

// One labelled text field of the company forms, with an optional helper line
// and the message of its own rule shown under it.
class CompanyFormField : public QWidget {
    Q_OBJECT

public:
    // Answers the message to show, or an empty text when the value passes.
    using Rule = std::function<QString(const QString &text)>;

    CompanyFormField(const QString &label, const QString &key, QWidget *parent = nullptr);

    // Refuses a value that is empty after trimming.
    static Rule required(const QString &message);
    // Empty after trimming, or a 15-character GSTIN once trimmed and upper-cased.
    static Rule gstin(const QString &message);
    static bool isValidGstin(const QString &text);

    QString key() const { return m_key; }
    QString label() const;
    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }

    void setRule(Rule rule) { m_rule = std::move(rule); }
    void setHelperText(const QString &text);
    // Runs the rule and shows its message; true when the value passes.
    bool validate();
    QString errorText() const;

private:
    QString m_key;
    QLabel *m_label = nullptr;
    QLineEdit *m_edit = nullptr;
    QLabel *m_helper = nullptr;
    QLabel *m_error = nullptr;
    Rule m_rule;
};

} // namespace erp
