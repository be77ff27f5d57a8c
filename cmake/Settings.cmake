# SPDX-License-Identifier: MIT
# The client's compiled-in settings, as strings. The defaults are the release values; the
# development preset points them at the local service. They are validated when the client starts.
set(TARNWICK_API_BASE_URL "https://api.tarnwick.com/api/v1" CACHE STRING "Base URL of the REST API")
set(TARNWICK_WS_URL "wss://api.tarnwick.com/ws" CACHE STRING "Address of the account live channel")
set(TARNWICK_APP_ENV "production" CACHE STRING "development, staging or production")
set(TARNWICK_API_TIMEOUT_MS "15000" CACHE STRING "HTTP time-out in milliseconds")
set(TARNWICK_ENABLE_DEVTOOLS "false" CACHE STRING "\"true\" enables the developer tools outside production")
set(TARNWICK_SALES_ROOM_ID "01a0c9a2-ad82-793b-bb11-deabc7252f6a" CACHE STRING "Id of the support and sales room")

# Not validated settings of the product itself.
set(TARNWICK_PUBLIC_WEB_URL "https://tarnwick.com" CACHE STRING "The service's public web site")
set(TARNWICK_SUPPORT_EMAIL "support@tarnwick.com" CACHE STRING "The service's support address")
set(TARNWICK_UPDATE_ENDPOINT "https://updates.tarnwick.com/latest.json" CACHE STRING "Update manifest")
set(TARNWICK_UPDATE_PUBLIC_KEY "" CACHE STRING "Release-signing minisign public key (base64 of the key file)")
