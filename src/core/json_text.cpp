#include "core/json_text.h"

#include "core/errors.h"

namespace lorevane {

Json parseJsonText(QByteArrayView utf8)
{
    try {
        return Json::parse(utf8.begin(), utf8.end());
    } catch (const nlohmann::json::parse_error& e) {
        // e.what() ends with the last characters read, so only the position is kept.
        throw FormatException(QStringLiteral("Invalid JSON at byte %1").arg(qulonglong(e.byte)));
    } catch (const nlohmann::json::exception&) {
        throw FormatException(QStringLiteral("Invalid JSON"));
    }
}

} // namespace lorevane
