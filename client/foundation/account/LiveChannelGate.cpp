// SPDX-License-Identifier: MIT
#include "foundation/account/LiveChannelGate.h"

#include "foundation/account/AccountSession.h"
#include "foundation/account/LiveChannel.h"

namespace tarnwick {

LiveChannelGate::LiveChannelGate(AccountSession& session, TokenStore& tokens, ChannelSource channel,
                                 QObject* parent)
    : QObject(parent)
    , m_channel(std::move(channel)) {
    // On Authenticated, the channel is fetched (it is made on first need) and opened with a source
    // that reads the access token at each attempt. Other statuses close the channel only if this
    // gate opened it, so a signed-out start never creates it.
    connect(&session, &AccountSession::statusChanged, this, [this, &tokens](SessionStatus status) {
        if (status == SessionStatus::Authenticated) {
            m_connected = true;
            m_channel().open([&tokens] { return tokens.accessToken(); });
        } else if (m_connected) {
            m_connected = false;
            m_channel().close();
        }
    });
}

} // namespace tarnwick
