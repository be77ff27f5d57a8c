// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/domain/ChatService.h"
#include "devservice/hub/HubConnection.h"

#include <QHash>
#include <functional>

namespace tarnwick::devservice::hub {

/// The four methods a room client invokes: SendMessage, SendPrivateMessage, SetTyping and
/// SendCameraViewSignal. Names match without regard to case.
class RoomHubMethods final : public MethodHandler {
public:
    // Registers the four methods in m_methods.
    RoomHubMethods(ServiceCore& core, ChatService& chat);

    // Finds the method by its lower-cased name, resolves the caller's room and participant, and
    // wraps any failure code in the error text.
    InvocationResult invoke(const HubIdentity& caller, const QString& method,
                            const QJsonArray& arguments) override;

private:
    using Method = std::function<Result<std::optional<QJsonValue>>(Room&, Participant&, const QJsonArray&)>;
    // name keeps the registered spelling used in error texts; run calls the bound member.
    struct Entry {
        QString name;
        Method run;
    };

    ServiceCore& m_core;
    ChatService& m_chat;
    // Keyed by the lower-case method name, so lookups ignore case.
    QHash<QString, Entry> m_methods;

    Result<std::optional<QJsonValue>> sendMessage(Room& room, Participant& sender,
                                                  const QJsonArray& arguments);
    Result<std::optional<QJsonValue>> sendPrivate(Room& room, Participant& sender,
                                                  const QJsonArray& arguments);
    Result<std::optional<QJsonValue>> setTyping(Room& room, Participant& sender, const QJsonArray& arguments);
    Result<std::optional<QJsonValue>> cameraSignal(Room& room, Participant& sender,
                                                   const QJsonArray& arguments);
};

} // namespace tarnwick::devservice::hub
