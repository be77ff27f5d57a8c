// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/json/JsonReader.h"

#include <QList>

namespace tarnwick {

/// One page of a list endpoint that pages: its elements and where they sit in the whole list.
template <class T> struct Page {
    QList<T> items;
    qint64 total = 0;
    qint64 page = 1;
    qint64 size = 1;
    qint64 totalPages = 0;

    friend bool operator==(const Page&, const Page&) = default;
};

/// Reads the pagination envelope, each element through `decodeElement(const JsonReader&)`.
template <class F> auto decodePage(const JsonReader& r, F&& decodeElement) {
    using Element = std::invoke_result_t<F&, const JsonReader&>;
    return Page<Element>{
        .items = r.list(u"items", std::forward<F>(decodeElement)),
        .total = r.integer(u"total", {.min = 0}),
        .page = r.integer(u"page", {.min = 1}),
        .size = r.integer(u"size", {.min = 1}),
        .totalPages = r.integer(u"totalPages", {.min = 0}),
    };
}

} // namespace tarnwick
