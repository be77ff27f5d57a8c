// SPDX-License-Identifier: MIT
#include "devservice/http/RequestParser.h"

#include <QUrl>

namespace tarnwick::devservice::http {

namespace {

// A token is one or more letters, digits or listed punctuation characters; an empty name or method
// is refused.
bool isToken(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

// The cast to unsigned keeps bytes at or above 0x80 from looking negative, so UTF-8 passes while
// C0 controls other than tab, and DEL, are caught.
bool hasControlBytes(QByteArrayView text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return true;
    }
    return false;
}

std::unexpected<ParseError> bad(int status, QByteArray message) {
    return std::unexpected(ParseError{status, std::move(message)});
}

} // namespace

// The size limit applies to the whole head before stray leading CRLFs are skipped. Lines are split
// on LF with a trailing CR chopped, so both CRLF and bare LF endings are read.
std::expected<HttpRequest, ParseError> parseHead(QByteArrayView head, const Limits& limits) {
    if (head.size() > limits.maxHeadBytes)
        return bad(431, "Request head too large");
    // Some clients send a stray CRLF between requests; RFC 9112 allows skipping it.
    while (head.startsWith("\r\n"))
        head = head.sliced(2);
    const QList<QByteArray> lines = head.toByteArray().split('\n');
    if (lines.isEmpty() || lines.first().trimmed().isEmpty())
        return bad(400, "Missing request line");

    QByteArray requestLine = lines.first();
    if (requestLine.endsWith('\r'))
        requestLine.chop(1);
    // The request line is split on single spaces, so "GET  / HTTP/1.1" with a doubled space yields
    // four parts and is refused.
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3)
        return bad(400, "Malformed request line");
    HttpRequest request;
    request.method = parts[0];
    request.target = parts[1];
    const QByteArray& version = parts[2];
    if (!isToken(request.method))
        return bad(400, "Malformed method");
    if (request.target.size() > limits.maxTargetBytes)
        return bad(414, "Request target too long");
    if (!request.target.startsWith('/') || hasControlBytes(request.target))
        return bad(400, "Malformed request target");
    // "HTTP/2" gives 505 and "FOO/1.1" gives 400. Among HTTP/1.x, only 1.0 and 1.1 pass, so
    // "HTTP/1.2" gives 505.
    if (!version.startsWith("HTTP/1."))
        return bad(version.startsWith("HTTP/") ? 505 : 400, "Unsupported HTTP version");
    if (version == "HTTP/1.0")
        request.minorVersion = 0;
    else if (version == "HTTP/1.1")
        request.minorVersion = 1;
    else
        return bad(505, "Unsupported HTTP version");

    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // A colon at index 0 or none at all is refused. A space before the colon makes the name
        // fail isToken.
        if (line.startsWith(' ') || line.startsWith('\t'))
            return bad(400, "Folded header lines are not accepted");
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return bad(400, "Malformed header line");
        const QByteArray name = line.left(colon);
        if (!isToken(name))
            return bad(400, "Malformed header name");
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (hasControlBytes(value))
            return bad(400, "Malformed header value");
        // The count is checked before appending, so exactly maxHeaders headers still pass. Names
        // are lowercased so hasHeader lookups match any case.
        if (request.headers.size() >= limits.maxHeaders)
            return bad(431, "Too many headers");
        request.headers.append({name.toLower(), value});
    }
    if (request.minorVersion == 1 && !request.hasHeader("host"))
        return bad(400, "Missing Host header");

    // Only the part before the first '?' is percent-decoded into path. For the query "a=b+c%2Bd",
    // the raw plus becomes %20, giving "a=b c+d" once decoded.
    const qsizetype question = request.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
    request.path = QUrl::fromPercentEncoding(rawPath);
    if (question >= 0)
        // A raw plus in a query is a space in form encoding; an encoded one stays %2B.
        request.query = QUrlQuery(QString::fromUtf8(request.target.mid(question + 1).replace('+', "%20")));
    return request;
}

