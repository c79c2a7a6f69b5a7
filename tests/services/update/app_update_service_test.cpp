// The update check and the verified download against a publisher on the fake
// company server over loopback HTTPS, signed with a key made for the test.
#include "platform/update_script_launcher.h"
#include "services/update/app_update_service.h"
#include "services/update/release_signature.h"
#include "services/update/update_failure.h"
#include "support/future_wait.h"
#include "support/qstring_printer.h"
#include "support/release_server.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <ostream>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// The sentence a finished future failed with; empty when it succeeded.
template <typename T> QString failureOf(const QFuture<T> &future)
{
    // The limit of 20 seconds must stay longer than the service's own time-out, or the withheld
    // download would fail here before its error arrives.
    EXPECT_TRUE(waitFor(future, 20000)) << "the update step did not finish";
    try {
        // Waiting on this copy rethrows an error stored in the shared state. Errors that are not
        // an ErpError pass through and fail the test.
        QFuture<T> finished = future;
        finished.waitForFinished();
        // A future can finish without a result, for instance when cancelled; the text keeps that
        // from looking like success.
        if (finished.resultCount() == 0)
            return QStringLiteral("(no result)");
        return {};
    } catch (const ErpError &error) {
        return error.toString();
    }
}

// A file that cannot be opened reads as empty, so comparing it with real content fails without a
// separate check.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed assertion leaves just this helper, not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The name becomes the end of the test's name, so it must be unique in its table and hold only
// letters and digits. The same goes for the other case types below.
struct AddressCase {
    const char *name;
    QString address;
    bool accepted;
};

class SecureUrlTest : public ::testing::TestWithParam<AddressCase> {};

// Both outcomes check the accepted flag, so a refused address that gets through fails as surely as
// a good one that is turned away.
TEST_P(SecureUrlTest, AcceptsOnlyHttpsWithAHostAndNoUserOrFragment)
{
    const AddressCase &row = GetParam();
    try {
        const QUrl url = AppUpdateService::secureUrl(row.address);
        EXPECT_TRUE(row.accepted) << "accepted " << row.address.toStdString();
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    } catch (const UpdateFailure &failure) {
        EXPECT_FALSE(row.accepted) << "refused " << row.address.toStdString();
        EXPECT_EQ(failure.toString(), AppUpdateService::kInsecureAddress);
    }
}

INSTANTIATE_TEST_SUITE_P(Addresses, SecureUrlTest,
                         ::testing::Values(AddressCase{"PlainHttp", QStringLiteral("http://127.0.0.1:8443/p"), false},
                                           AddressCase{"UserInformation", QStringLiteral("https://user@host/p"), false},
                                           AddressCase{"UserAndPassword", QStringLiteral("https://user:pw@host/p"),
                                                       false},
                                           AddressCase{"Fragment", QStringLiteral("https://host/p#f"), false},
                                           AddressCase{"EmptyFragment", QStringLiteral("https://host/p#"), false},
                                           AddressCase{"NoHost", QStringLiteral("https:///p"), false},
                                           AddressCase{"NoScheme", QStringLiteral("host/p"), false},
                                           AddressCase{"Loopback", QStringLiteral("https://127.0.0.1:8443/p"), true},
                                           AddressCase{"UpperCaseScheme", QStringLiteral("HTTPS://host/p"), true}),
                         [](const auto &test) { return std::string(test.param.name); });

class AppUpdateServiceTest : public ::testing::Test {
protected:
    // The last part is the build number of the offered release, so each build gets a folder of its
    // own.
    QString folder() const { return testHome() + QStringLiteral("/verified_updates/91"); }
    QString target() const { return folder() + QStringLiteral("/Windows_Update.exe"); }

    // A release checked through the real signature and description rules.
    AppRelease offered(const json &description)
    {
        // Publishing must come before the check, which reads what the server then holds. A failed
        // check is reported by the expectation, and result() would then throw as well.
        publisher.publish(description);
        QFuture<AppRelease> checked = publisher.service().check();
        EXPECT_EQ(failureOf(checked), QString());
        return checked.result();
    }

