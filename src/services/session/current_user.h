#pragma once

#include <QString>

#include <functional>

namespace erp
{

// Who is signed in, as far as stores that stamp rows with a user need to
// know. The session installs the provider when a user signs in and clears
// it on sign-out; stores ask here instead of trusting a name from the caller.
class CurrentUser
{
public:
    using Provider = std::function<QString()>;

    // Installs (or, with an empty function, removes) the provider.
    static void setProvider(Provider provider);
    // The signed-in user's user name as the session holds it; empty when
    // nobody is signed in.
    static QString userName();
};

} // namespace erp
