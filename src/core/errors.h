// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <exception>
#include <string>

namespace lorevane {

// Base of every error this system raises. description() is the text that logs and screens show.
class Error : public std::exception {
public:
    explicit Error(QString description);
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_description;
    std::string m_what;
};

// An error raised by the system itself: its text form is "Exception: " followed by the message.
class Exception : public Error {
public:
    explicit Exception(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Malformed input (a token, Base64, JSON, a record): "FormatException: " followed by the message.
class FormatException : public Error {
public:
    explicit FormatException(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A file or directory operation that failed: "FileSystemException: message, path = '...'".
class FileSystemException : public Error {
public:
    FileSystemException(const QString& message, const QString& path);
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// A platform service answered with an error (credential store, capture guard).
class PlatformException : public Error {
public:
    PlatformException(QString code, QString message);
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

// Name resolution or the network failed underneath a request: "SocketException: message".
class SocketException : public Error {
public:
    explicit SocketException(const QString& message);
};

// The text of any caught error, for a log line or a screen.
QString describeError(std::exception_ptr error);

} // namespace lorevane
