#pragma once

#include <QString>

// The one version of this program: the runner reports it and the update page
// shows it, and an offered update must carry a higher build number.
namespace erp::AppVersion {

inline constexpr const char *kVersion = "1.3.70";
inline constexpr int kBuild = 90;

// "1.3.70+90", as the runner reports it.
inline QString fullVersion()
{
    return QString::fromLatin1(kVersion) + QLatin1Char('+') + QString::number(kBuild);
}

} // namespace erp::AppVersion
