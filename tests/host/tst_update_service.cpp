// SPDX-License-Identifier: MIT
#include "LogCapture.h"
#include "ManualScheduler.h"
#include "Version.h"
#include "app/update/UpdateCheck.h"
#include "devservice/launch/DevServiceProcess.h"
#include "foundation/i18n/Translator.h"
#include "host/updater/HostUpdateService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;
using namespace std::chrono_literals;

namespace {

// Time limit, in milliseconds, for each minisign run.
constexpr int kStartWaitMs = 10000;

// Returns an empty string on success. On a timeout or a non-zero exit, it returns standard error
// plus the process error text, which is never empty, so callers treat any text as failure.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kStartWaitMs) || process.exitCode() != 0)
        return QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString();
    return {};
}

/// A key pair made by the real minisign for this run; the secret half stays in the temporary folder.
struct SigningKey {
    QString secretFile;
    QString publicSetting; ///< base64 of the public key file, as the build settings hold it

    // The -W option makes minisign write the secret key without a password, so later signing needs
    // no prompt.
    static SigningKey make(const QDir& folder, const QString& name) {
        const QString secret = folder.filePath(name + QStringLiteral(".key"));
        const QString pub = folder.filePath(name + QStringLiteral(".pub"));
        if (const QString problem =
                run(QStringLiteral("minisign"), {QStringLiteral("-G"), QStringLiteral("-W"),
                                                 QStringLiteral("-p"), pub, QStringLiteral("-s"), secret});
            !problem.isEmpty())
            qFatal("minisign -G failed: %s", qPrintable(problem));
        QFile file(pub);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no public key");
        // The public setting is the base64 of the whole .pub file's bytes.
        return {secret, QString::fromLatin1(file.readAll().toBase64())};
    }

    /// Signs `file` into `file`.minisig.
    QString sign(const QString& file) const {
        const QString signature = file + QStringLiteral(".minisig");
        if (const QString problem = run(QStringLiteral("minisign"),
                                        {QStringLiteral("-S"), QStringLiteral("-s"), secretFile,
                                         QStringLiteral("-m"), file, QStringLiteral("-x"), signature});
            !problem.isEmpty())
            qFatal("minisign -S failed: %s", qPrintable(problem));
        return signature;
    }
};

/// tarnwick-devservice's update feed on a free port, as a separate process.
class Feed {
public:
    // Starts the devservice process with the given options. An empty origin means it did not
    // start, and the run stops because no test can go on without a feed.
    explicit Feed(const QStringList& options)
        : m_service(options) {
        if (m_service.origin().isEmpty())
            qFatal("devservice did not start");
    }

    // The manifest path is fixed here; checkAnswers swaps it for another path.
    QString manifestUrl() const { return m_service.origin() + QStringLiteral("/updates/latest.json"); }

private:
    devservice::DevServiceProcess m_service;
};

/// Keeps what it is given to install instead of installing it.
class RecordingInstaller final : public Installer {
public:
    QList<QByteArray> received;

    // Reads the file the service hands over. received gains one entry for each install call.
    QCoro::Task<std::expected<void, QString>> install(QString verifiedFile) override {
        QFile file(verifiedFile);
        if (!file.open(QIODevice::ReadOnly))
            co_return std::unexpected(QStringLiteral("cannot read ") + verifiedFile);
        received << file.readAll();
        co_return {};
    }
};

/// A service under test with its own download folder and a recording installer.
struct Service {
    QTemporaryDir downloads;
    // A non-owning pointer, taken before ownership moves into the service, so tests can still
    // inspect what was installed. It is valid only while service lives.
    RecordingInstaller* installer = nullptr;
    std::unique_ptr<HostUpdateService> service;

