#include "app/ui/reader_notices.h"

#include "app/ui/notice.h"
#include "core/errors.h"

#include <QCoreApplication>

namespace lorevane {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("lorevane::ReaderNotices", text); }

} // namespace

std::optional<QString> signOutProblem(const readerwipe::Outcome& outcome)
{
    if (outcome.complete())
        return std::nullopt;
    if (outcome.booksGone && outcome.webGone)
        return tr(
            "Token masuk belum dapat dihapus dari penyimpanan kunci. Semua buku sudah dihapus; token akan "
            "dihapus saat aplikasi dibuka lagi.");
    const QString signIn = outcome.tokenGone ? tr("Anda sudah keluar.")
                                             : tr("Token masuk belum dapat dihapus dari penyimpanan kunci.");
    QString rest;
    if (!outcome.booksGone && !outcome.webGone)
        rest = tr("Sebagian buku dan data situs belum dapat dihapus");
    else if (!outcome.booksGone)
        rest = tr("Sebagian buku belum dapat dihapus");
    else
        rest = tr("Semua buku sudah dihapus, tetapi data situs belum dapat dihapus");
    return signIn + QLatin1Char(' ') + rest + tr("; penghapusan diulang saat aplikasi dibuka lagi.");
}

bool isCredentialStoreFailure(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const PlatformException& e) {
        return e.code() != QStringLiteral("EntryNotFound");
    } catch (...) {
    }
    return false;
}

void showCredentialStoreNotice(QWidget* page)
{
    showNotice(
        page,
        tr("Data masuk tidak dapat disimpan: layanan penyimpanan kunci (Secret Service) tidak tersedia di "
           "perangkat ini."),
        15000);
}

} // namespace lorevane
