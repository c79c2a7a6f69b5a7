#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

class QLineEdit;

namespace erp {

// Watches a numeric field that starts with a default ("1" for quantities, "0"
// for rates): the first focus selects the whole text while it still holds the
// default, so typing replaces it (3, not 13). It selects once; an edit or a
// later focus selects nothing until the owner gives a new reset key. Qt's own
// select-all on Tab is overruled after Qt's focus handling, so the once-only
// rule holds for every kind of focus.
class DefaultNumberFocus : public QObject {
    Q_OBJECT

public:
    // Owned by the field.
    DefaultNumberFocus(QLineEdit *field, int defaultValue, bool enabled = true);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    // A key other than the last starts over: the next focus may select again.
    void setResetKey(const QVariant &key);
    // Binds another field (starting over), as when the owner swaps fields.
    void bind(QLineEdit *field);
    // A default the owner computes (a bill's due): the field takes the text,
    // and every focus, by mouse as by Tab, selects it whole while the field
    // still holds it, so what is typed replaces it.
    void offerDefault(const QString &text);

    bool isSpent() const { return m_handled; }
    // The selection was already made for this value (in an earlier editor of
    // the same quantity): no focus selects until a reset.
    void markSpent() { m_handled = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textChanged(const QString &text);
    void focusEntered();
    void selectionStep();

    QPointer<QLineEdit> m_field;
    int m_defaultValue;
    bool m_enabled;
    QVariant m_resetKey;
    std::optional<QString> m_defaultText;
    std::optional<QString> m_lastText;
    bool m_handled = false;
    bool m_hadFocus = false;
    QMetaObject::Connection m_textConnection;
};

} // namespace erp
