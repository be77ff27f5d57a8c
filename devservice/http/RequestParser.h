// SPDX-License-Identifier: MIT
#pragma once

#include "devservice/http/HttpRequest.h"

#include <QByteArray>
#include <expected>

namespace tarnwick::devservice::http {

/// How much a client may send; anything beyond is refused with the matching 4xx.
struct Limits {
    qsizetype maxHeadBytes = 16 * 1024;
    qsizetype maxTargetBytes = 8 * 1024;
    qsizetype maxHeaders = 100;
    qsizetype maxBodyBytes = 1024 * 1024;
};

/// Why a request could not be read: the status to answer with and a short explanation.
struct ParseError {
    int status = 400;
    QByteArray message;
};

/// How the body of a request is framed.
struct BodyFraming {
    enum class Kind { None, Length, Chunked } kind = Kind::None;
    qsizetype length = 0;
};

/// Reads a request head (request line and headers, without the blank line that ends them).
std::expected<HttpRequest, ParseError> parseHead(QByteArrayView head, const Limits& limits);

/// Decides the body framing of a parsed head: Content-Length, chunked, or none.
std::expected<BodyFraming, ParseError> bodyFraming(const HttpRequest& head, const Limits& limits);

/// Decodes a chunked body as its bytes arrive; trailers are read and dropped.
class ChunkedDecoder {
public:
    explicit ChunkedDecoder(qsizetype maxBodyBytes)
        : m_max(maxBodyBytes) {}

    enum class State { NeedMore, Done, Failed };

    /// Takes what it can from `input` (consumed bytes are removed) and appends payload to `body`.
    State feed(QByteArray& input, QByteArray& body);
    ParseError error() const { return m_error; }

private:
    enum class Step { Size, Data, DataEnd, Trailer } m_step = Step::Size;
    qsizetype m_max;
    qsizetype m_left = 0;
    ParseError m_error;

    State fail(int status, QByteArray message);
};

} // namespace tarnwick::devservice::http
