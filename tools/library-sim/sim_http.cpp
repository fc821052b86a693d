// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim_http.h"

#include "web_pages.h"

#include <QByteArray>

#include <algorithm>

namespace sim::http {

using json = nlohmann::ordered_json;
using httplib::Request;

namespace {

// Builds the common kinds of Answer and picks apart request text, without any shared state.
// apiError() and apiOk() wrap their content in one code and message envelope through jsonAnswer(),
// and pageMessage() does the same job for readers' pages through htmlAnswer(). cookie() relies on
// split() to take a Cookie header apart.
const char* reasonOf(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return status >= 500 ? "Server Error" : "Error";
    }
}

} // namespace

Answer jsonAnswer(int status, const json& body)
{
    Answer a;
    a.status = status;
    a.contentType = kJson;
    a.text = body.dump();
    return a;
}

// The status appears in the body as well: 404 gives code 404 with the message "Not Found".
Answer apiError(int status) { return jsonAnswer(status, {{"code", status}, {"message", reasonOf(status)}}); }

Answer apiOk(json data)
{
    return jsonAnswer(200, {{"code", 200}, {"message", "OK"}, {"data", std::move(data)}});
}

Answer htmlAnswer(int status, std::string html)
{
    Answer a;
    a.status = status;
    a.contentType = kHtml;
    a.text = std::move(html);
    return a;
}

Answer redirectAnswer(const std::string& location, int status)
{
    Answer a;
    a.status = status;
    a.contentType = "text/plain; charset=utf-8";
    a.headers.emplace("Location", location);
    return a;
}

Answer pageMessage(int status)
{
    switch (status) {
    case 404:
        return htmlAnswer(404, pages::message(404, "Halaman tidak ditemukan",
                                              "Halaman yang Anda cari tidak ada atau sudah dipindahkan."));
    case 503:
        return htmlAnswer(503,
                          pages::message(503, "Layanan sedang tidak tersedia",
                                         "Perpustakaan sedang dalam pemeliharaan. Silakan coba beberapa saat "
                                         "lagi."));
    // Other statuses keep their number but share one general text.
    default:
        return htmlAnswer(
            status, pages::message(status, "Terjadi kesalahan", "Permintaan tidak dapat diproses saat ini."));
    }
}

std::string lower(std::string s)
{
    // Taking unsigned char matters: std::tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string decodeComponent(const std::string& s)
{
    QByteArray b = QByteArray::fromStdString(s);
    // Must come before the percent decoding, so that an encoded plus survives: "a+b%2Bc" becomes
    // "a b+c".
    b.replace('+', ' ');
    return QByteArray::fromPercentEncoding(b).toStdString();
}

// Empty parts are kept: "a,,b" gives three parts, "a," gives "a" and an empty one, and an empty
// string gives one empty part.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= s.size()) {
        const auto end = s.find(sep, start);
        parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Returns the first match across all Cookie headers. A missing cookie and one with an empty value
// both give an empty string.
std::string cookie(const Request& req, const std::string& name)
{
    for (std::size_t i = 0; i < req.get_header_value_count("Cookie"); ++i) {
        for (auto part : split(req.get_header_value("Cookie", i), ';')) {
            // For a part with nothing but spaces the search returns npos, and erase() then empties
            // it.
            part.erase(0, part.find_first_not_of(' '));
            // Including the equals sign keeps "id" from matching "id2=x".
            if (part.rfind(name + "=", 0) == 0)
                return part.substr(name.size() + 1);
        }
    }
    return {};
}

} // namespace sim::http
