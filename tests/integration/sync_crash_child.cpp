// Helper of sync_crash_tests: one synchronisation run against a library, in a process that the test kills at
// a random moment. Everything is real: the keyring, the preferences file and the documents directory.
//   sync_crash_child ORIGIN DOCUMENTS_DIR PREFERENCES_FILE KEYRING_SERVICE
// Exit status 0 when the run ended, 2 for bad arguments.
#include "core/config.h"
#include "core/services/book_download_manager.h"
#include "platform/fixed_app_directories.h"
#include "platform/keychain_secure_store.h"
#include "platform/settings_preferences.h"

#include <QCoreApplication>

#include <cstdio>

using namespace lorevane;

namespace {

QCoro::Task<> runOnce(BookDownloadManager& manager)
{
    co_await manager.startInitialDownload();
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 4) {
        std::fprintf(stderr,
                     "usage: sync_crash_child ORIGIN DOCUMENTS_DIR PREFERENCES_FILE KEYRING_SERVICE\n");
        return 2;
    }
    const Config config(args[0], args[0] + QStringLiteral("/web/public/reader/"),
                        QStringLiteral("localhost"));
    KeychainSecureStore store(args[3]);
    SettingsPreferences preferences(args[2]);
    FixedAppDirectories directories(args[1]);
    BookDownloadManager manager(config, store, preferences, directories,
                                std::make_shared<BookStoreCoordinator>());
    auto run = runOnce(manager);
    return QCoreApplication::exec();
}
