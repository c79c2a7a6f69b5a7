#pragma once

#include <QString>

#include <exception>

class QWidget;

namespace erp {

class SnackBar;

// How a screen tells the user that one of its actions failed: the screen's
// own lead-in ("Could not save bill: "), then the failure as it was raised.
// Every action catches at its boundary and words its failure here.
class ScreenFailure {
public:
    // The lead-in and the failure's whole text, its kind first
    // ("Could not save bill: Bad state: ...").
    static QString text(const QString &leadIn, const std::exception &error);
    static QString text(const std::exception &error) { return text(QString(), error); }

    // The lead-in and, for one of our own failures, only its sentence
    // without the kind; any other failure keeps its whole text.
    static QString sentence(const QString &leadIn, const std::exception &error);
    static QString sentence(const std::exception &error) { return sentence(QString(), error); }

    // What a screen shows for a failure it caught as a std::exception_ptr:
    // one of our own failures' whole text (a server failure's is its
    // sentence alone); anything else is not worded for a user, so its text
    // goes to the log and `fallback` is shown.
    static QString shown(std::exception_ptr failure, const QString &fallback);

    // text() in a red snack bar on the window of `anchor`.
    static SnackBar *show(QWidget *anchor, const QString &leadIn, const std::exception &error);
    static SnackBar *show(QWidget *anchor, const std::exception &error) { return show(anchor, QString(), error); }
};

} // namespace erp
