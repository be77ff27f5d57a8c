// SPDX-License-Identifier: MIT
#include "room/personal/PersonalSettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

// Registered so PersonalSettings can be a QTest data column.
Q_DECLARE_METATYPE(tarnwick::PersonalSettings)

namespace {

// The storage key under which the settings record is written and read.
const QString kKey = QStringLiteral("tarnwick.room:room-settings");

QJsonObject stored(const LocalStorage& storage) {
    // A missing key parses from empty text, so the caller gets an empty object instead of a
    // failure.
    return QJsonDocument::fromJson(storage.getItem(kKey).value_or(QString()).toUtf8()).object();
}

struct Folder {
    // Each test gets its own temporary folder, removed when the test ends; file() lets a second
    // LocalStorage reopen the same file.
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("storage.json")); }
};

} // namespace

class PersonalSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void nothingStoredReadsAsTheDefaults() {
        Folder folder;
        LocalStorage storage(folder.file());
        const PersonalSettingsStore store(&storage, 1);
        const PersonalSettings& s = store.settings();
        QVERIFY(store.isLoaded());
        QVERIFY(!s.rejectPrivateMessages && !s.muteSoundAlerts && !s.muteAlertsWhileTalking);
        QVERIFY(!s.muteRoomAlerts && !s.muteModeratorAlerts && !s.disableAutoTextStop);
        QCOMPARE(s.speakerVolume, 90.0);
        QCOMPARE(s.micVolume, 60.0);
        QCOMPARE(s.micBoost, 10.0);
        QCOMPARE(s.micDeviceId, "default");
        QCOMPARE(s.speakerDeviceId, "default");
        QCOMPARE(s.cameraDeviceId, "default");
        QCOMPARE(s.textStyle, (TextStyle{true, QString(), 14}));
        QCOMPARE(s.cameraPolicy, CameraPolicy::Ask);
        QVERIFY(s.savedMessages.isEmpty());
        // Loading only reads: the defaults are not written until an update changes something.
        QVERIFY(!storage.getItem(kKey)); // nothing written until something changes
    }

    void anUpdateMergesAndPersists() {
        Folder folder;
        LocalStorage storage(folder.file());
        PersonalSettingsStore store(&storage, 1);
        QSignalSpy changed(&store, &PersonalSettingsStore::changed);
        store.update(
            {.muteRoomAlerts = true, .speakerVolume = 0, .textStyle = TextStyle{false, "#ff0000", 17}});
        store.update({.savedMessages = QStringList{"brb", "hello all"}});
        QCOMPARE(changed.size(), 2);
        QVERIFY(store.settings().muteRoomAlerts);
        QCOMPARE(store.settings().speakerVolume, 0.0);
        QCOMPARE(store.settings().micVolume, 60.0); // not given, kept
        QCOMPARE(store.settings().textStyle.size, 17.0);

        const QJsonObject value = stored(storage);
        // The record is an envelope holding version 0 and the settings' JSON under "state"; the
        // camera policy is stored as a string.
        QCOMPARE(value.value("version").toInt(-1), 0);
        QCOMPARE(value.value("state").toObject(), store.settings().toJson());
        QCOMPARE(value.value("state").toObject().value("cameraPolicy").toString(), "ask");

        // Another window starting later reads the same record.
        LocalStorage reopened(folder.file());
        // A second storage on the same file yields equal settings, the way another window would
        // load them.
        QCOMPARE(PersonalSettingsStore(&reopened, 2).settings(), store.settings());

        store.update({});
        // An empty patch changes nothing, so no changed signal is sent and the count stays at 2.
        QCOMPARE(changed.size(), 2); // nothing changed, nothing announced
    }

    void volumesStayBetweenNoneAndFull() {
        // Volumes are clamped to 0..100 when a patch is applied: 140 becomes 100 and -5 becomes 0.
        PersonalSettings s = PersonalSettingsPatch{.speakerVolume = 140, .micVolume = -5}.applyTo({});
        QCOMPARE(s.speakerVolume, 100.0);
        QCOMPARE(s.micVolume, 0.0);
    }

    void storedRecords_data() {
        // Each row stores raw text under the key and expects the settings the store loads from it.
        QTest::addColumn<QString>("value");
        QTest::addColumn<PersonalSettings>("expected");
        PersonalSettings keptFields;
        keptFields.muteSoundAlerts = true;
        keptFields.micDeviceId = "usb-mic";
        keptFields.savedMessages = {"brb"};
        QTest::newRow("no camera policy: asks, keeps the rest")
            << R"({"state":{"muteSoundAlerts":true,"micDeviceId":"usb-mic","savedMessages":["brb"]},"version":0})"
            << keptFields;
        PersonalSettings policy;
        policy.cameraPolicy = CameraPolicy::RejectAll;
        // Each field is checked on its own: a wrongly typed field falls back to its default while
        // a valid one next to it is still kept.
        QTest::newRow("fields that do not fit take defaults")
            << R"({"state":{"cameraPolicy":"rejectAll","speakerVolume":"loud","muteRoomAlerts":1,)"
               R"("savedMessages":["a",2],"textStyle":"big"},"version":0})"
            << policy;
        PersonalSettings style;
        style.textStyle.color = "#00ff00";
        QTest::newRow("part of a text style")
            << R"({"state":{"textStyle":{"color":"#00ff00","size":"x"}},"version":0})" << style;
        QTest::newRow("unknown policy")
            << R"({"state":{"cameraPolicy":"sometimes"},"version":0})" << PersonalSettings{};
        QTest::newRow("corrupt") << "{" << PersonalSettings{};
        // A record with any version other than 0 is ignored whole, even when its fields are valid.
        QTest::newRow("another version")
            << R"({"state":{"muteSoundAlerts":true},"version":1})" << PersonalSettings{};
        QTest::newRow("state not a record") << R"({"state":[true],"version":0})" << PersonalSettings{};
    }
    void storedRecords() {
        QFETCH(QString, value);
        QFETCH(PersonalSettings, expected);
        Folder folder;
        LocalStorage storage(folder.file());
        // setItem returns an engaged optional on success; the value is written before the store
        // loads.
        QVERIFY(storage.setItem(kKey, value).has_value());
        QCOMPARE(PersonalSettingsStore(&storage, 1).settings(), expected);
    }
    void aCorruptRecordIsRemoved() {
        Folder folder;
        LocalStorage storage(folder.file());
        QVERIFY(storage.setItem(kKey, "{").has_value());
        const PersonalSettingsStore store(&storage, 1);
        // Text that does not parse is deleted from storage while the store loads.
        QVERIFY(!storage.getItem(kKey));
    }

    void sendSizes_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("sent");
        // Sizes are rounded to the nearest whole number, halves upward, and clamped to 10..24; the
        // larger and smaller sizes send 17 and 12.
        QTest::newRow("normal") << 14.0 << 14;
        QTest::newRow("larger") << double(kTextSizeLarger) << 17;
        QTest::newRow("smaller") << double(kTextSizeSmaller) << 12;
        QTest::newRow("rounded down") << 14.4 << 14;
        QTest::newRow("half rounds up") << 14.5 << 15;
        QTest::newRow("below the least") << 3.0 << 10;
        QTest::newRow("least") << 9.5 << 10;
        QTest::newRow("above the most") << 40.0 << 24;
        QTest::newRow("negative") << -20.0 << 10;
        // NaN gives no size to round, so the normal size of 14 is sent.
        QTest::newRow("not a number") << std::nan("") << 14;
    }
    void sendSizes() {
        QFETCH(double, size);
        QFETCH(int, sent);
        QCOMPARE(sendSize(size), sent);
    }

    void alertSwitches_data() {
        QTest::addColumn<PersonalSettings>("settings");
        QTest::addColumn<bool>("micOn");
        QTest::addColumn<QStringList>("heard");
        // The order here is the order of the loop below, which fixes the order of the list being
        // compared.
        const QStringList all{"join",       "leave",      "mention",    "broadcast", "muted",
                              "handRaised", "micGranted", "micRevoked", "knock"};
        // Room alerts are join, leave and mention; every other alert is a moderator alert, and
        // each group has its own mute.
        const QStringList room{"join", "leave", "mention"};
        const QStringList moderator{"broadcast", "muted", "handRaised", "micGranted", "micRevoked", "knock"};
        PersonalSettings s;
        QTest::newRow("all on") << s << true << all;
        s.muteRoomAlerts = true;
        QTest::newRow("no room notices") << s << false << moderator;
        s = {};
        s.muteModeratorAlerts = true;
        QTest::newRow("no administration notices") << s << false << room;
        s = {};
        s.muteAlertsWhileTalking = true;
        // Muting while talking silences every alert, but only while the mic is on.
        QTest::newRow("while talking, mic off") << s << false << all;
        QTest::newRow("while talking, mic on") << s << true << QStringList{};
        s = {};
        s.muteSoundAlerts = true;
        // Muting sound alerts silences every alert whether the mic is on or off.
        QTest::newRow("all off") << s << false << QStringList{};
    }
    void alertSwitches() {
        QFETCH(PersonalSettings, settings);
        QFETCH(bool, micOn);
        QFETCH(QStringList, heard);
        QStringList allowed;
        for (const Alert alert : {Alert::Join, Alert::Leave, Alert::Mention, Alert::Broadcast, Alert::Muted,
                                  Alert::HandRaised, Alert::MicGranted, Alert::MicRevoked, Alert::Knock}) {
            if (alertAllowed(settings, alert, micOn))
                allowed << alertName(alert);
        }
        QCOMPARE(allowed, heard);
    }
    void alertLoudnessFollowsTheSpeakerVolume() {
        PersonalSettings s;
        // Gain grows with the speaker volume up to 0.3 at full: the default volume 90 gives 0.3 ×
        // 90 / 100 = 0.27.
        QCOMPARE(alertGain(s), 0.27);
        s.speakerVolume = 0;
        QCOMPARE(alertGain(s), 0.0);
        s.speakerVolume = 100;
        QCOMPARE(alertGain(s), 0.3);
    }
};

QTEST_GUILESS_MAIN(PersonalSettingsTest)
#include "tst_personal_settings.moc"
