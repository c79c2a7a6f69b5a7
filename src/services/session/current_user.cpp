/*
 * Keeps the provider in a function-local static, built on first use, and calls it afresh for each
 * userName(); no name is cached.
 */
#include "services/session/current_user.h"

namespace erp
{

namespace
{

CurrentUser::Provider &installedProvider()
{
    static CurrentUser::Provider instance;
    return instance;
}

} // namespace

void CurrentUser::setProvider(Provider provider)
{
    installedProvider() = std::move(provider);
}

QString CurrentUser::userName()
{
    const Provider &current = installedProvider();
    return current ? current() : QString();
}

} // namespace erp
