#pragma once

class QWidget;

namespace erp {

class SessionContext;

// The password re-entry step before a saved invoice is opened for editing.
class InvoiceEditGuard {
public:
    // "Edit Invoice Details" with a login-password field, CANCEL and
    // UNLOCK EDIT. True only when the signed-in user's own password was given.
    static bool authorize(const SessionContext &session, QWidget *screen);
};

} // namespace erp
