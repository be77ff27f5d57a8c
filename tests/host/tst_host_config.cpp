// SPDX-License-Identifier: MIT
#include "HostConfig.h"
#include "Version.h"
#include "updater/SemVer.h"

#include <QTest>

using namespace tarnwick;

class HostConfigTest : public QObject {
    Q_OBJECT

private slots:
    void buildsOnItsOwnThread() {
        const auto config = buildHostConfigOnThread(compiledSettings());
        QVERIFY2(config, qPrintable(config ? QString() : config.error()));
        QCOMPARE(config->mainWindow.size, QSize(1280, 800));
        QCOMPARE(config->mainWindow.minimumSize, QSize(960, 640));
    }

    void versionIsTheProjectVersion() {
        const auto config = buildHostConfig(compiledSettings());
        QVERIFY(config);
        QCOMPARE(config->productVersion, QStringLiteral(TARNWICK_VERSION));
        QCOMPARE(config->constants.version, QStringLiteral(TARNWICK_VERSION));
        // The updater compares offers against it, so it must read as a semantic version.
        QVERIFY(SemVer::parse(config->productVersion));
    }

    void invalidSettingsGiveTheReport() {
        RawSettings raw = compiledSettings();
        raw.wsUrl = QStringLiteral("http://x");
        const auto config = buildHostConfigOnThread(raw);
        QVERIFY(!config);
        QVERIFY(config.error().startsWith(QStringLiteral("Invalid environment configuration:\n  - WS_URL:")));
    }
};

QTEST_GUILESS_MAIN(HostConfigTest)
#include "tst_host_config.moc"
