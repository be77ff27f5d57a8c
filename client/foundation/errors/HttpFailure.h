// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/Failure.h"

class QNetworkReply;

namespace tarnwick {

class Translator;

/// 401 auth, 403 forbidden, 404 notFound, 409 conflict, 400 and 422 validation, 429 rateLimited,
/// 500 and above server, anything else unknown.
ErrorKind kindForStatus(int status);

/// The record for a failing answer: kind by status; code, field errors and reference from the
/// body's `{"error":{"code","fields"},"requestId"}` (reference else from the x-request-id header);
/// the code's message when it has one, else the kind's.
AppError fromHttpAnswer(const HttpAnswer& answer, const Translator& translator);

/// What a finished, failed reply amounts to. `timedOut` is true when the client's own time-out
/// aborted it, since an abort alone cannot tell a time-out from a cancellation. Reads the body.
Failure failureOfReply(QNetworkReply& reply, bool timedOut);

} // namespace tarnwick
