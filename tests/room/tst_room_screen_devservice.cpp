// SPDX-License-Identifier: MIT
// Room screens of several clients in one room of the local service, in-process: public and
// private lines, a deletion and a staff clear, each seen by the others through the real hub.
#include "../foundation/hub/HubTestSupport.h"
#include "ScreenClient.h"
#include "ServiceFixture.h"

#include <QTest>

using namespace tarnwick;
using namespace tarnwick::test;
using devservice::test::ServiceFixture;

namespace {

/// A room screen of the service's room, with what these tests ask of it.
struct Client : ScreenClient {
    using ScreenClient::ScreenClient;

    bool enter() {
        window->start();
        return QTest::qWaitFor(
            [&] {
                return window->status() == RoomHub::Status::Connected && window.lists(window.store.meId()) &&
                       !window->loadingParticipants();
            },
            kHubNetworkWaitMs);
    }
    void say(const QString& text) {
        screen->composer()->edit(text);
        screen->composer()->send();
    }
    // The shown texts of text lines, and notices as "notice:<n>:<name>".
    static QStringList texts(const ChatEntriesModel& model) {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex at = model.index(row);
            if (at.data(ChatEntriesModel::KindRole).toInt() == static_cast<int>(TimelineEntry::Kind::Text))
                out << at.data(ChatEntriesModel::AuthorRole).toString() + QStringLiteral(": ") +
                           at.data(ChatEntriesModel::TextRole).toString();
            else
                out << QStringLiteral("notice:%1:%2")
                           .arg(at.data(ChatEntriesModel::NoticeRole).toInt())
                           .arg(at.data(ChatEntriesModel::MemberNameRole).toString());
        }
        return out;
    }
    QStringList lines() const { return texts(*screen->timeline()); }
    QString idOf(const QString& text) const {
        const ChatEntriesModel& model = *screen->timeline();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row).data(ChatEntriesModel::TextRole).toString() == text)
                return model.index(row).data(ChatEntriesModel::EntryIdRole).toString();
        }
        return {};
    }
};

QJsonObject member(const QString& name, const QString& password) {
    return {{"mode", "MEMBER"}, {"username", name}, {"password", password}, {"deviceId", name + "-device"}};
}

} // namespace

class RoomScreenDevserviceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceFixture> f;

private slots:
    void init() { f = std::make_unique<ServiceFixture>(); }
    void cleanup() { f.reset(); }

    void twoClientsTalkDeleteAndStaffClears() {
        Client alpha(*f, f->joinAs(member(QStringLiteral("member"), QStringLiteral("memberpass1"))));
        QVERIFY(alpha.enter());
        Client bravo(*f, f->joinGuest(QStringLiteral("Bravo")));
        QVERIFY(bravo.enter());
        const QString alphaName = alpha.window.store.meName();
        const QString alphaId = alpha.window.store.meId();
        QTRY_VERIFY_WITH_TIMEOUT(alpha.screen->person(bravo.window.store.meId()), kHubNetworkWaitMs);

        // A public line, from the chat bar to both chats.
        alpha.say(QStringLiteral("  Hello from Alpha 👋  "));
        const QString hello = alphaName + QStringLiteral(": Hello from Alpha 👋");
        QTRY_VERIFY_WITH_TIMEOUT(bravo.lines().contains(hello), kHubNetworkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(alpha.lines().contains(hello), kHubNetworkWaitMs);
        QCOMPARE(alpha.screen->composer()->text(), QString());

        // A private line: Bravo's own copy comes back as the reply, Alpha gets a tab with a badge.
        bravo.screen->openPrivateChat(alphaId);
        bravo.say(QStringLiteral("psst"));
        QTRY_COMPARE_WITH_TIMEOUT(alpha.screen->tabs().size(), 1, kHubNetworkWaitMs);
        QCOMPARE(alpha.screen->tabs().first().toMap().value("unread").toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(Client::texts(*bravo.screen->privateLines()), QStringList{"Bravo: psst"},
                                  kHubNetworkWaitMs);
        QVERIFY(!alpha.lines().join(u'\n').contains(QStringLiteral("psst")));
        alpha.screen->selectChat(bravo.window.store.meId());
        QCOMPARE(Client::texts(*alpha.screen->privateLines()), QStringList{"Bravo: psst"});

        // Alpha deletes its own line; it goes from both chats.
        const QString id = alpha.idOf(QStringLiteral("Hello from Alpha 👋"));
        QVERIFY(!id.isEmpty());
        QVERIFY(alpha.screen->timeline()
                    ->index(alpha.lines().indexOf(hello))
                    .data(ChatEntriesModel::DeletableRole)
                    .toBool());
        alpha.screen->deleteLine(id);
        QTRY_VERIFY_WITH_TIMEOUT(!alpha.lines().contains(hello), kHubNetworkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!bravo.lines().contains(hello), kHubNetworkWaitMs);

        // A staff account clears the chat for everyone.
        bravo.screen->selectChat({}); // the private chat was still selected
        bravo.say(QStringLiteral("one more"));
        QTRY_VERIFY_WITH_TIMEOUT(alpha.lines().contains(QStringLiteral("Bravo: one more")),
                                 kHubNetworkWaitMs);
        Client staff(*f, f->joinAs(member(QStringLiteral("admin"), QStringLiteral("adminpass1"))));
        QVERIFY(staff.enter());
        QVERIFY(settled(staff.api.clearChat(staff.window.store.roomId(),
                                            staff.window.store.sessionToken().value_or(QString())))
                    ->has_value());
        const QString cleared = QStringLiteral("notice:3:") + staff.window.store.meName();
        QTRY_COMPARE_WITH_TIMEOUT(alpha.lines(), QStringList{cleared}, kHubNetworkWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(bravo.lines(), QStringList{cleared}, kHubNetworkWaitMs);
        // The private chat is not the public chat's to clear.
        QCOMPARE(Client::texts(*alpha.screen->privateLines()), QStringList{"Bravo: psst"});
    }
};

QTEST_GUILESS_MAIN(RoomScreenDevserviceTest)
#include "tst_room_screen_devservice.moc"
