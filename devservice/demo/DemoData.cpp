// SPDX-License-Identifier: MIT
#include "devservice/demo/DemoData.h"

#include "devservice/demo/DemoAccounts.h"
#include "devservice/domain/Membership.h"
#include "devservice/domain/Permissions.h"
#include "devservice/domain/ServiceCore.h"

namespace tarnwick::devservice::demo {

namespace {

// Defaults for a room; plans() names only the fields that differ, in declaration order as
// designated initializers require.
struct RoomPlan {
    QUuid id{};
    QString title{};
    std::optional<QString> topic{};
    QString zone{};
    bool featured = false;
    int capacity = 50;
    bool allowGuests = true;
    // 1 to 8 picks a row of kStyles; 0, the default, leaves the colours null.
    int style = 0;
    QString chatStyle = QStringLiteral("CLASSIC");
    std::optional<QString> background{};
    std::optional<QString> welcome{};
    LockSettings lock{};
    QString subscription = QStringLiteral("ACTIVE");
    QString micMode = QStringLiteral("FREE");
    // Copied to the room's voice settings; a plan can set it to nullopt, as the poetry room does.
    std::optional<int> maxSpeakers = 5;
    QStringList residents{};
};

// The room styles of the settings editor: title, back, frame, border and font colours.
struct Style {
    const char* title;
    const char* back;
    const char* frame;
    const char* border;
    const char* font;
};
constexpr Style kStyles[] = {
    {"#fbcfe8", "#f9a8d4", "#fce7f3", "#ec4899", "#831843"},
    {"#e5e7eb", "#f3f4f6", "#e5e7eb", "#6b7280", "#1f2937"},
    {"#0369a1", "#e0f2fe", "#bae6fd", "#0284c7", "#0c4a6e"},
    {"#166534", "#dcfce7", "#bbf7d0", "#16a34a", "#14532d"},
    {"#c2410c", "#ffedd5", "#fed7aa", "#ea580c", "#7c2d12"},
    {"#6d28d9", "#ede9fe", "#ddd6fe", "#7c3aed", "#4c1d95"},
    {"#111827", "#1f2937", "#374151", "#4b5563", "#f9fafb"},
    {"#fde68a", "#b91c1c", "#450a0a", "#4ade80", "#fef3c7"},
};

// mobileTheme is style % 10, so style 3 gives 3; colorTemplate packs the style number with the
// back and border colours of its row, so style 3 yields "v1;s=3;b=" then kStyles[2].back, ";r="
// then kStyles[2].border.
QJsonObject designFor(const RoomPlan& plan) {
    QJsonObject design{{QStringLiteral("isBackgroundFlat"), false},
                       {QStringLiteral("selectionColor"), QJsonValue::Null},
                       {QStringLiteral("chatStyle"), plan.chatStyle},
                       {QStringLiteral("mobileTheme"), plan.style % 10},
                       {QStringLiteral("backgroundColor"),
                        plan.background ? QJsonValue(*plan.background) : QJsonValue(QJsonValue::Null)}};
    // Out-of-range styles still get the four keys, set to null, rather than leaving them out.
    if (plan.style <= 0 || plan.style > 8) {
        for (const char* key : {"titleColor", "frameColor", "textColor", "colorTemplate"})
            design.insert(QLatin1String(key), QJsonValue::Null);
        return design;
    }
    const Style& style = kStyles[plan.style - 1];
    design.insert(QStringLiteral("titleColor"), QLatin1String(style.title));
    design.insert(QStringLiteral("frameColor"), QLatin1String(style.frame));
    design.insert(QStringLiteral("textColor"), QLatin1String(style.font));
    // The two-string arg fills %2 and %3 in one step after %1 took the style number.
    design.insert(QStringLiteral("colorTemplate"),
                  QStringLiteral("v1;s=%1;b=%2;r=%3")
                      .arg(plan.style)
                      .arg(QLatin1String(style.back), QLatin1String(style.border)));
    return design;
}

// All other LockSettings fields keep their defaults; this lock adds an entry gateway and a reason
// text.
LockSettings gateLock() {
    LockSettings lock;
    lock.locked = true;
    lock.entryGatewayEnabled = true;
    lock.reason = QStringLiteral("Knock and wait, please");
    return lock;
}

// Locked by mode only, with no gateway and no reason.
LockSettings membersOnlyLock() {
    LockSettings lock;
    lock.locked = true;
    lock.lockMode = QStringLiteral("MEMBERS_AND_MODERATORS_ONLY");
    return lock;
}

// The order here is the order rooms enter the directory and draw ids from random, so with a seed,
// moving a plan changes every account and resident id generated after it.
QList<RoomPlan> plans() {
    QList<RoomPlan> out;
    // Residents of this room without a rank are admitted as staff (see seed).
    out << RoomPlan{.id = rooms::sales,
                    .title = QStringLiteral("Tarnwick Support & Sales"),
                    .topic = QStringLiteral("Subscriptions, nicknames and help"),
                    .zone = QStringLiteral("world"),
                    .featured = true,
                    .capacity = 200,
                    .residents = {QStringLiteral("Tarnwick Support")}};
    out << RoomPlan{.id = rooms::riyadh,
                    .title = QStringLiteral("ليالي الرياض"),
                    .topic = QStringLiteral("سوالف وطرب كل ليلة"),
                    .zone = QStringLiteral("sa"),
                    .featured = true,
                    .capacity = 120,
                    .style = 3,
                    .welcome = QStringLiteral("أهلاً %NAME% في ليالي الرياض 🌙\nاحترم الجميع واستمتع بوقتك"),
                    .residents = {QStringLiteral("أبو فهد"), QStringLiteral("Sara")}};
    out << RoomPlan{.id = rooms::cairo,
                    .title = QStringLiteral("قهوة القاهرة"),
                    .topic = QStringLiteral("Cairo café — chat in Arabic and English"),
                    .zone = QStringLiteral("eg"),
                    .style = 5,
                    .chatStyle = QStringLiteral("MODERN"),
                    .background = QStringLiteral("wallpaper:peach"),
                    .residents = {QStringLiteral("Mona")}};
    out << RoomPlan{.id = rooms::gate,
                    .title = QStringLiteral("The Gate Lounge"),
                    .topic = QStringLiteral("Locked: knock and a moderator lets you in"),
                    .zone = QStringLiteral("gulf"),
                    .style = 6,
                    .lock = gateLock(),
                    .residents = {QStringLiteral("Gatekeeper")}};
    out << RoomPlan{.id = rooms::membersOnly,
                    .title = QStringLiteral("Members Corner"),
                    .topic = QStringLiteral("Locked to members and moderators"),
                    .zone = QStringLiteral("gulf"),
                    .style = 2,
                    .lock = membersOnlyLock()};
    // seed gives a HELD subscription an end date two days in the past.
    out << RoomPlan{.id = rooms::held,
                    .title = QStringLiteral("غرفة موقوفة"),
                    .topic = QStringLiteral("On hold until the subscription is renewed"),
                    .zone = QStringLiteral("levant"),
                    .subscription = QStringLiteral("HELD")};
    // Three places and three residents, so the room starts full.
    out << RoomPlan{
        .id = rooms::full,
        .title = QStringLiteral("Tiny Room"),
        .topic = QStringLiteral("Three places, all taken"),
        .zone = QStringLiteral("maghreb"),
        .capacity = 3,
        .style = 1,
        .residents = {QStringLiteral("Yassine"), QStringLiteral("Amina"), QStringLiteral("Karim")}};
    out << RoomPlan{.id = rooms::noGuests,
                    .title = QStringLiteral("No Guests Club"),
                    .topic = QStringLiteral("Accounts only"),
                    .zone = QStringLiteral("arab"),
                    .allowGuests = false,
                    .style = 7};
    // Two speakers instead of the default five.
    out << RoomPlan{.id = rooms::handRaise,
                    .title = QStringLiteral("منبر الحوار"),
                    .topic = QStringLiteral("Raise your hand to speak — two places"),
                    .zone = QStringLiteral("sa"),
                    .style = 4,
                    .micMode = QStringLiteral("HAND_RAISE"),
                    .maxSpeakers = 2,
                    .residents = {QStringLiteral("المنسق")}};
    // No topic, no residents and style 0, so it keeps the default colours.
    out << RoomPlan{.id = rooms::quiet,
                    .title = QStringLiteral("Quiet Room"),
                    .topic = std::nullopt,
                    .zone = QStringLiteral("world")};
    out << RoomPlan{.id = rooms::english,
                    .title = QStringLiteral("English Chat"),
                    .topic = QStringLiteral("Practise your English with friends"),
                    .zone = QStringLiteral("world"),
                    .chatStyle = QStringLiteral("MODERN"),
                    .background = QStringLiteral("wallpaper:ocean"),
                    .residents = {QStringLiteral("Emma")}};
    // nullopt here replaces the default of 5 rather than falling back to it.
    out << RoomPlan{.id = rooms::poetry,
                    .title = QStringLiteral("شعر وعود"),
                    .topic = QStringLiteral("أمسيات الشعر والموسيقى"),
                    .zone = QStringLiteral("levant"),
                    .featured = true,
                    .style = 8,
                    .maxSpeakers = std::nullopt,
                    .residents = {QStringLiteral("Layla")}};
    return out;
}

// Residents who hold a rank: they moderate in scripted runs and give the members list colour.
QHash<QString, std::optional<Rank>> residentRanks() {
    // value() yields nullopt for names not listed here, and those residents keep their guest or
    // staff mode.
    return {{QStringLiteral("Sara"), Rank::Admin},
            {QStringLiteral("Gatekeeper"), Rank::Admin},
            {QStringLiteral("المنسق"), Rank::SuperAdmin},
            {QStringLiteral("Layla"), Rank::Member}};
}

// Zones go in this order; their pictures are given as a relative path, as a full url built from
// origin, or not at all.
void addZones(Directory& directory, const QString& origin) {
    directory.addZone(Zone{QStringLiteral("featured"), QStringLiteral("Featured"), QStringLiteral("المميزة"),
                           QStringLiteral("⭐"), std::nullopt, std::nullopt});
    directory.addZone(Zone{QStringLiteral("sa"), QStringLiteral("Saudi Arabia"), QStringLiteral("السعودية"),
                           QStringLiteral("🇸🇦"), QStringLiteral("sa"), std::nullopt});
    // A flag icon without a flag code: the client reads the code from the emoji.
    directory.addZone(Zone{QStringLiteral("eg"), QStringLiteral("Egypt"), QStringLiteral("مصر"),
                           QStringLiteral("🇪🇬"), std::nullopt, std::nullopt});
    directory.addZone(Zone{QStringLiteral("gulf"), QStringLiteral("The Gulf"), QStringLiteral("الخليج"),
                           QStringLiteral("🌴"), std::nullopt, QStringLiteral("/media/zones/gulf.png")});
    directory.addZone(Zone{QStringLiteral("levant"), QStringLiteral("Levant"), QStringLiteral("بلاد الشام"),
                           QStringLiteral("🫒"), std::nullopt,
                           origin + QStringLiteral("/media/zones/levant.png")});
    directory.addZone(Zone{QStringLiteral("maghreb"), QStringLiteral("Maghreb"),
                           QStringLiteral("المغرب العربي"), QStringLiteral("🌙"), QStringLiteral("ma"),
                           std::nullopt});
    directory.addZone(Zone{QStringLiteral("arab"), QStringLiteral("Arab League"),
                           QStringLiteral("الجامعة العربية"), QStringLiteral("🕌"), QStringLiteral("arab"),
                           std::nullopt});
    // Its picture does not exist, so the client falls back to the icon.
    directory.addZone(Zone{QStringLiteral("world"), QStringLiteral("World"), QStringLiteral("العالم"),
                           QStringLiteral("🌍"), std::nullopt, QStringLiteral("/media/zones/missing.png")});
}

// Every room gets its own copy of every demo account with fresh ids and freshly hashed passwords,
// so the same username has a different id in each room; all were created 30 days before now.
void addAccounts(Room& room, Random& random, const QDateTime& now) {
    room.roomPassword = PasswordHash::of(demoRoomPassword(), random);
    for (const DemoAccount& demo : demoAccounts()) {
        Account account;
        account.id = random.uuid();
        account.username = demo.username;
        account.password = PasswordHash::of(demo.password, random);
        account.rank = demo.rank;
        account.masterGirl = demo.masterGirl;
        account.locked = demo.locked;
        account.permissions = permissions::defaultsFor(demo.rank);
        account.createdAt = now.addDays(-30);
        room.accounts.push_back(std::move(account));
    }
}

} // namespace

// Zones are added before rooms, and each room is filled in and added before its residents are
// admitted into it.
void seed(ServiceCore& core, Membership& membership, Random& random, const QString& origin) {
    addZones(core.directory, origin);
    const QDateTime now = core.now();
    for (const RoomPlan& plan : plans()) {
        auto room = std::make_unique<Room>();
        room->id = plan.id;
        room->topic = plan.topic;
        room->zone = plan.zone;
        room->featured = plan.featured;
        room->capacity = plan.capacity;
        room->allowGuests = plan.allowGuests;
        // Started 40 days ago; runs 50 days ahead, or ended two days ago when HELD.
        room->subscription =
            Subscription{plan.subscription, now.addDays(-40),
                         plan.subscription == QLatin1String("HELD") ? now.addDays(-2) : now.addDays(50)};
        // Settings make a round trip through JSON: defaults for the title, with design and
        // welcomeMessage replaced, then parsed back; value() relies on fromJson accepting the
        // result, and a plan without a welcome writes JSON null.
        QJsonObject settings = RoomSettings::defaults(plan.title).toJson();
        settings.insert(QStringLiteral("design"), designFor(plan));
        settings.insert(QStringLiteral("welcomeMessage"),
                        plan.welcome ? QJsonValue(*plan.welcome) : QJsonValue());
        room->settings = RoomSettings::fromJson(settings).value();
        room->voice.micMode = plan.micMode;
        room->voice.maxSpeakers = plan.maxSpeakers;
        // Every seeded room allows four cameras.
        room->voice.maxCameras = 4;
        room->lock = plan.lock;
        addAccounts(*room, random, now);
        // addRoom takes ownership; residents are admitted into the returned room.
        Room& added = core.directory.addRoom(std::move(room));
        for (const QString& name : plan.residents) {
            Participant resident;
            resident.id = random.uuid();
            resident.name = name;
            // In the sales room, residents without a rank come in as staff, elsewhere as guests.
            const bool staff = plan.id == rooms::sales;
            resident.mode = staff ? JoinMode::Staff : JoinMode::Guest;
            // A ranked name overrides that with member mode and its rank, in whichever room it
            // sits.
            if (const auto rank = residentRanks().value(name)) {
                resident.mode = JoinMode::Member;
                resident.rank = *rank;
            }
            // Every resident gets the service's local country.
            resident.country = core.options.localCountry;
            membership.admitScripted(added, std::move(resident));
        }
    }
}

} // namespace tarnwick::devservice::demo