// A request with both framing headers is refused outright. Transfer-Encoding must be exactly
// "chunked" in any case, so "gzip, chunked" gets 501.
std::expected<BodyFraming, ParseError> bodyFraming(const HttpRequest& head, const Limits& limits) {
    const bool chunked = head.hasHeader("transfer-encoding");
    const bool sized = head.hasHeader("content-length");
    if (chunked && sized)
        return bad(400, "Both Content-Length and Transfer-Encoding given");
    if (chunked) {
        if (head.header("transfer-encoding").toLower() != "chunked")
            return bad(501, "Only the chunked transfer coding is supported");
        return BodyFraming{BodyFraming::Kind::Chunked, 0};
    }
    if (!sized)
        return BodyFraming{};
    int seen = 0;
    for (const auto& [name, value] : head.headers)
        seen += name == "content-length" ? 1 : 0;
    const QByteArray text = head.header("content-length");
    bool ok = false;
    const qlonglong length = text.toLongLong(&ok);
    // Content-Length must appear once and be a plain unsigned decimal. A sign is refused even
    // where toLongLong would accept it, so "+5" and "-0" both fail. A length of 0 gives
    // Kind::None.
    if (seen != 1 || !ok || length < 0 || text.startsWith('+') || text.startsWith('-'))
        return bad(400, "Malformed Content-Length");
    if (length > limits.maxBodyBytes)
        return bad(413, "Request body too large");
    return BodyFraming{length == 0 ? BodyFraming::Kind::None : BodyFraming::Kind::Length,
                       static_cast<qsizetype>(length)};
}

// Keeps the error for error() and ends the feed call.
ChunkedDecoder::State ChunkedDecoder::fail(int status, QByteArray message) {
    m_error = ParseError{status, std::move(message)};
    return State::Failed;
}

// Loops through the steps until input runs short. m_step and m_left keep the position between
// calls, so a chunk may arrive split across any number of feeds.
ChunkedDecoder::State ChunkedDecoder::feed(QByteArray& input, QByteArray& body) {
    for (;;) {
        switch (m_step) {
        case Step::Size: {
            const qsizetype end = input.indexOf("\r\n");
            // More than 1024 bytes without a line end cannot be a sane size line.
            if (end < 0)
                return input.size() > 1024 ? fail(400, "Malformed chunk size") : State::NeedMore;
            QByteArray line = input.left(end);
            input.remove(0, end + 2);
            if (const qsizetype semi = line.indexOf(';'); semi >= 0)
                line.truncate(semi); // chunk extensions carry nothing we use
            line = line.trimmed();
            bool ok = false;
            const qlonglong size = line.toLongLong(&ok, 16);
            // After extensions and spaces are cut, "1a;ext=x" gives 26. More than 15 hex digits is
            // refused, which keeps the value inside qlonglong.
            if (!ok || size < 0 || line.isEmpty() || line.size() > 15)
                return fail(400, "Malformed chunk size");
            // The limit is checked on the declared size before its data arrives. For example, with
            // m_max of 100 and 90 bytes read, a chunk of 0x10 fails at once.
            if (body.size() + size > m_max)
                return fail(413, "Request body too large");
            m_left = static_cast<qsizetype>(size);
            // A zero-size chunk ends the data and moves on to the trailer.
            m_step = size == 0 ? Step::Trailer : Step::Data;
            break;
        }
        case Step::Data: {
            const qsizetype take = std::min(m_left, input.size());
            body.append(input.left(take));
            input.remove(0, take);
            m_left -= take;
            if (m_left > 0)
                return State::NeedMore;
            m_step = Step::DataEnd;
            break;
        }
        // Every chunk's data must be followed by exactly CRLF.
        case Step::DataEnd:
            if (input.size() < 2)
                return State::NeedMore;
            if (!input.startsWith("\r\n"))
                return fail(400, "Malformed chunk end");
            input.remove(0, 2);
            m_step = Step::Size;
            break;
        // Trailer lines are discarded until an empty line (end == 0) ends the body. Bytes after it
        // stay in input for the next request.
        case Step::Trailer: {
            const qsizetype end = input.indexOf("\r\n");
            if (end < 0)
                return input.size() > 8192 ? fail(431, "Trailer too large") : State::NeedMore;
            input.remove(0, end + 2);
            if (end == 0)
                return State::Done;
            break;
        }
        }
    }
}

} // namespace tarnwick::devservice::http
