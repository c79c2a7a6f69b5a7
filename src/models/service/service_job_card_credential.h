#pragma once

#include <QList>
#include <QString>

namespace erp {

// The device login details of one job card, in the clear (as loaded, or as
// the screen hands them in for saving). No text is ever null: an absent value
// is the empty text. The pattern is a list of points 1 to 9 in drawing order.
struct ServiceJobCardCredential {
    QString username;
    QString password;
    QString videoEncryptionPassword;
    QString cctvMobileLoginId;
    QString cctvMobileLoginPassword;
    QList<int> pattern;

    bool isEmpty() const
    {
        return username.isEmpty() && password.isEmpty() && videoEncryptionPassword.isEmpty() &&
               cctvMobileLoginId.isEmpty() && cctvMobileLoginPassword.isEmpty() && pattern.isEmpty();
    }
};

} // namespace erp
