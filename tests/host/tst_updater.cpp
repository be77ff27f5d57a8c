// SPDX-License-Identifier: MIT
#include "foundation/update/DownloadMeter.h"
#include "host/updater/Minisign.h"
#include "host/updater/SemVer.h"
#include "host/updater/UpdateManifest.h"

#include <QBuffer>
#include <QFile>
#include <QTest>

using namespace tarnwick;

namespace {

// Reads a test data file from the fixture directory fixed at build time. A missing file stops the
// whole run with qFatal instead of failing one case, because every later check depends on these
// fixtures.
QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(TARNWICK_UPDATER_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Builds the public key that signed the fixtures by passing the whole .pub file as base64, the
// form the setting holds. It is parsed anew on each call, and a parse failure is fatal because no
// verification case can run without a key.
MinisignPublicKey releaseKey() {
    const auto key = MinisignPublicKey::fromSetting(
        QString::fromLatin1(fixture(QStringLiteral("release.pub")).toBase64()));
    if (!key)
        qFatal("%s", qPrintable(key.error()));
    return *key;
}

// Parses a detached .minisig file and checks the data against the release key. The data is taken
// by value because QBuffer wants a non-const byte array. A signature that fails to parse returns
// its own error before any key is read.
std::expected<void, QString> verify(QByteArray data, const QByteArray& signatureFile) {
    const auto signature = MinisignSignature::fromFile(signatureFile);
    if (!signature)
        return std::unexpected(signature.error());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return verifyMinisign(releaseKey(), *signature, buffer);
}

// A running version of its own, so these cases keep their meaning when the product's changes.
const SemVer kRunning = *SemVer::parse(u"0.3.4");

// Slashes are escaped as JSON allows, since moc reads "//" inside raw strings as a comment.
const QByteArray kPlatformManifest =
    R"({"version":"0.4.0","notes":"Faster","pub_date":"2026-12-01T10:00:00Z","platforms":{)"
    R"("linux-x86_64":{"url":"https:\/\/u.test/a.AppImage","signature":"c2ln"},)"
    R"("windows-x86_64":{"url":"https:\/\/u.test/a.exe","signature":"c2ln"}}})";

} // namespace

// QtTest runs each private slot as a test function. A slot ending in _data fills a table of rows,
// and the slot of the same name reads them with QFETCH, once per row.
class UpdaterTest : public QObject {
    Q_OBJECT

private slots:
    // The setting is the .pub file in base64, and 152 base64 characters stand for at most 114 raw
    // bytes. Inside it the key id has 8 bytes and the Ed25519 key has 32, as in the minisign
    // format. Text that is not base64 is refused, and so is base64 of a single line that holds no
    // key.
    void keySettingIsAMinisignKeyFile() {
        const QByteArray setting = fixture(QStringLiteral("release.pub")).toBase64();
        QCOMPARE(setting.size(), 152);
        QCOMPARE(releaseKey().keyId.size(), 8);
        QCOMPARE(releaseKey().key.size(), 32);
        QVERIFY(!MinisignPublicKey::fromSetting(QStringLiteral("not base64!")));
        QVERIFY(!MinisignPublicKey::fromSetting(QString::fromLatin1(QByteArray("just one line").toBase64())));
    }

    void verifiesBothSignatureAlgorithms_data() {
        QTest::addColumn<QString>("signature");
        QTest::newRow("prehashed") << "installer.bin.prehashed.minisig";
        QTest::newRow("legacy") << "installer.bin.legacy.minisig";
    }
    // Each row first checks that the untouched installer verifies, then that flipping one bit
    // breaks it. This shows that both the prehashed and the legacy algorithm cover the data
    // itself.
    void verifiesBothSignatureAlgorithms() {
        QFETCH(QString, signature);
        const QByteArray installer = fixture(QStringLiteral("installer.bin"));
        const auto good = verify(installer, fixture(signature));
        QVERIFY2(good, qPrintable(good ? QString() : good.error()));

        QByteArray tampered = installer;
        // XOR with 0x01 flips the lowest bit of byte 100, so the fixture must be at least 101
        // bytes long. One changed bit is enough to make the data signature fail while the
        // signature file stays intact.
        tampered[100] = static_cast<char>(tampered[100] ^ 0x01);
        const auto bad = verify(tampered, fixture(signature));
        QVERIFY(!bad);
        QCOMPARE(bad.error(), QStringLiteral("the file's signature does not match"));
    }

