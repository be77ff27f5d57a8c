// SPDX-License-Identifier: MIT
#pragma once

#include <QUrl>
#include <functional>

namespace tarnwick {

/// Opens addresses in the system browser, but only under the service's public https origin.
class LinkOpener {
public:
    /// `open` hands an allowed address to the system (QDesktopServices by default).
    explicit LinkOpener(QUrl publicSite, std::function<bool(const QUrl&)> open = {});

    /// True for https addresses on exactly the public site's host and port.
    bool isAllowed(const QUrl& url) const;
    /// Opens an allowed address; false when refused or when the system could not open it.
    bool open(const QUrl& url) const;

private:
    QUrl m_site;
    std::function<bool(const QUrl&)> m_open;
};

} // namespace tarnwick
