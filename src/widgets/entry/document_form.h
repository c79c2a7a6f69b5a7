#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <initializer_list>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace erp {

class CustomerEntryController;

// Pieces every document entry page (bill, quotation) lays out the same way.
class DocumentForm {
public:
    // The full-width filled save button at the foot of the form.
    static QPushButton *saveButton(const QString &objectName, const QString &text, const QString &iconName,
                                   QWidget *parent);
    // The red line under a field that shows its error; hidden until then.
    static QLabel *errorLabel(const QString &objectName, QWidget *parent);
    // Each line table scrolls sideways inside the page, which scrolls down:
    // keeps every line and the entry row of these tables in view however many
    // lines there are.
    static void fitTablesToRows(std::initializer_list<QWidget *> tables);
    // Two lines for the totals: which tax heads apply ("tax-heads") and the
    // place of supply under it ("place-of-supply"), muted.
    static void taxHeadLines(QBoxLayout *layout, QWidget *parent, QLabel **heads, QLabel **placeOfSupply);
    // One "name ... amount" line of a totals card, added to `layout`; the
    // amount label is named after the line. Answers the line, the label in
    // `value`.
    static QWidget *totalRow(QBoxLayout *layout, QWidget *parent, const QString &name, const QString &amount,
                             bool strong, QLabel **value);

    // What the page tells the user when its save failed: the store found the
    // typed mobile among stored customers (CustomerSelectionRequired), so the
    // user picks one of them; any other failure is shown after the lead-in.
    static void saveFailed(QWidget *page, CustomerEntryController &customer, const std::exception &error,
                           const QString &leadIn, const std::function<void(const QString &)> &show);
};

} // namespace erp
