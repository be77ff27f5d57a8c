// SPDX-License-Identifier: MIT
#include "foundation/native/LinkOpener.h"

#include <QDesktopServices>

namespace tarnwick {

// An empty open function is replaced with QDesktopServices::openUrl, so m_open is always callable.
LinkOpener::LinkOpener(QUrl publicSite, std::function<bool(const QUrl&)> open)
    : m_site(std::move(publicSite))
    , m_open(open ? std::move(open) : [](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
}

bool LinkOpener::isAllowed(const QUrl& url) const {
    // port(443) makes an address without a port equal to one with :443; the host compares without
    // regard to case, and any user info is refused.
    return url.isValid() && url.scheme() == u"https" && m_site.scheme() == u"https" &&
           url.host().compare(m_site.host(), Qt::CaseInsensitive) == 0 && url.port(443) == m_site.port(443) &&
           url.userInfo().isEmpty();
}

bool LinkOpener::open(const QUrl& url) const {
    // The && stops early, so m_open never sees a refused address.
    return isAllowed(url) && m_open(url);
}

} // namespace tarnwick
