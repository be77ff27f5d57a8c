// SPDX-License-Identifier: MIT
#include "HostConfig.h"

#include <QTest>

using namespace tarnwick;

class HostConfigTest : public QObject {
    Q_OBJECT

private slots:
    void buildsOnItsOwnThread() {
        const auto config = buildHostConfigOnThread(compiledSettings());
        QVERIFY2(config, qPrintable(config ? QString() : config.error()));
        QCOMPARE(config->productVersion, QStringLiteral("0.3.0"));
        QCOMPARE(config->mainWindow.size, QSize(1280, 800));
        QCOMPARE(config->mainWindow.minimumSize, QSize(960, 640));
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
