// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/room/RoomRecords.h"
#include "room/settings/RoomColours.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace tarnwick {

/// Who may do something in a room (start a private chat, speak, send a camera).
enum class AccessLevel { Everyone, MembersAndModerators, ModeratorsOnly, Disabled };
/// "EVERYONE" …
QString wireName(AccessLevel level);
EnumNames<AccessLevel> accessLevelNames();
/// "roomManagement.accessLevels.EVERYONE" …
QString labelKey(AccessLevel level);

enum class ChatStyle { Classic, Modern };
QString wireName(ChatStyle style);

/// The room's design: its colours, background, chat style and mobile theme.
struct RoomDesign {
    std::optional<QString> titleColor;
    /// Read it with Background::read.
    std::optional<QString> backgroundColor;
    bool isBackgroundFlat = true;
    std::optional<QString> frameColor;
    std::optional<QString> selectionColor;
    std::optional<QString> textColor;
    /// Read it with ColorTemplate::read.
    std::optional<QString> colorTemplate;
    ChatStyle chatStyle = ChatStyle::Classic;
    int mobileTheme = 0;

    friend bool operator==(const RoomDesign&, const RoomDesign&) = default;
};

struct PrivateMessageSettings {
    AccessLevel whoCanSend = AccessLevel::Everyone;

    friend bool operator==(const PrivateMessageSettings&, const PrivateMessageSettings&) = default;
};

struct AdvancedRoomSettings {
    bool allowAddingMasterNames = false;
    bool allowMastersToChangeSettings = false;
    /// Hides join and leave notices in the chat.
    bool disableEntryIcons = false;
    bool disableLinksInChat = false;

    friend bool operator==(const AdvancedRoomSettings&, const AdvancedRoomSettings&) = default;
};

/// A room's own settings as the service keeps them; read by every window of the room, edited
/// by the management window.
struct RoomSettings {
    QString roomTitle;
    std::optional<QString> welcomeMessage;
    RoomDesign design;
    bool smileysEnabled = true;
    PrivateMessageSettings privateMessages;
    AdvancedRoomSettings advanced;

    static RoomSettings read(const JsonReader& reader);
    static Decoded<RoomSettings> decode(const QJsonValue& json);
    QJsonObject toJson() const;

    friend bool operator==(const RoomSettings&, const RoomSettings&) = default;
};

} // namespace tarnwick