    Service(const QString& endpoint, const QString& publicKey) {
        auto recording = std::make_unique<RecordingInstaller>();
        installer = recording.get();
        // The running version is the build's own version, which must parse as SemVer. The feed
        // offers 0.4.0.
        service = std::make_unique<HostUpdateService>(UpdaterSettings{endpoint, publicKey},
                                                      *SemVer::parse(QStringLiteral(TARNWICK_VERSION)),
                                                      std::move(recording), downloads.path());
    }
    // Hidden files are included, so dot-named partial downloads also count as leftovers.
    QStringList leftovers() const { return QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

class UpdateServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The release key signs the installer. The other key lets a test check that a signature from a
    // different key is refused.
    std::optional<SigningKey> m_release;
    std::optional<SigningKey> m_other;
    QString m_installer;
    QByteArray m_bytes;
    QString m_signature;

    // Feed options that offer version 0.4.0. The signature name is the file name plus ".minisig",
    // matching what SigningKey::sign writes.
    QStringList offering(const QString& file) const {
        return {QStringLiteral("--update-version"),   QStringLiteral("0.4.0"),
                QStringLiteral("--update-notes"),     QStringLiteral("Faster rooms\nFewer bugs"),
                QStringLiteral("--update-file"),      file,
                QStringLiteral("--update-signature"), file + QStringLiteral(".minisig")};
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QDir folder(m_dir.path());
        m_release = SigningKey::make(folder, QStringLiteral("release"));
        m_other = SigningKey::make(folder, QStringLiteral("other"));
        // 300000 bytes is divisible by 4, so fillRange fills all 75000 quint32 words and leaves no
        // byte unset.
        m_bytes.resize(300000);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(m_bytes.data()), m_bytes.size() / 4);
        m_installer = folder.filePath(QStringLiteral("Tarnwick-0.4.0.AppImage"));
        QFile file(m_installer);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(m_bytes), m_bytes.size());
        file.close();
        // Only the release key signs. The signature lies next to m_installer, where offering()
        // expects it.
        m_release->sign(m_installer);
    }

    void checksDownloadsVerifiesAndInstalls_data() {
        QTest::addColumn<bool>("withLength");
        QTest::newRow("with Content-Length") << true;
        QTest::newRow("without Content-Length") << false;
    }
    // The two rows differ only in whether the feed sends a Content-Length header.
    void checksDownloadsVerifiesAndInstalls() {
        QFETCH(bool, withLength);
        const Feed feed(
            offering(m_installer) +
            (withLength ? QStringList() : QStringList{QStringLiteral("--update-without-length")}));
        Service s(feed.manifestUrl(), m_release->publicSetting);

        const Result<std::optional<UpdateRelease>> checked = QCoro::waitFor(s.service->check());
        QVERIFY2(checked, qPrintable(checked ? QString() : checked.error().message));
        QVERIFY(checked->has_value());
        const UpdateRelease release = **checked;
        QCOMPARE(release.version, QStringLiteral("0.4.0"));
        QCOMPARE(release.notes, QStringLiteral("Faster rooms\nFewer bugs"));

        std::vector<DownloadEvent> events;
        const Result<void> installed = QCoro::waitFor(s.service->downloadAndInstall(
            release, [&events](const DownloadEvent& event) { events.push_back(event); }));
        QVERIFY2(installed, qPrintable(installed ? QString() : installed.error().message));

        // The smallest valid sequence is three events: started, one progress event, then finished.
        QVERIFY(events.size() >= 3);
        const auto* started = std::get_if<DownloadStarted>(&events.front());
        QVERIFY(started);
        // The content length is 300000 when the header is sent, and empty otherwise.
        QCOMPARE(started->contentLength,
                 withLength ? std::optional<qint64>(m_bytes.size()) : std::optional<qint64>());
        QVERIFY(std::holds_alternative<DownloadFinished>(events.back()));
        qint64 received = 0;
        // Every event between the first and the last must be a progress event, and their chunk
        // lengths must add up to the full 300000 bytes.
        for (std::size_t i = 1; i + 1 < events.size(); ++i) {
            const auto* progress = std::get_if<DownloadProgress>(&events[i]);
            QVERIFY(progress);
            received += progress->chunkLength;
        }
        QCOMPARE(received, m_bytes.size());

        QCOMPARE(s.installer->received, QList<QByteArray>{m_bytes});
        // A successful install leaves nothing in the download folder.
        QCOMPARE(s.leftovers(), QStringList());
    }

    void refusesWhatItCannotVerify_data() {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("reason");
        QTest::newRow("tampered byte") << "tampered"
                                       << "the update was refused: the file's signature does not match";
        QTest::newRow("other key") << "other key"
                                   << "the update was refused: the file was signed with another key";
        QTest::newRow("no key set") << "no key"
                                    << "no usable update public key is set: it is empty";
        QTest::newRow("malformed key")
            << "malformed key"
            << "no usable update public key is set: the public key setting is not base64";
    }
    // Works on copies in a private folder, so tampering never changes m_installer, which other
    // tests reuse.
    void refusesWhatItCannotVerify() {
        QFETCH(QString, problem);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Tarnwick-0.4.0.AppImage"));
        QVERIFY(QFile::copy(m_installer, file));
        QVERIFY(QFile::copy(m_installer + QStringLiteral(".minisig"), file + QStringLiteral(".minisig")));
        if (problem == u"tampered") {
            QFile tampered(file);
            QVERIFY(tampered.open(QIODevice::ReadWrite));
            QVERIFY(tampered.seek(1000));
            // XOR with 0x20 flips one bit of byte 1000, so the file keeps its size but no longer
            // matches its signature.
            const char flipped = static_cast<char>(m_bytes.at(1000) ^ 0x20);
            QCOMPARE(tampered.write(&flipped, 1), qint64(1));
        }
        // Chooses the other key's setting, an empty setting, a non-base64 text, or the release
        // key; the tampered row uses the release key.
        const QString key = problem == u"other key"       ? m_other->publicSetting
                            : problem == u"no key"        ? QString()
                            : problem == u"malformed key" ? QStringLiteral("not a key!")
                                                          : m_release->publicSetting;
        const Feed feed(offering(file));
        Service s(feed.manifestUrl(), key);

        const Result<std::optional<UpdateRelease>> checked = QCoro::waitFor(s.service->check());
        QVERIFY(checked && checked->has_value());
        int events = 0;
        const Result<void> installed = QCoro::waitFor(
            s.service->downloadAndInstall(**checked, [&events](const DownloadEvent&) { ++events; }));
        QVERIFY(!installed);
        QCOMPARE(installed.error().message, reason);
        QVERIFY(s.installer->received.isEmpty());
        QCOMPARE(s.leftovers(), QStringList()); // the refused download is gone
        // For the "no key" and "malformed key" rows, no download event may occur. The "other key"
        // and "tampered" rows are left out of this check.
        if (problem.endsWith(u"key") && problem != u"other key")
            QCOMPARE(events, 0); // nothing is fetched that could not be verified
    }

    void checkAnswers_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("path");
        // The error kind is compared as text through kindText().
        QTest::addColumn<QString>("outcome"); // "none" or the error's kind
        QTest::newRow("running version") << QStringList() << "/updates/latest.json"
                                         << "none";
        QTest::newRow("invalid manifest")
            << QStringList{"--update-version", "latest"} << "/updates/latest.json"
            << "validation";
        QTest::newRow("no manifest") << QStringList() << "/updates/missing.json"
                                     << "notFound";
        // An empty path selects the refused-connection endpoint below, not the feed.
        QTest::newRow("refused connection") << QStringList() << ""
                                            << "network";
    }
    void checkAnswers() {
        QFETCH(QStringList, options);
        QFETCH(QString, path);
        QFETCH(QString, outcome);
        // The feed is started for every row, even the refused-connection row, which never uses it.
        const Feed feed(options);
        // Port 1 on the loopback address refuses every connection.
        const QString endpoint =
            path.isEmpty() ? QStringLiteral("http://127.0.0.1:1/updates/latest.json")
                           : feed.manifestUrl().replace(QStringLiteral("/updates/latest.json"), path);
        Service s(endpoint, m_release->publicSetting);
        const Result<std::optional<UpdateRelease>> checked = QCoro::waitFor(s.service->check());
        // "none" means the check succeeded but found no newer release.
        if (outcome == u"none") {
            QVERIFY(checked && !checked->has_value());
            return;
        }
        QVERIFY(!checked);
        QCOMPARE(checked.error().kindText(), outcome);
    }

    void aSilentUpdateHostLeavesNoDialog() {
        const Feed feed({QStringLiteral("--update-silent")});
        Service s(feed.manifestUrl(), m_release->publicSetting);
        test::ManualScheduler scheduler;
        Translator translator(Translations::builtIn());
        test::LogCapture log;
        const UpdateCheck check(s.service.get(), scheduler, translator);
        // The check is already running as soon as the UpdateCheck is built.
        QVERIFY(check.checking());
        // Advances the manual clock by 3000 ms, after which the check has finished.
        scheduler.advance(3000ms);
        QVERIFY(!check.checking());
        // A failed check against a silent feed opens no dialog and only logs a warning under
        // "updater".
        QVERIFY(!check.dialog()->isOpen());
        QVERIFY(
            log.contains(LogLevel::Warn, QStringLiteral("updater"), QStringLiteral("update check failed")));
    }
};

QTEST_GUILESS_MAIN(UpdateServiceTest)
#include "tst_update_service.moc"
