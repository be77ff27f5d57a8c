// SPDX-License-Identifier: MIT
#include "media/livekit/LiveKitRecords.h"

#include <algorithm>

namespace tarnwick::media::livekit {

namespace proto = ::livekit::proto;

// A record without a permission field is passed on as null, so it yields the same empty grant as a
// publish that is not allowed.
MediaPermissions permissionsFrom(const proto::ParticipantInfo& info) {
    return permissionsFrom(info.has_permission() ? &info.permission() : nullptr);
}

MediaPermissions permissionsFrom(const proto::ParticipantPermission* permission) {
    if (!permission || !permission->can_publish())
        return {};
    const auto& sources = permission->can_publish_sources();
    // An empty source list grants both fields; for example, can_publish with no sources named
    // gives canSpeak and canUseCamera both true.
    if (sources.empty())
        return {.canSpeak = true, .canUseCamera = true};
    const auto has = [&](proto::TrackSource source) {
        return std::find(sources.begin(), sources.end(), source) != sources.end();
    };
    // Only the microphone and camera sources are looked up, so screen-share entries in the list
    // grant neither field.
    return {.canSpeak = has(proto::SOURCE_MICROPHONE), .canUseCamera = has(proto::SOURCE_CAMERA)};
}

DisconnectReason disconnectReasonFrom(proto::DisconnectReason reason) {
    switch (reason) {
    case proto::CLIENT_INITIATED:
        return DisconnectReason::ClientInitiated;
    case proto::DUPLICATE_IDENTITY:
        return DisconnectReason::DuplicateIdentity;
    case proto::PARTICIPANT_REMOVED:
        return DisconnectReason::ParticipantRemoved;
    case proto::ROOM_DELETED:
    // A deleted room and a closed room both come out as RoomDeleted; every reason not listed here
    // becomes Other.
    case proto::ROOM_CLOSED:
        return DisconnectReason::RoomDeleted;
    default:
        return DisconnectReason::Other;
    }
}

TrackSource trackSourceFrom(proto::TrackSource source) {
    switch (source) {
    case proto::SOURCE_CAMERA:
        return TrackSource::Camera;
    case proto::SOURCE_MICROPHONE:
        return TrackSource::Microphone;
    case proto::SOURCE_SCREENSHARE:
        return TrackSource::ScreenShare;
    case proto::SOURCE_SCREENSHARE_AUDIO:
        return TrackSource::ScreenShareAudio;
    default:
        return TrackSource::Unknown;
    }
}

bool isNegotiationFailure(const QString& engineText) {
    static const QStringList signs{QStringLiteral("negotiat"), QStringLiteral("publisher connection"),
                                   QStringLiteral("pc_connection"), QStringLiteral("peer connection"),
                                   QStringLiteral("timed out")};
    // Each sign is matched as a case-insensitive substring anywhere in the text, so "negotiat"
    // catches both "negotiation" and "Negotiate"; one hit is enough to return true.
    return std::any_of(signs.begin(), signs.end(),
                       [&](const QString& sign) { return engineText.contains(sign, Qt::CaseInsensitive); });
}

} // namespace tarnwick::media::livekit
