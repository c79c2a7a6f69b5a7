#pragma once

#include <QString>

class QWidget;

namespace erp {

// What the sign-in page and the root object ask of the company server's
// managed staff access: whether a signed-in staff user may keep working,
// why not, and the reconnect dialog. This base answers for an installation
// without a company server: everybody is allowed and nothing is loaded. The
// sync subsystem supplies the real access holder through this interface.
class StaffAccessSeam {
public:
    virtual ~StaffAccessSeam() = default;

    // Loads the staff access lease of a user who has just signed in.
    virtual void load(qint64 userId) { Q_UNUSED(userId); }
    // The company has withdrawn access and the user must be signed out.
    virtual bool mustSignOut() const { return false; }
    virtual bool allowsUser(qint64 userId) const
    {
        Q_UNUSED(userId);
        return true;
    }
    // Why access was withdrawn (used with mustSignOut).
    virtual QString reason() const { return {}; }
    // The reason for the last forced sign-out, shown above the sign-in form.
    virtual QString signOutNotice() const { return {}; }
    // Lets the user reconnect the company access; true when it was restored.
    virtual bool showStaffReconnect(QWidget *screen, qint64 userId)
    {
        Q_UNUSED(screen);
        Q_UNUSED(userId);
        return false;
    }
    // The application came back to the foreground.
    virtual void observe() {}
    // The local session ended.
    virtual void clearSession() {}

protected:
    StaffAccessSeam() = default;
    StaffAccessSeam(const StaffAccessSeam &) = default;
    StaffAccessSeam &operator=(const StaffAccessSeam &) = default;
};

// The answer of an installation without a company server.
class LocalOnlyStaffAccess final : public StaffAccessSeam {
public:
    LocalOnlyStaffAccess() = default;
};

} // namespace erp
