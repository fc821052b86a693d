#include "core/async.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/masking.h"

namespace lorevane {

void reportUncaughtAsyncError(std::exception_ptr error)
{
    const QString text = masking::maskText(describeError(error));
    qCWarning(lcShell).noquote() << QStringLiteral("Uncaught asynchronous error: ") + text;
}

} // namespace lorevane
