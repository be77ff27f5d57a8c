// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <functional>

namespace tarnwick {

class AccountSession;
class LiveChannel;
class TokenStore;

/// Keeps the live channel connected exactly while the account session is authenticated, with the
/// token store's access token. The channel is made on first need.
class LiveChannelGate : public QObject {
    Q_OBJECT

public:
    using ChannelSource = std::function<LiveChannel&()>;

    LiveChannelGate(AccountSession& session, TokenStore& tokens, ChannelSource channel,
                    QObject* parent = nullptr);

private:
    ChannelSource m_channel;
    bool m_connected = false;
};

} // namespace tarnwick
