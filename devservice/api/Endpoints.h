// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/api/RestApi.h"

namespace tarnwick::devservice {
struct ServiceCore;
class Membership;
class SelfService;
class ModerationService;
class ChatService;
class RoomConfigService;
class GateService;
class BanService;
class VoiceService;
class VoteService;
class AccountService;
class ManagementService;
class UserService;
struct Caller;
} // namespace tarnwick::devservice

namespace tarnwick::devservice::api {

/// The caller of a room-scoped endpoint: the `{roomId}` of the path and the bearer token.
Result<Caller> roomCaller(const ApiCall& call, Membership& membership);

/// GET /zones, GET /rooms, GET /rooms/{roomId}.
void installDirectory(RestApi& api, ServiceCore& core);
/// Join, knock status and cancel, leave.
void installJoining(RestApi& api, Membership& membership);
/// Participant list and information, the caller's own status, room audio and permissions.
void installParticipants(RestApi& api, Membership& membership, SelfService& self);

/// Mute, unmute, kick, ban and warn a participant; delete a line or clear the chat.
void installModeration(RestApi& api, Membership& membership, ModerationService& moderation,
                       ChatService& chat);

/// Room settings, voice settings, the lock record and who may enter a locked room.
void installConfig(RestApi& api, Membership& membership, RoomConfigService& config);
/// The entry gate's knock list and answers.
void installGate(RestApi& api, Membership& membership, GateService& gate);
/// Ban lists, lifting bans, blocked countries.
void installBans(RestApi& api, Membership& membership, BanService& bans);

/// Voice token and permissions, the caller's mic, hand and camera places, and staff control of others'.
void installVoice(RestApi& api, Membership& membership, VoiceService& voice);
/// Votes and announcements.
void installVotes(RestApi& api, Membership& membership, VoteService& votes);

/// Room accounts, their passwords, one's own password and the room password.
void installAccounts(RestApi& api, Membership& membership, AccountService& accounts);
/// Overview, backups, audit log and moderator reports.
void installManagement(RestApi& api, Membership& membership, ManagementService& management);

/// Sign-in, registration, token refresh, sign-out and the current user.
void installAuth(RestApi& api, UserService& users);

} // namespace tarnwick::devservice::api
