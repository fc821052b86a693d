// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/errors.h"

#include "core/pinned_strings.h"

namespace lorevane {

// Builds each error's full text once, at construction, and turns caught errors back into text.
// Subclasses compose prefix and message for the base, which also keeps a UTF-8 copy so that the
// pointer from what() lives as long as the error.
Error::Error(QString description)
    : m_description(std::move(description))
    , m_what(m_description.toStdString())
{
}

Exception::Exception(const QString& message)
    : Error(pinned::error::kException + message)
    , m_message(message)
{
}

FormatException::FormatException(const QString& message)
    : Error(pinned::error::kFormatException + message)
    , m_message(message)
{
}

FileSystemException::FileSystemException(const QString& message, const QString& path)
    : Error(QString(pinned::error::kFileSystemException).arg(message, path))
    , m_path(path)
{
}

// The base copies both strings into its text before they are moved into the members.
PlatformException::PlatformException(QString code, QString message)
    : Error(QString(pinned::error::kPlatformException).arg(code, message))
    , m_code(std::move(code))
    , m_message(std::move(message))
{
}

SocketException::SocketException(const QString& message)
    : Error(pinned::error::kSocketException + message)
{
}

QString describeError(std::exception_ptr error)
{
    // Rethrowing a null pointer is undefined behaviour.
    if (!error)
        return pinned::error::kUnknownError;
    try {
        // Rethrowing recovers the type; Error must be caught before its base std::exception.
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return pinned::error::kUnknownError;
    }
}

} // namespace lorevane
