/*
 * Decides at start-up whether to launch the updater. JDP_CHECK_UPDATE reads the server address and
 * the installed version from files in the installation folder, fetches the published version over
 * HTTP in a blocking local event loop, and compares the two with versionIsCurrent. A RuntimeError
 * thrown anywhere in the check goes to the guarded handler, which also starts the updater. The
 * result of startCommand is ignored; the returned decision only reports which path was taken.
 */
#include "shell/updatecheck.h"

#include "shell/errorguard.h"
#include "shell/programsettings.h"
#include "shell/sharedstate.h"
#include "foundation/cp874.h"
#include "foundation/seams.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace shell {

namespace {

// This is the request's transfer timeout, and it plus 500 ms is the local timer, so the network
// layer normally gives up first.
constexpr int kTimeoutMs = 5000;


// Up to 128 bytes of a local file, blanks at both ends removed. Throws when
// the file exists but cannot be read.
QString readShortFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw RuntimeError(QStringLiteral("cannot read ") + path);
    // Only the first 128 bytes count; a longer file is cut before decoding.
    const QByteArray bytes = f.read(128);
    f.close();
    return fromCp874(bytes).trimmed();
}

// The body of the server's answer to a GET of url; throws when no answer
// comes (unreachable, refused, timed out). The HTTP status is not examined.
QString fetchPublishedVersion(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        throw RuntimeError(QStringLiteral("bad update address ") + url);
    QNetworkAccessManager manager;
    QNetworkRequest request(u);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("text/html; charset=windows-874"));
    request.setTransferTimeout(kTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // This is a backstop in case the transfer timeout never fires: after 5500 ms the loop quits
    // with the reply still running, and the reply is then aborted.
    timer.start(kTimeoutMs + 500);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!reply->isFinished()) {
        reply->abort();
        throw RuntimeError(QStringLiteral("update server did not answer"));
    }
    // An HTTP answer of any status counts; a transport failure does not.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throw RuntimeError(reply->errorString());
    // This is reached for any HTTP answer, even an error status, and its body becomes the
    // published version.
    return fromCp874(reply->readAll()).trimmed();
}

void startUpdater()
{
    startCommand(state().updaterCommand);
}

} // namespace

bool versionIsCurrent(const QString &installed, const QString &published)
{
    // This is a prefix test: installed "1.2.5" against published "1.2" is current, while against
    // "1.3" it is not.
    return installed.startsWith(published);
}

UpdateDecision JDP_CHECK_UPDATE()
{
    UpdateDecision decision = UpdateDecision::UpToDate;
    guarded(
        [&] {
            const SharedState &g = state();
            QString server = g.updateServer;
            const QString serverFile = g.installFolder + QStringLiteral("Server.dat");
            if (QFile::exists(serverFile))
                server = readShortFile(serverFile);

            const QString published = fetchPublishedVersion(
                QStringLiteral("http://") + server + QStringLiteral("/Downloads/Vyl/TLX/Version.html"));

            // A missing Update.ver reads as "0", which is current only against a published "0" or
            // an empty body.
            QString installed = QStringLiteral("0");
            const QString versionFile = g.installFolder + QStringLiteral("Update.ver");
            if (QFile::exists(versionFile))
                installed = readShortFile(versionFile);

            if (!versionIsCurrent(installed, published)) {
                decision = UpdateDecision::VersionDiffers;
                startUpdater();
            } else if (seam::clock().today().year() < 2010) {
                decision = UpdateDecision::ClockBefore2010;
                startUpdater();
            }
        },
        [&](const RuntimeError &) {
            decision = UpdateDecision::CheckFailed;
            startUpdater();
        });
    return decision;
}

} // namespace shell
