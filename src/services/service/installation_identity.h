#pragma once

#include <QString>

#include <optional>

namespace erp {

// The installation identity that earlier versions kept in
// "brivane_zuri_erp_client_identity/installation_id.txt" under the
// application-support folder. Values those versions sealed are opened with a
// key derived from it. This class only reads the file: it never creates,
// rewrites or deletes it, so a damaged file stays as it was found.
class InstallationIdentity {
public:
    // The folder holding the file; by default the one under this user's
    // application-support folder.
    explicit InstallationIdentity(QString folder = defaultFolder());

    static QString defaultFolder();
    QString filePath() const;

    // The trimmed identity when the file exists, can be read and holds a
    // well-formed identity; none otherwise.
    std::optional<QString> read() const;

    // "BRIVANE-" and five groups of four upper-case letters or digits.
    static bool looksLikeInstallationId(const QString &text);

private:
    QString m_folder;
};

} // namespace erp