    ReleaseServer publisher;
};

TEST_F(AppUpdateServiceTest, TheProgramAsBuiltHasNoReleaseSource)
{
    // A service made without arguments has no publisher set, so the check must end with this
    // sentence instead of trying a connection.
    EXPECT_EQ(failureOf(AppUpdateService().check()), AppUpdateService::kNotConfigured);
    EXPECT_TRUE(ReleaseSignature::builtInPublicKey().startsWith("-----BEGIN PUBLIC KEY-----"));
}

TEST_F(AppUpdateServiceTest, AValidlySignedNewerDescriptionIsOffered)
{
    const AppRelease release = offered(publisher.description());
    EXPECT_EQ(release.version(), QStringLiteral("1.3.71"));
    // The installed build counts as 90 in these tests, as the SameBuild case below shows, so 91 is
    // the smallest build that can be offered.
    EXPECT_EQ(release.build(), 91);
    EXPECT_EQ(release.notes(), QStringLiteral("Faster billing."));
    EXPECT_EQ(release.packageBytes(), ReleaseServer::kPackageBytes);
}

// Each case publishes in its own way, so it can pair any bytes with any signature.
struct SignatureCase {
    const char *name;
    std::function<void(ReleaseServer &)> publish;
};

class ReleaseSignatureTest : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(ReleaseSignatureTest, AnUntrustedDescriptionIsRefusedBeforeAnythingIsRead)
{
    ReleaseServer publisher;
    GetParam().publish(publisher);
    EXPECT_EQ(failureOf(publisher.service().check()), AppUpdateService::kSignatureInvalid);
    // A refused description must not lead to a request for the package.
    EXPECT_EQ(publisher.packageRequests(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, ReleaseSignatureTest,
    ::testing::Values(SignatureCase{"OneByteChangedAfterSigning",
                                    [](ReleaseServer &p) {
                                        // The signature covers the exact bytes of the dumped text,
                                        // so those bytes are signed first and changed afterwards.
                                        QByteArray bytes = QByteArray::fromStdString(p.description().dump());
                                        const QByteArray signature = p.signer.sign(bytes);
                                        // The replacement has the same length and leaves valid
                                        // JSON, so nothing but the signature can give the change
                                        // away.
                                        bytes.replace("1.3.71", "1.3.72");
                                        p.publish(bytes, signature);
                                    }},
                      SignatureCase{"SignedByAnotherKey",
                                    [](ReleaseServer &p) {
                                        const QByteArray bytes = QByteArray::fromStdString(p.description().dump());
                                        // A new signer stands for another key: its signature is
                                        // well formed but does not match the publisher's key.
                                        p.publish(bytes, ReleaseSigner().sign(bytes));
                                    }},
                      SignatureCase{"NoSignature",
                                    [](ReleaseServer &p) {
                                        p.publish(QByteArray::fromStdString(p.description().dump()), QByteArray());
                                    }},
                      SignatureCase{"SignatureOfOtherLength",
                                    [](ReleaseServer &p) {
                                        const QByteArray bytes = QByteArray::fromStdString(p.description().dump());
                                        // The signature itself is right, but one extra byte at its
                                        // end must be enough to refuse it; it is not trimmed.
                                        p.publish(bytes, p.signer.sign(bytes) + "\n");
                                    }}),
    [](const auto &test) { return std::string(test.param.name); });

// The change is made before signing, so the signature holds and the failure comes from the
// content.
struct DescriptionCase {
    const char *name;
    std::function<void(json &)> change;
    QString failure;
};

class ReleaseDescriptionTest : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(ReleaseDescriptionTest, ASignedDescriptionMustBeNewerAndComplete)
{
    ReleaseServer publisher;
    json description = publisher.description();
    GetParam().change(description);
    publisher.publish(description);
    // The case passes when the check ends with exactly the expected sentence; an accepted
    // description gives an empty text and fails.
    EXPECT_EQ(failureOf(publisher.service().check()), GetParam().failure);
}

const QString kNotNewer = QStringLiteral("This update is not newer than the installed version.");
const QString kIncomplete = QStringLiteral("The update description is incomplete.");

// A build that is not a whole number, such as "91" as text or 91.5, counts as not newer rather
// than incomplete. Missing fields, a package of 0 bytes and one a single byte over the limit are
// incomplete.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, ReleaseDescriptionTest,
    ::testing::Values(DescriptionCase{"SameBuild", [](json &d) { d["build"] = 90; }, kNotNewer},
                      DescriptionCase{"OlderBuild", [](json &d) { d["build"] = 12; }, kNotNewer},
                      DescriptionCase{"BuildAsText", [](json &d) { d["build"] = "91"; }, kNotNewer},
                      DescriptionCase{"BuildWithFraction", [](json &d) { d["build"] = 91.5; }, kNotNewer},
                      DescriptionCase{"NoVersion", [](json &d) { d.erase("version"); }, kIncomplete},
                      DescriptionCase{"NoUrl", [](json &d) { d["windows"].erase("url"); }, kIncomplete},
                      DescriptionCase{"NoDigest", [](json &d) { d["windows"].erase("sha256"); }, kIncomplete},
                      DescriptionCase{"EmptyPackage", [](json &d) { d["windows"]["bytes"] = 0; }, kIncomplete},
                      DescriptionCase{"PackageOverTwoGiB",
                                      [](json &d) { d["windows"]["bytes"] = AppRelease::kMaxPackageBytes + 1; },
                                      kIncomplete},
                      DescriptionCase{"WindowsNotAnObject", [](json &d) { d["windows"] = "setup.exe"; }, kIncomplete}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(AppUpdateServiceTest, AVerifiedPackageIsWrittenWithItsProgress)
{
    const AppRelease release = offered(publisher.description());
    // The callback writes to this list by reference, so the list must live until the download has
    // finished; failureOf waits for that.
    QList<double> progress;
    QFuture<QString> done =
        publisher.service().download(release, folder(), [&progress](double fraction) { progress.append(fraction); });
    ASSERT_EQ(failureOf(done), QString());
    EXPECT_EQ(done.result(), target());
    EXPECT_EQ(readFile(target()), publisher.package);
    // The work file beside the target must be gone once the package is in place.
    EXPECT_FALSE(QFile::exists(target() + QStringLiteral(".partial")));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.constLast(), 1.0);
    // Fractions may repeat but must never go back, and the last one is exactly 1.
    EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
}

struct DownloadFailureCase {
    const char *name;
    // Changes what is served or described; the description comes after.
    std::function<void(ReleaseServer &, json &)> arrange;
    // The whole sentence the download must fail with. The check before it is expected to succeed
    // in every case.
    QString failure;
};

class PackageDownloadFailureTest : public ::testing::TestWithParam<DownloadFailureCase> {};

TEST_P(PackageDownloadFailureTest, FailsLeavingNoWorkFileAndTheEarlierPackage)
{
    ReleaseServer publisher;
    json description = publisher.description();
    // Runs before publishing, so a changed description is signed as changed and still passes the
    // check.
    GetParam().arrange(publisher, description);
    publisher.publish(description);
    QFuture<AppRelease> checked = publisher.service().check();
    ASSERT_EQ(failureOf(checked), QString());

    const QString folder = testHome() + QStringLiteral("/verified_updates/91");
    const QString target = folder + QStringLiteral("/Windows_Update.exe");
    const QByteArray earlier = QByteArrayLiteral("an earlier verified package");
    // An older package already lies at the target, so the test can show that a failed download
    // neither replaces nor removes it.
    writeFile(target, earlier);

    // The empty braces pass no progress callback, which the download must accept.
    EXPECT_EQ(failureOf(publisher.service().download(checked.result(), folder, {})), GetParam().failure);
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".partial")));
    EXPECT_EQ(readFile(target), earlier);
}

