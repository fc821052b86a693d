#include "app/reader/pdf_links.h"

#include <QAbstractListModel>
#include <QMetaEnum>
#include <QPdfDocument>
#include <QUrl>
#include <QVersionNumber>

#include <iterator>
#include <memory>

#if __has_include(<QtPdf/qpdflinkmodel.h>)
#include <QtPdf/qpdflinkmodel.h>
#define LOREVANE_PUBLIC_LINK_MODEL 1
#elif QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
// Qt 6.4's link model (src/pdf/qpdflinkmodel_p.h, not installed), declared as the library exports it: the
// constructor, destructor and the two setters are called by name; rowCount, data and roleNames run through the
// object's own virtual table, set up by the library's constructor. Checked against Qt 6.4.2: the class adds no
// virtual function to QAbstractListModel (equal virtual table sizes), its private part hangs off QObject's, and
// its one member is the role names' hash (the constructor writes nothing past it), so this size is its size.
// The model is only ever made on the reader's worker, after linkModelMatches() has compared the library's
// meta-object with what this declaration assumes.
QT_BEGIN_NAMESPACE
class Q_DECL_IMPORT QPdfLinkModel : public QAbstractListModel {
public:
    explicit QPdfLinkModel(QObject* parent = nullptr);
    ~QPdfLinkModel() override;

    QHash<int, QByteArray> roleNames() const override;
    int rowCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setDocument(QPdfDocument* document);
    void setPage(int page);

    static const QMetaObject staticMetaObject;

private:
    QHash<int, QByteArray> m_roleNames;
};
QT_END_NAMESPACE
static_assert(sizeof(QPdfLinkModel) == sizeof(QAbstractListModel) + sizeof(QHash<int, QByteArray>));
#define LOREVANE_DECLARED_LINK_MODEL 1
#endif

namespace lorevane {

namespace {

#ifdef LOREVANE_DECLARED_LINK_MODEL
// The running library is the one the declaration above describes: Qt PDF is built against its exact Qt Core
// (it uses Core's private classes), so Core's version is its own; and its meta-object names the same class,
// base, roles and setters.
bool linkModelMatches()
{
    const QVersionNumber running = QVersionNumber::fromString(QString::fromLatin1(qVersion()));
    if (running.majorVersion() != 6 || running.minorVersion() != 4)
        return false;
    const QMetaObject& meta = QPdfLinkModel::staticMetaObject;
    if (qstrcmp(meta.className(), "QPdfLinkModel") != 0 ||
        meta.superClass() != &QAbstractListModel::staticMetaObject)
        return false;
    const int roles = meta.indexOfEnumerator("Role");
    if (roles < 0)
        return false;
    const QMetaEnum role = meta.enumerator(roles);
    const char* const expected[] = {"Link", "Rectangle", "Url", "Page", "Location", "Zoom", "NRoles"};
    if (role.keyCount() != int(std::size(expected)))
        return false;
    for (int i = 0; i < role.keyCount(); ++i)
        if (qstrcmp(role.key(i), expected[i]) != 0 || role.value(i) != Qt::UserRole + i)
            return false;
    return meta.indexOfMethod("setDocument(QPdfDocument*)") >= 0 && meta.indexOfMethod("setPage(int)") >= 0 &&
           meta.indexOfMethod("linkAt(QPointF)") < 0;
}
#endif

} // namespace

bool PdfLinkReader::isAvailable()
{
#if defined(LOREVANE_PUBLIC_LINK_MODEL)
    return true;
#elif defined(LOREVANE_DECLARED_LINK_MODEL)
    static const bool matches = linkModelMatches();
    return matches;
#else
    return false;
#endif
}

QList<std::pair<int, QList<PdfLink>>> PdfLinkReader::read(QPdfDocument* document, const QList<int>& pages)
{
    QList<std::pair<int, QList<PdfLink>>> result;
    for (int page : pages)
        result.append(std::pair(page, QList<PdfLink>()));
    if (!document || document->status() != QPdfDocument::Status::Ready || !isAvailable())
        return result;
#if defined(LOREVANE_PUBLIC_LINK_MODEL) || defined(LOREVANE_DECLARED_LINK_MODEL)
    auto model = std::make_unique<QPdfLinkModel>();
    // Setting the document reads page 0's links; each setPage reads that page's.
    model->setDocument(document);
    const QHash<int, QByteArray> names = model->roleNames();
    const int rectangleRole = names.key("rectangle", -1);
    const int urlRole = names.key("url", -1);
    const int pageRole = names.key("page", -1);
    const int locationRole = names.key("location", -1);
    if (rectangleRole < 0 || urlRole < 0 || pageRole < 0 || locationRole < 0)
        return result;
    const int pageCount = document->pageCount();
    for (auto& [page, links] : result) {
        if (page < 0 || page >= pageCount)
            continue;
        model->setPage(page);
        const int rows = model->rowCount(QModelIndex());
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, 0);
            PdfLink link;
            link.area = model->data(index, rectangleRole).toRectF();
            if (!link.area.isValid())
                continue;
            link.url = model->data(index, urlRole).toUrl().toString();
            const QVariant target = model->data(index, pageRole);
            link.page = target.isValid() ? target.toInt() : -1;
            if (link.page >= pageCount)
                link.page = -1;
            link.location = model->data(index, locationRole).toPointF();
            if (link.isInternal() || !link.url.isEmpty())
                links << link;
        }
    }
#endif
    return result;
}

} // namespace lorevane