    // Three ways a signature file can be wrong are told apart by their error texts: a different
    // key id, a changed trusted comment, and files that do not parse at all.
    void refusesOtherKeysAndForgedComments() {
        const QByteArray installer = fixture(QStringLiteral("installer.bin"));
        const auto otherKey = verify(installer, fixture(QStringLiteral("installer.bin.other-key.minisig")));
        QVERIFY(!otherKey);
        QCOMPARE(otherKey.error(), QStringLiteral("the file was signed with another key"));

        QByteArray forged = fixture(QStringLiteral("installer.bin.prehashed.minisig"));
        // Only the trusted comment's text changes, and the file signature still matches the
        // installer. The error must therefore come from the global signature, which covers the
        // trusted comment.
        forged.replace("Tarnwick 0.4.0", "Tarnwick 9.9.9");
        const auto comment = verify(installer, forged);
        QVERIFY(!comment);
        QCOMPARE(comment.error(), QStringLiteral("the trusted comment's signature does not match"));

        // A comment line plus one short base64 line, with no trusted comment, is not a complete
        // signature file.
        QVERIFY(!MinisignSignature::fromFile("untrusted comment: x\nAAAA\n"));
        QVERIFY(!MinisignSignature::fromManifest(QStringLiteral("%%%")));
        // A manifest carries the whole .minisig file as base64, so the legacy fixture encoded that
        // way must parse.
        QVERIFY(MinisignSignature::fromManifest(
            QString::fromLatin1(fixture(QStringLiteral("installer.bin.legacy.minisig")).toBase64())));
    }

    // In each row the first version has the lower precedence, following SemVer rules. Numeric
    // parts compare as numbers, so 0.9.0 < 0.10.0. A pre-release comes before its release, and
    // numeric identifiers sort before text. When the leading identifiers are equal, the longer
    // pre-release is higher. A leading v is accepted.
    void semanticVersionPrecedence_data() {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("higher");
        QTest::newRow("patch") << "0.3.1"
                               << "0.3.2";
        QTest::newRow("minor beats patch") << "0.3.9"
                                           << "0.4.0";
        QTest::newRow("numeric not textual") << "0.9.0"
                                             << "0.10.0";
        QTest::newRow("pre-release before release") << "1.0.0-rc.1"
                                                    << "1.0.0";
        QTest::newRow("numeric identifiers") << "1.0.0-beta.2"
                                             << "1.0.0-beta.11";
        QTest::newRow("numeric before text") << "1.0.0-1"
                                             << "1.0.0-alpha";
        QTest::newRow("longer pre-release") << "1.0.0-alpha"
                                            << "1.0.0-alpha.1";
        QTest::newRow("leading v") << "v0.3.1"
                                   << "v0.3.2";
    }
    // Both orders are checked so that < and > agree. The last line runs once per row and shows
    // that build metadata after + takes no part in comparison.
    void semanticVersionPrecedence() {
        QFETCH(QString, lower);
        QFETCH(QString, higher);
        const auto a = SemVer::parse(lower);
        const auto b = SemVer::parse(higher);
        QVERIFY(a && b);
        QVERIFY(*a < *b);
        QVERIFY(*b > *a);
        QVERIFY(*SemVer::parse(u"1.2.3+build.7") == *SemVer::parse(u"1.2.3"));
    }