const QString kIntegrity = QStringLiteral("Download integrity check failed. Installation blocked.");

INSTANTIATE_TEST_SUITE_P(
    Failures, PackageDownloadFailureTest,
    ::testing::Values(
        DownloadFailureCase{"Redirect",
                            [](ReleaseServer &p, json &) {
                                // The redirect is not followed; it counts as a failed download
                                // just as the 404 below does.
                                p.server.answer("GET", ReleaseServer::kPackagePath,
                                                FakeAnswer::redirect(302, p.server.address(QStringLiteral("x.exe"))));
                            },
                            QStringLiteral("Update download failed.")},
        DownloadFailureCase{"NotFound",
                            [](ReleaseServer &p, json &) {
                                p.server.answer("GET", ReleaseServer::kPackagePath, FakeAnswer::detail(404, "gone"));
                            },
                            QStringLiteral("Update download failed.")},
        DownloadFailureCase{"OneByteLonger",
                            [](ReleaseServer &p, json &) {
                                // One byte more than described is reported as a wrong size, while
                                // one byte less, in the next case, is reported as a failed
                                // integrity check.
                                p.server.answer("GET", ReleaseServer::kPackagePath,
                                                FakeAnswer::raw(200, p.package + 'x', "application/octet-stream"));
                            },
                            QStringLiteral("Download size does not match.")},
        DownloadFailureCase{"OneByteShorter",
                            [](ReleaseServer &p, json &) {
                                p.server.answer("GET", ReleaseServer::kPackagePath,
                                                FakeAnswer::raw(200, p.package.chopped(1), "application/octet-stream"));
                            },
                            kIntegrity},
        DownloadFailureCase{"UpperCaseDigest",
                            [](ReleaseServer &p, json &d) {
                                // The same digest in upper case is refused: the comparison is by
                                // exact text, so a description must carry the hex digits in lower
                                // case.
                                d["windows"]["sha256"] = ReleaseServer::sha256(p.package).toUpper().toStdString();
                            },
                            kIntegrity},
        DownloadFailureCase{"OtherBytesOfTheRightSize",
                            [](ReleaseServer &p, json &) {
                                QByteArray changed = p.package;
                                // Flips the lowest bit of one byte and keeps the length, so the
                                // size agrees and the digest alone can catch it.
                                changed[1000] = char(changed[1000] ^ 1);
                                p.server.answer("GET", ReleaseServer::kPackagePath,
                                                FakeAnswer::raw(200, changed, "application/octet-stream"));
                            },
                            kIntegrity},
        DownloadFailureCase{"WithheldChunk",
                            [](ReleaseServer &p, json &) {
                                // The server sends 64 * 1024 = 65536 bytes and then holds back the
                                // rest, so the download has to give up by its own time-out.
                                p.server.answer("GET", ReleaseServer::kPackagePath,
                                                FakeAnswer::withholdAfter(200, p.package, 64 * 1024));
                            },
                            QStringLiteral("Update download timed out. Check the connection and try again.")},
        DownloadFailureCase{
            "PlainHttpAddress",
            [](ReleaseServer &p, json &d) {
                // Replaces the first five characters, "https", with "http" and leaves host, port
                // and path alone. The check lets this address through; it is refused when the
                // download starts.
                d["windows"]["url"] =
                    p.server.address(ReleaseServer::kPackagePath).replace(0, 5, QStringLiteral("http")).toStdString();
            },
            AppUpdateService::kInsecureAddress}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(AppUpdateServiceTest, AnInsecurePackageAddressIsRefusedBeforeAnyConnection)
{
    json description = publisher.description();
    // Host and port are those of the running server, so a connection made in spite of the user
    // part would reach it and be counted.
    description["windows"]["url"] = "https://user@127.0.0.1:" + std::to_string(publisher.server.port()) + "/" +
                                    ReleaseServer::kPackagePath.toStdString();
    const AppRelease release = offered(description);
    EXPECT_EQ(failureOf(publisher.service().download(release, folder(), {})), AppUpdateService::kInsecureAddress);
    EXPECT_EQ(publisher.packageRequests(), 0);
    // The address is judged before the folder is made, so a refusal leaves nothing on disk.
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(AppUpdateServiceTest, TheUpdateFolderHoldsTheDescriptionAndBothScripts)
{
    json description = publisher.description();
    // Set to another value on purpose, to show that preparing the folder overwrites it; "channel"
    // is an extra key that must be carried over.
    description["edition"] = "Trial";
    description["channel"] = "stable";
    const AppRelease release = offered(description);
    EXPECT_EQ(AppUpdateService::updateFolder(release),
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                  QStringLiteral("/verified_updates/91"));

    AppUpdateService::prepareFolder(release, folder());
    // The ordered JSON type keeps the keys as they stand in the file, which the comparison of
    // their order below depends on.
    const json written = json::parse(readFile(folder() + QStringLiteral("/release.json")).toStdString());
    std::vector<std::string> keys;
    for (const auto &item : written.items())
        keys.push_back(item.key());
    // "edition" keeps its place and takes the customer value.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"version", "build", "notes", "windows", "android", "edition", "channel"}));
    EXPECT_EQ(written["edition"], "Customer");
    // The file names are put in by prepareFolder for both platforms, while the digest of the
    // package stays as published.
    EXPECT_EQ(written["windows"]["file"], "Windows_Update.exe");
    EXPECT_EQ(written["windows"]["sha256"], description["windows"]["sha256"]);
    EXPECT_EQ(written["android"]["file"], "Android_Update.apk");
    for (const QString &script : {QStringLiteral("Update_ERP.ps1"), QStringLiteral("Wait_And_Update.ps1")}) {
        // A script that was not copied reads as empty and fails the search.
        const QByteArray copied = readFile(folder() + QLatin1Char('/') + script);
        EXPECT_TRUE(copied.contains("AppDirectory")) << script.toStdString();
    }
}

TEST_F(AppUpdateServiceTest, EditionIsAddedAfterTheOtherKeysWhenMissing)
{
    json description = publisher.description();
    // Removing the key and adding it again moves it to the end, so "edition" must be placed after
    // it and not at a fixed position.
    description.erase("android");
    description["android"] = {{"url", "https://example.invalid/a.apk"}};
    const AppRelease release = offered(description);
    AppUpdateService::prepareFolder(release, folder());
    const json written = json::parse(readFile(folder() + QStringLiteral("/release.json")).toStdString());
    EXPECT_EQ(written.items().begin().key(), "version");
    EXPECT_EQ(std::prev(written.end()).key(), "edition");
}

TEST_F(AppUpdateServiceTest, AReleaseWithoutAPhoneObjectCannotPrepareTheFolder)
{
    json description = publisher.description();
    description.erase("android");
    // The check accepts a description without the phone object, so the refusal comes from
    // prepareFolder.
    const AppRelease release = offered(description);
    try {
        AppUpdateService::prepareFolder(release, folder());
        // Reached when nothing was thrown; without it the test would pass in silence.
        ADD_FAILURE() << "prepared a folder without the phone object";
    } catch (const UpdateFailure &failure) {
        EXPECT_EQ(failure.toString(), kIncomplete);
    }
}

TEST(UpdateScriptLauncherTest, OtherSystemsRefuseAndNameTheKeptFolder)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows starts the script host";
#else
    const auto launcher = UpdateScriptLauncher::createSystem();
    try {
        // The folder is given so that the error can name it: the message must end with this same
        // path, telling the user where the package is kept.
        launcher->start(QStringLiteral("/data/verified_updates/91"), {QStringLiteral("-NoProfile")});
        ADD_FAILURE() << "started the script host";
    } catch (const ScriptLaunchFailure &failure) {
        EXPECT_EQ(failure.toString(), QStringLiteral("Automatic installation is available on Windows only. The "
                                                     "verified update is kept in /data/verified_updates/91."));
    }
#endif
}

} // namespace
} // namespace erp::test
