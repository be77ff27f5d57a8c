// SPDX-License-Identifier: MIT
#pragma once

#include "media/engine/MediaClient.h"

#include <participant.pb.h>
#include <track.pb.h>

namespace tarnwick::media::livekit {

/// What a participant may publish, from the server's record of it: none without a record or
/// without `can_publish`; with it, the listed sources, and every source when the list is empty
/// (the server's rule for a grant that names none).
MediaPermissions permissionsFrom(const ::livekit::proto::ParticipantInfo& info);
MediaPermissions permissionsFrom(const ::livekit::proto::ParticipantPermission* permission);

DisconnectReason disconnectReasonFrom(::livekit::proto::DisconnectReason reason);

TrackSource trackSourceFrom(::livekit::proto::TrackSource source);

/// Whether the engine's words for a failed publish say the connection for the track could not be
/// negotiated (its publisher connection did not come up, or the server did not answer the new
/// track in time), which a later attempt may get past.
bool isNegotiationFailure(const QString& engineText);

} // namespace tarnwick::media::livekit
