#include "core/errors.h"

namespace lorevane {

Error::Error(QString description)
    : m_description(std::move(description))
    , m_what(m_description.toStdString())
{
}

Exception::Exception(const QString& message)
    : Error(QStringLiteral("Exception: ") + message)
    , m_message(message)
{
}

FormatException::FormatException(const QString& message)
    : Error(QStringLiteral("FormatException: ") + message)
    , m_message(message)
{
}

FileSystemException::FileSystemException(const QString& message, const QString& path)
    : Error(QStringLiteral("FileSystemException: %1, path = '%2'").arg(message, path))
    , m_path(path)
{
}

PlatformException::PlatformException(QString code, QString message)
    : Error(QStringLiteral("PlatformException(%1, %2)").arg(code, message))
    , m_code(std::move(code))
    , m_message(std::move(message))
{
}

SocketException::SocketException(const QString& message)
    : Error(QStringLiteral("SocketException: ") + message)
{
}

QString describeError(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace lorevane
