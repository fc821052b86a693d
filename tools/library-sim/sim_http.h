// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "pdf_content.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace sim {

// One answer before it is written: a text body or a book's bytes, so that faults can change it first.
struct Answer {
    int status = 200;
    std::string contentType;
    std::string text;
    std::shared_ptr<const PdfContent> book;
    httplib::Headers headers;
};

// Small pieces shared by the routes and the server: answers in the library's shapes and request parsing.
namespace http {

inline constexpr const char* kJson = "application/json";
inline constexpr const char* kHtml = "text/html; charset=utf-8";

Answer jsonAnswer(int status, const nlohmann::ordered_json& body);
Answer apiError(int status);               // {"code":status,"message":reason}
Answer apiOk(nlohmann::ordered_json data); // {"code":200,"message":"OK","data":data}
Answer htmlAnswer(int status, std::string html);
Answer redirectAnswer(const std::string& location, int status = 302);
Answer pageMessage(int status); // the web application's own error page

std::string lower(std::string s);
std::string decodeComponent(const std::string& s); // percent escapes and "+" of a query component
std::vector<std::string> split(const std::string& s, char sep);
std::string cookie(const httplib::Request& req, const std::string& name);

} // namespace http

} // namespace sim
