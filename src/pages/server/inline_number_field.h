#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace erp {

// A labelled number entry inside a form row (purchase line quantities and
// prices). It asks for digits, with a decimal point unless it holds a whole
// number, and passes every edit's whole text to its owner: it parses nothing,
// the owner decides what an unreadable text means.
class InlineNumberField : public QWidget {
    Q_OBJECT

public:
    InlineNumberField(const QString &label, const QString &initialText, bool enabled, bool wholeNumber,
                      std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);

    QString text() const;
    // Shows a stored value again (the change action is not told).
    void setText(const QString &text);
    QString label() const;

private:
    QLabel *m_label = nullptr;
    QLineEdit *m_edit = nullptr;
};

} // namespace erp