    // Each text breaks the grammar in one place: empty, too few parts, a non-number, a leading
    // zero in a number, an empty pre-release, a leading zero in a numeric pre-release identifier,
    // or trailing text after a space.
    void malformedVersionsAreRefused_data() {
        QTest::addColumn<QString>("text");
        for (const char* text : {"", "1", "1.2", "1.2.x", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3 beta"})
            QTest::newRow(text) << text;
    }
    void malformedVersionsAreRefused() {
        QFETCH(QString, text);
        QVERIFY(!SemVer::parse(text));
    }

    // Every manifest is read for linux-x86_64 against kRunning, 0.3.4. A platform entry supplies
    // the url. Without platforms, the version may come from name with a leading v and the url from
    // the top level. A version that is equal or older offers nothing. A platforms map without this
    // platform is an error, as are a missing signature, an unparsable version or date, and text
    // that is not JSON.
    void readsManifests_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("outcome"); // "none", "error", or the offered url
        QTest::newRow("platform entry") << kPlatformManifest << "https://u.test/a.AppImage";
        QTest::newRow("name and top-level url")
            << QByteArray(R"({"name":"v0.4.0","url":"https:\/\/u.test/b","signature":"c2ln"})")
            << "https://u.test/b";
        QTest::newRow("same version")
            << QByteArray(R"({"version":"0.3.4","url":"https:\/\/u.test/b","signature":"c2ln"})") << "none";
        QTest::newRow("older version")
            << QByteArray(R"({"version":"0.3.3","url":"https:\/\/u.test/b","signature":"c2ln"})") << "none";
        QTest::newRow("no entry for platform")
            << QByteArray(
                   R"({"version":"0.4.0","platforms":{"darwin-x86_64":{"url":"https:\/\/u.test/c","signature":"s"}}})")
            << "error";
        QTest::newRow("no signature")
            << QByteArray(R"({"version":"0.4.0","url":"https:\/\/u.test/b"})") << "error";
        QTest::newRow("bad version")
            << QByteArray(R"({"version":"latest","url":"https:\/\/u.test/b","signature":"s"})") << "error";
        QTest::newRow("bad date")
            << QByteArray(
                   R"({"version":"0.4.0","pub_date":"yesterday","url":"https:\/\/u.test/b","signature":"s"})")
            << "error";
        QTest::newRow("not json") << QByteArray("<html>") << "error";
    }
    // readUpdateManifest returns an expected that holds an optional release. It gives an error
    // when the manifest cannot be used, an empty optional when nothing newer than the running
    // version is offered, and otherwise the release with its url.
    void readsManifests() {
        QFETCH(QByteArray, json);
        QFETCH(QString, outcome);
        const auto release = readUpdateManifest(json, QStringLiteral("linux-x86_64"), kRunning);
        if (outcome == u"error") {
            QVERIFY(!release);
            return;
        }
        QVERIFY2(release, qPrintable(release ? QString() : release.error()));
        if (outcome == u"none") {
            QVERIFY(!release->has_value());
            return;
        }
        QVERIFY(release->has_value());
        QCOMPARE((*release)->url, QUrl(outcome));
    }

    // The percent is received divided by total, times 100. 50000 of 200000 gives 25. 1 of 200 is
    // 0.5 and comes out as 1. 0 gives 0. 250 of 200 would be 125 and is held at 100. Without a
    // total there is no percent.
    void downloadPercentRule_data() {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total"); // -1: unknown
        QTest::addColumn<int>("percent");  // -1: none
        QTest::newRow("quarter") << qint64(50000) << qint64(200000) << 25;
        QTest::newRow("rounds") << qint64(1) << qint64(200) << 1;
        QTest::newRow("start") << qint64(0) << qint64(200000) << 0;
        QTest::newRow("capped") << qint64(250) << qint64(200) << 100;
        QTest::newRow("unknown total") << qint64(50000) << qint64(-1) << -1;
    }
    void downloadPercentRule() {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        // A negative total in the table stands for an unknown one and becomes nullopt.
        // value_or(-1) maps "no percent" to the table's -1.
        const auto actual = downloadPercent(received, total < 0 ? std::nullopt : std::optional(total));
        QCOMPARE(actual.value_or(-1), percent);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since none of these cases opens a
// window.
QTEST_GUILESS_MAIN(UpdaterTest)
#include "tst_updater.moc"
