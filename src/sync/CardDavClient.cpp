/*
 * A CardDAV client over QNetworkAccessManager. Every operation fills a Request; send() issues it
 * and wires the reply's signals into a shared Call; finish() turns the reply into either an Answer
 * or a DavFailure whose message is meant for the user. Redirects within the same scheme, host and
 * port are followed by sending a copy of the request again. Each request caps the size of its
 * answer, and certificate errors are ignored only when the peer's SHA-256 equals the accepted one.
 * Discovery moves from the well-known address to the principal, the home set and the home's
 * listing; card calls sync, list, fetch in batches, put and delete, each answering through its
 * callback from the event loop.
 */
#include "sync/CardDavClient.h"

#include "sync/DavXml.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QXmlStreamWriter>

// Off unless switched on, like the program's other categories; never given the password.
Q_LOGGING_CATEGORY(lcSync, "pipora.sync", QtCriticalMsg)

using DavXml::Element;

namespace
{

// Operation names that begin each failure message, so that the message says what was being done.
const QString opDiscover = QStringLiteral("アドレス帳の検索");
const QString opSync = QStringLiteral("変更の取得");
const QString opList = QStringLiteral("連絡先の一覧の取得");
const QString opMultiget = QStringLiteral("連絡先の取得");
const QString opPut = QStringLiteral("連絡先の送信");
const QString opRemove = QStringLiteral("連絡先の削除");

// Each request may follow at most this many redirects; every request sent again after a redirect
// carries one less.
constexpr int maxRedirects = 5;

// The message is the operation, a fixed phrase, then the reason; `status` is kept apart in
// httpStatus.
DavFailure failure(DavError kind, int status, const QString& operation, const QString& reason)
{
    DavFailure f;
    f.kind = kind;
    f.httpStatus = status;
    f.message = operation + QStringLiteral("に失敗しました。") + reason;
    return f;
}

int portOf(const QUrl& url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                           : 80);
}

// Same scheme, host and port: where the password may go.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    // The Authorization header goes with every request, so redirects and hrefs are followed only
    // when this holds.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

QString originText(const QUrl& url)
{
    // Scheme, host and port only, without user info, for showing in a message.
    return url
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo)
        .toString();
}

QString hostText(const QUrl& url)
{
    // The port is shown only when the URL gives one explicitly.
    return url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port())
                          : url.host();
}

// Paths compared without the trailing slash a collection may or may not be written with.
bool samePlace(const QUrl& a, const QUrl& b)
{
    // All trailing slashes go: "/books/a/" and "/books/a" compare equal, and "/" becomes "".
    auto path = [](const QUrl& u) -> QString {
        QString p = u.path(QUrl::FullyDecoded);
        while (p.endsWith(QLatin1Char('/')))
            p.chop(1);
        return p;
    };
    return sameOrigin(a, b) && path(a) == path(b);
}

// What goes in a <href>: the path (and query) as the server wrote it.
QString hrefText(const QUrl& url)
{
    // FullyEncoded keeps percent escapes, so the server gets back the same bytes it listed.
    QString text = url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        text += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return text;
}

// vCards end their lines with CR LF; XML hands text over with LF alone, so the line ends are
// put back as they were stored.
QByteArray vcardBytes(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // The worst case is one CR added per LF.
    out.reserve(utf8.size() + utf8.count('\n'));
    char previous = 0;
    for (const char c : utf8) {
        // "A\nB\r\n" becomes "A\r\nB\r\n", and a CR LF already there is left alone. In UTF-8, CR
        // and LF never occur inside a multibyte character, so scanning bytes is enough.
        if (c == '\n' && previous != '\r')
            out += '\r';
        out += c;
        previous = c;
    }
    return out;
}

// `ns` is a reference: a Prop must not outlive the namespace string it names, here DavXml's
// namespace constants.
struct Prop {
    const QString& ns;
    const char* name;
};

// Writes a document with DAV: as prefix "d", CardDAV as "c" and calendarserver as "cs".
template <typename Body> QByteArray xmlDocument(Body body)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument();
    // The prefixes are declared on the root element before `body` writes any element, so every
    // later element uses them.
    w.writeNamespace(DavXml::dav, QStringLiteral("d"));
    w.writeNamespace(DavXml::carddav, QStringLiteral("c"));
    w.writeNamespace(DavXml::calendarServer, QStringLiteral("cs"));
    body(w);
    w.writeEndDocument();
    return bytes;
}

void writeProps(QXmlStreamWriter& w, std::initializer_list<Prop> props)
{
    w.writeStartElement(DavXml::dav, QStringLiteral("prop"));
    for (const Prop& p : props)
        w.writeEmptyElement(p.ns, QString::fromLatin1(p.name));
    w.writeEndElement();
}

QByteArray propfindBody(std::initializer_list<Prop> props)
{
    return xmlDocument([&](QXmlStreamWriter& w) {
        w.writeStartElement(DavXml::dav, QStringLiteral("propfind"));
        writeProps(w, props);
        w.writeEndElement();
    });
}

// Each discovery step asks for all of these, so that a single answer tells whether the place is an
// address book, a principal or a home, along with its name, sync support and ctag.
QByteArray discoveryBody()
{
    return propfindBody({{DavXml::dav, "resourcetype"},
                         {DavXml::dav, "current-user-principal"},
                         {DavXml::carddav, "addressbook-home-set"},
                         {DavXml::dav, "displayname"},
                         {DavXml::dav, "supported-report-set"},
                         {DavXml::calendarServer, "getctag"}});
}

bool isAddressBook(const DavXml::Response& r)
{
    const Element* type = r.prop(DavXml::dav, QStringLiteral("resourcetype"));
    // An address book is a resource whose resourcetype holds the CardDAV addressbook element.
    return type && type->child(DavXml::carddav, QStringLiteral("addressbook"));
}

AddressBookInfo bookFrom(const DavXml::Response& r, const QUrl& url)
{
    AddressBookInfo book;
    book.url = url;
    if (const Element* name = r.prop(DavXml::dav, QStringLiteral("displayname")))
        book.displayName = name->text.trimmed();
    if (const Element* reports = r.prop(DavXml::dav, QStringLiteral("supported-report-set")))
        book.syncCollection = reports->contains(DavXml::dav, QStringLiteral("sync-collection"));
    if (const Element* ctag = r.prop(DavXml::calendarServer, QStringLiteral("getctag")))
        book.ctag = ctag->text.trimmed();
    return book;
}

} // namespace

// One HTTP request as send() needs it. An empty `depth` sends no Depth header, `limit` is the
// largest answer body in bytes, and `redirectsLeft` counts down as redirects are followed.
struct CardDavClient::Request {
    QByteArray verb;
    QUrl url;
    QByteArray body;
    QByteArray contentType = "application/xml; charset=utf-8";
    QByteArray depth;
    QList<std::pair<QByteArray, QByteArray>> headers;
    qint64 limit = 0;
    QString operation;
    int redirectsLeft = maxRedirects;
};

// A successful 2xx answer, with its body and its ETag header, empty when the server sent none.
struct CardDavClient::Answer {
    int status = 0;
    // Where the answer came from, after redirects: hrefs are resolved against it.
    QUrl url;
    QByteArray body;
    QByteArray etag;
};

// Shared by all of a reply's handlers: the body read so far, and the flags that the size and
// certificate checks set for finish() to read.
struct CardDavClient::Call {
    std::shared_ptr<Request> request;
    std::function<void(DavResult<Answer>)> done;
    QByteArray body;
    bool tooLarge = false;
    bool certificateRefused = false;
    QByteArray certificateSha256;
    QString sslErrorText;
};

namespace
{
// The multistatus of an answer, or why there is none.
template <typename A> DavResult<Element> multistatusOf(const A& answer, const QString& operation)
{
    // Malformed when the body is not XML at all, or when its root is not DAV multistatus.
    DavXml::Parsed parsed = DavXml::parse(answer.body);
    if (!parsed.root)
        return failure(
            DavError::Malformed, answer.status, operation,
            QStringLiteral("サーバーの応答を読めません（XML の誤り: %1）。").arg(parsed.error));
    if (!parsed.root->is(DavXml::dav, QStringLiteral("multistatus")))
        return failure(
            DavError::Malformed, answer.status, operation,
            QStringLiteral("サーバーの応答を読めません（multistatus ではありません）。"));
    return std::move(*parsed.root);
}

// A server's href resolved against the address it answered for, refused when it leaves the
// server.
std::optional<QUrl> resolveHref(const QUrl& base, const QString& href)
{
    // Relative hrefs are resolved against the answering URL. One that is invalid, or on another
    // scheme, host or port, gives nothing, so no request carrying the credentials ever goes there.
    const QUrl url = base.resolved(QUrl(href, QUrl::TolerantMode));
    if (!url.isValid() || !sameOrigin(url, base))
        return std::nullopt;
    return url;
}

DavFailure hrefElsewhere(int status, const QString& operation, const QString& href)
{
    return failure(DavError::HrefElsewhere, status, operation,
                   QStringLiteral("サーバーが別の場所（%1）を示したため中止しました。").arg(href));
}
} // namespace

CardDavClient::CardDavClient(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

// Aborting every pending reply first makes sure no callback runs against a destroyed client.
CardDavClient::~CardDavClient()
{
    // Nobody is called back once the client is gone.
    abortAll();
}

void CardDavClient::abortAll()
{
    // m_pending is emptied before any reply is aborted, so a finish() reached during the abort
    // finds its reply missing and returns.
    const QSet<QNetworkReply*> pending = std::exchange(m_pending, {});
    for (QNetworkReply* reply : pending) {
        // Disconnecting means none of send()'s handlers, finish() among them, runs for an aborted
        // reply.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

void CardDavClient::setCredentials(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
}

void CardDavClient::setAcceptedCertificate(const QByteArray& sha256)
{
    m_acceptedSha256 = sha256;
}

void CardDavClient::setLimits(const Limits& limits)
{
    m_limits = limits;
}

template <typename T> void CardDavClient::failLater(Done<T> done, DavFailure f)
{
    // The failure is queued, so `done` never runs before the caller's own call has returned, just
    // as with a network answer.
    qCWarning(lcSync) << f.message;
    QMetaObject::invokeMethod(
        this, [done = std::move(done), f = std::move(f)] { done(f); }, Qt::QueuedConnection);
}

void CardDavClient::send(std::shared_ptr<Request> request,
                         std::function<void(DavResult<Answer>)> done)
{
    QNetworkRequest nr(request->url);
    // Manual redirects let finish() check the target's origin before following it.
    nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                    QNetworkRequest::ManualRedirectPolicy);
    // Every answer comes from the server, never from a cache.
    nr.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    nr.setTransferTimeout(m_limits.transferTimeoutMs);
    // A name of its own in the server's log, rather than Qt's browser-like default.
    nr.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Pipora/2.00 (CardDAV)"));
    // Basic credentials are sent with every request, the first one included.
    const QString credentials = m_user + QLatin1Char(':') + m_password;
    nr.setRawHeader("Authorization", "Basic " + credentials.toUtf8().toBase64());
    // Content-Type is set only when a body goes along.
    if (!request->body.isEmpty())
        nr.setHeader(QNetworkRequest::ContentTypeHeader, request->contentType);
    if (!request->depth.isEmpty())
        nr.setRawHeader("Depth", request->depth);
    for (const auto& [name, value] : request->headers)
        nr.setRawHeader(name, value);

    auto call = std::make_shared<Call>();
    call->request = std::move(request);
    call->done = std::move(done);
    QNetworkReply* reply =
        m_network->sendCustomRequest(nr, call->request->verb, call->request->body);
    // Membership in m_pending marks a reply as still awaited; finish() handles only members.
    m_pending.insert(reply);
    const qint64 limit = call->request->limit;

    // Refuses early when the declared Content-Length already exceeds the limit.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, call, limit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit) {
            call->tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, call, limit] {
        if (call->tooLarge)
            return;
        // Reads at most one byte past the limit. With a limit of 1000 and 990 bytes held, up to 11
        // are read, so an overflow shows without buffering more.
        call->body += reply->read(limit + 1 - call->body.size());
        if (call->body.size() > limit) {
            call->tooLarge = true;
            // The partial body is dropped at once; finish() reports only the size.
            call->body.clear();
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::sslErrors, this,
            [this, reply, call](const QList<QSslError>& errors) {
                // The fingerprint comes from the peer certificate, or else from the certificate of
                // the first error.
                QSslCertificate certificate = reply->sslConfiguration().peerCertificate();
                if (certificate.isNull() && !errors.isEmpty())
                    certificate = errors.first().certificate();
                const QByteArray digest = certificate.digest(QCryptographicHash::Sha256);
                // With no accepted fingerprint, nothing is ignored; otherwise only an exact
                // SHA-256 match lets the handshake go on.
                if (!m_acceptedSha256.isEmpty() && !certificate.isNull() &&
                    digest == m_acceptedSha256) {
                    reply->ignoreSslErrors();
                    return;
                }
                // The errors are not ignored, so the handshake fails; finish() checks these fields
                // before the status and reports the fingerprint.
                call->certificateRefused = true;
                call->certificateSha256 = digest;
                call->sslErrorText = errors.isEmpty() ? QString() : errors.first().errorString();
            });
    connect(reply, &QNetworkReply::finished, this, [this, reply, call] { finish(reply, call); });
}

void CardDavClient::finish(QNetworkReply* reply, const std::shared_ptr<Call>& call)
{
    // Returns for a reply that is no longer pending.
    if (!m_pending.remove(reply))
        return;
    reply->deleteLater();
    const Request& rq = *call->request;
    // Reads what arrived after the last readyRead, under the same cap.
    if (!call->tooLarge && reply->isOpen()) {
        call->body += reply->read(rq.limit + 1 - call->body.size());
        call->tooLarge = call->body.size() > rq.limit;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto fail = [&](DavError kind, const QString& reason) {
        DavFailure f = failure(kind, status, rq.operation, reason);
        qCWarning(lcSync).noquote()
            << rq.verb << rq.url.toString(QUrl::RemoveUserInfo) << status << f.message;
        call->done(std::move(f));
    };

    // Size is checked first, then the certificate: after either abort the status is 0, and the
    // network error alone would be misread.
    if (call->tooLarge)
        return fail(DavError::TooLarge,
                    QStringLiteral("サーバーの応答が大きすぎるため中止しました（上限 %1 KiB）。")
                        .arg(rq.limit / 1024));
    if (call->certificateRefused) {
        // A certificate failure carries status 0 and the digest, so the caller can offer it to
        // setAcceptedCertificate.
        DavFailure f =
            failure(DavError::Certificate, 0, rq.operation,
                    QStringLiteral(
                        "サーバー「%1」の証明書を確かめられません（%2）。証明書の SHA-256 指紋: %3")
                        .arg(hostText(rq.url), call->sslErrorText,
                             fingerprintText(call->certificateSha256)));
        f.certificateSha256 = call->certificateSha256;
        qCWarning(lcSync).noquote() << f.message;
        return call->done(std::move(f));
    }

    // Status 0 means no HTTP answer at all, so the kind is chosen by the network error.
    if (status == 0) {
        switch (reply->error()) {
        case QNetworkReply::HostNotFoundError:
            return fail(
                DavError::HostNotFound,
                QStringLiteral("サーバー「%1」が見つかりません。アドレスを確かめてください。")
                    .arg(rq.url.host()));
        case QNetworkReply::TimeoutError:
        // Qt aborts a reply that exceeds the transfer timeout and reports it as cancelled; aborts
        // made for size were already handled above.
        case QNetworkReply::OperationCanceledError:
            return fail(DavError::Timeout,
                        QStringLiteral("サーバー「%1」から応答がありません（時間切れ）。")
                            .arg(hostText(rq.url)));
        case QNetworkReply::SslHandshakeFailedError:
            return fail(DavError::Tls,
                        QStringLiteral("サーバー「%1」と暗号化した接続ができません（%2）。")
                            .arg(hostText(rq.url), reply->errorString()));
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
            return fail(DavError::NoNetwork, QStringLiteral("ネットワークにつながっていません。"));
        default:
            return fail(
                DavError::NoConnection,
                QStringLiteral(
                    "サーバー「%1」に接続できません。サーバーが動いているか確かめてください。")
                    .arg(hostText(rq.url)));
        }
    }

    // Any 3xx except 304 is taken as a redirect.
    if (status >= 300 && status < 400 && status != 304) {
        const QByteArray location = reply->rawHeader("Location");
        // A relative Location is resolved against the URL that was requested.
        const QUrl target = rq.url.resolved(QUrl::fromEncoded(location));
        if (location.isEmpty() || !target.isValid())
            return fail(DavError::Malformed,
                        QStringLiteral("サーバーの転送先が読めません（%1）。").arg(status));
        if (!sameOrigin(target, rq.url))
            return fail(
                DavError::RedirectElsewhere,
                QStringLiteral("サーバーが別の場所（%1）へ転送しようとしたため中止しました。")
                    .arg(originText(target)));
        // With five allowed, the counts go 5, 4, 3, 2, 1, 0, and the sixth redirect fails here.
        if (rq.redirectsLeft == 0)
            return fail(DavError::RedirectElsewhere,
                        QStringLiteral("サーバーの転送が多すぎます。"));
        // The copy keeps the verb, body, headers and limit, and `done` moves on, so the same
        // callback gets the final result.
        auto next = std::make_shared<Request>(rq);
        next->url = target;
        next->redirectsLeft = rq.redirectsLeft - 1;
        return send(std::move(next), std::move(call->done));
    }

    if (status >= 200 && status < 300) {
        Answer answer;
        answer.status = status;
        // The URL after any redirects, which the callers resolve hrefs against.
        answer.url = rq.url;
        answer.body = std::move(call->body);
        answer.etag = reply->rawHeader("ETag");
        return call->done(std::move(answer));
    }

    const QString code = QString::number(status);
    switch (status) {
    case 401:
        return fail(DavError::Unauthorized, QStringLiteral("ユーザー名かパスワードが違います。"));
    case 403: {
        // A 403 whose body is a DAV error naming valid-sync-token is reported as SyncTokenInvalid,
        // apart from a plain refusal.
        const DavXml::Parsed parsed = DavXml::parse(call->body);
        if (parsed.root && parsed.root->is(DavXml::dav, QStringLiteral("error")) &&
            parsed.root->child(DavXml::dav, QStringLiteral("valid-sync-token")))
            return fail(
                DavError::SyncTokenInvalid,
                QStringLiteral(
                    "サーバーが前回の同期の記録を受け付けません。全件を照らし合わせ直します。"));
        return fail(DavError::Forbidden,
                    QStringLiteral("サーバーがこの操作を許可していません（403）。"));
    }
    case 404:
        return fail(DavError::NotFound, QStringLiteral("サーバーに「%1」がありません（404）。")
                                            .arg(rq.url.path(QUrl::FullyDecoded)));
    case 405:
        return fail(DavError::NotAllowed,
                    QStringLiteral(
                        "サーバーがこの操作を受け付けません（405）。アドレスを確かめてください。"));
    case 409:
        return fail(
            DavError::Conflict,
            QStringLiteral("サーバーの状態と合わないため受け付けられませんでした（409）。"));
    case 412:
        return fail(DavError::PreconditionFailed,
                    QStringLiteral("サーバーの連絡先が、こちらの知っている版と違います（412）。"));
    case 507:
        return fail(DavError::InsufficientStorage,
                    QStringLiteral("サーバーの保存領域が足りません（507）。"));
    default:
        return fail(
            DavError::OtherStatus,
            QStringLiteral("サーバーがエラーを返しました（%1 %2）。")
                .arg(code,
                     reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    }
}

// Discovery --------------------------------------------------------------------------------

void CardDavClient::discover(const QUrl& address, Done<QList<AddressBookInfo>> done)
{
    // Only absolute http or https addresses with a host get past this; the rest fail on the next
    // turn of the event loop.
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return failLater(done,
                         failure(DavError::HostNotFound, 0, opDiscover,
                                 QStringLiteral("サーバーのアドレス「%1」が正しくありません。")
                                     .arg(address.toString(QUrl::RemoveUserInfo))));
    const QString path = address.path();
    // A path other than "/" is taken as the place to begin, and the well-known address is skipped.
    if (!path.isEmpty() && path != QLatin1String("/"))
        return discoverFrom(address, false, std::move(done));

    // A server's root: the well-known address names the principal, else the root may.
    auto request = std::make_shared<Request>();
    request->verb = "PROPFIND";
    // The absolute path replaces any path of `address` and keeps its scheme, host and port.
    request->url = address.resolved(QUrl(QStringLiteral("/.well-known/carddav")));
    request->body = propfindBody({{DavXml::dav, "current-user-principal"}});
    request->depth = "0";
    request->limit = m_limits.smallAnswer;
    request->operation = opDiscover;
    send(request, [this, address, done = std::move(done)](DavResult<Answer> answer) mutable {
        if (!answer) {
            // These failures mean the server does not serve the well-known address, so discovery
            // starts at the address itself. Failures such as credentials, certificate or network
            // stop it.
            switch (answer.error()) {
            case DavError::NotFound:
            case DavError::NotAllowed:
            case DavError::Forbidden:
            case DavError::OtherStatus:
            case DavError::Malformed:
                return discoverFrom(address, false, std::move(done));
            default:
                return done(answer.failure());
            }
        }
        const DavResult<Element> root = multistatusOf(*answer, opDiscover);
        if (root) {
            // The first response that names a principal href is followed; a principal on another
            // origin ends the whole discovery.
            for (const DavXml::Response& r : DavXml::responses(*root)) {
                const Element* principal =
                    r.prop(DavXml::dav, QStringLiteral("current-user-principal"));
                if (!principal || principal->hrefs().empty())
                    continue;
                const QString href = principal->hrefs().front();
                const std::optional<QUrl> url = resolveHref(answer->url, href);
                if (!url)
                    return done(hrefElsewhere(answer->status, opDiscover, href));
                return discoverFrom(*url, true, std::move(done));
            }
        }
        // No principal found, or an answer that is not a multistatus: start from the address after
        // all.
        discoverFrom(address, false, std::move(done));
    });
}

void CardDavClient::discoverFrom(const QUrl& url, bool principalSeen,
                                 Done<QList<AddressBookInfo>> done)
{
    auto request = std::make_shared<Request>();
    request->verb = "PROPFIND";
    request->url = url;
    request->body = discoveryBody();
    request->depth = "0";
    request->limit = m_limits.smallAnswer;
    request->operation = opDiscover;
    // `principalSeen` keeps a principal from being followed twice, which could otherwise loop
    // between two places.
    send(request, [this, principalSeen, done = std::move(done)](DavResult<Answer> answer) {
        if (!answer)
            return done(answer.failure());
        const DavResult<Element> root = multistatusOf(*answer, opDiscover);
        if (!root)
            return done(root.failure());
        const std::vector<DavXml::Response> responses = DavXml::responses(*root);
        if (responses.empty())
            return done(failure(DavError::Malformed, answer->status, opDiscover,
                                QStringLiteral("サーバーの応答に項目がありません。")));
        // With Depth 0, the first response describes the requested URL itself.
        const DavXml::Response& here = responses.front();
        // In order: an address book is the answer itself, a home set is listed, an unseen
        // principal is asked in turn, and anything else is listed as a possible home.
        if (isAddressBook(here)) {
            const std::optional<QUrl> target = resolveHref(answer->url, here.href);
            if (!target)
                return done(hrefElsewhere(answer->status, opDiscover, here.href));
            return done(QList<AddressBookInfo>{bookFrom(here, *target)});
        }
        const Element* home = here.prop(DavXml::carddav, QStringLiteral("addressbook-home-set"));
        if (home && !home->hrefs().empty()) {
            const QString href = home->hrefs().front();
            const std::optional<QUrl> target = resolveHref(answer->url, href);
            if (!target)
                return done(hrefElsewhere(answer->status, opDiscover, href));
            return listHome(*target, std::move(done));
        }
        const Element* principal = here.prop(DavXml::dav, QStringLiteral("current-user-principal"));
        if (!principalSeen && principal && !principal->hrefs().empty()) {
            const QString href = principal->hrefs().front();
            const std::optional<QUrl> target = resolveHref(answer->url, href);
            if (!target)
                return done(hrefElsewhere(answer->status, opDiscover, href));
            return discoverFrom(*target, true, std::move(done));
        }
        // Perhaps a collection that holds address books.
        listHome(answer->url, std::move(done));
    });
}

void CardDavClient::listHome(const QUrl& home, Done<QList<AddressBookInfo>> done)
{
    auto request = std::make_shared<Request>();
    request->verb = "PROPFIND";
    request->url = home;
    request->body = discoveryBody();
    // Depth 1 returns the home and its children; the home itself is usually skipped for not being
    // an address book.
    request->depth = "1";
    request->limit = m_limits.smallAnswer;
    request->operation = opDiscover;
    send(request, [done = std::move(done)](DavResult<Answer> answer) {
        if (!answer)
            return done(answer.failure());
        const DavResult<Element> root = multistatusOf(*answer, opDiscover);
        if (!root)
            return done(root.failure());
        QList<AddressBookInfo> books;
        for (const DavXml::Response& r : DavXml::responses(*root)) {
            // Only address books are kept, but an off-origin href on any address book fails the
            // whole listing.
            if (!isAddressBook(r))
                continue;
            const std::optional<QUrl> url = resolveHref(answer->url, r.href);
            if (!url)
                return done(hrefElsewhere(answer->status, opDiscover, r.href));
            books.append(bookFrom(r, *url));
        }
        // A home without address books is a failure of its own, not an empty success.
        if (books.isEmpty())
            return done(failure(DavError::NoAddressBook, answer->status, opDiscover,
                                QStringLiteral("サーバーにアドレス帳が見つかりません。")));
        done(books);
    });
}

// Cards ------------------------------------------------------------------------------------

void CardDavClient::syncCollection(const QUrl& book, const QString& token, Done<SyncChanges> done)
{
    auto request = std::make_shared<Request>();
    request->verb = "REPORT";
    request->url = book;
    // The sync-collection report; an empty token asks for the whole collection.
    request->body = xmlDocument([&](QXmlStreamWriter& w) {
        w.writeStartElement(DavXml::dav, QStringLiteral("sync-collection"));
        w.writeTextElement(DavXml::dav, QStringLiteral("sync-token"), token);
        // Level 1 asks for the collection's direct members only.
        w.writeTextElement(DavXml::dav, QStringLiteral("sync-level"), QStringLiteral("1"));
        writeProps(w, {{DavXml::dav, "getetag"}});
        w.writeEndElement();
    });
    request->depth = "0";
    request->limit = m_limits.cardsAnswer;
    request->operation = opSync;
    send(request, [book, done = std::move(done)](DavResult<Answer> answer) {
        if (!answer)
            return done(answer.failure());
        const DavResult<Element> root = multistatusOf(*answer, opSync);
        if (!root)
            return done(root.failure());
        SyncChanges changes;
        if (const Element* t = root->child(DavXml::dav, QStringLiteral("sync-token")))
            changes.token = t->text.trimmed();
        // Without a new token no later sync could continue, so its absence fails the call.
        if (changes.token.isEmpty())
            return done(
                failure(DavError::Malformed, answer->status, opSync,
                        QStringLiteral("サーバーの応答に同期の記録（sync-token）がありません。")));
        for (const DavXml::Response& r : DavXml::responses(*root)) {
            const std::optional<QUrl> url = resolveHref(answer->url, r.href);
            if (!url)
                return done(hrefElsewhere(answer->status, opSync, r.href));
            // The collection's own response carries only the status for the collection, where 507
            // means more changes are waiting.
            if (samePlace(*url, book)) {
                // The collection itself: 507 says there is more to fetch.
                changes.truncated = changes.truncated || r.status == 507;
                continue;
            }
            // A 404 member has been removed. Others are changes only when they carry an etag; the
            // rest are dropped.
            if (r.status == 404) {
                changes.removed.append(*url);
            } else if (const Element* etag = r.prop(DavXml::dav, QStringLiteral("getetag"))) {
                changes.changed.append({*url, etag->text.trimmed()});
            }
        }
        done(std::move(changes));
    });
}

void CardDavClient::listEtags(const QUrl& book, Done<QList<CardEtag>> done)
{
    auto request = std::make_shared<Request>();
    request->verb = "PROPFIND";
    request->url = book;
    request->body = propfindBody({{DavXml::dav, "resourcetype"}, {DavXml::dav, "getetag"}});
    request->depth = "1";
    request->limit = m_limits.cardsAnswer;
    request->operation = opList;
    send(request, [book, done = std::move(done)](DavResult<Answer> answer) {
        if (!answer)
            return done(answer.failure());
        const DavResult<Element> root = multistatusOf(*answer, opList);
        if (!root)
            return done(root.failure());
        QList<CardEtag> cards;
        for (const DavXml::Response& r : DavXml::responses(*root)) {
            const std::optional<QUrl> url = resolveHref(answer->url, r.href);
            if (!url)
                return done(hrefElsewhere(answer->status, opList, r.href));
            const Element* type = r.prop(DavXml::dav, QStringLiteral("resourcetype"));
            // Skips the address book itself and any subcollection; cards without an etag are left
            // out.
            if (samePlace(*url, book) ||
                (type && type->child(DavXml::dav, QStringLiteral("collection"))))
                continue;
            if (const Element* etag = r.prop(DavXml::dav, QStringLiteral("getetag")))
                cards.append({*url, etag->text.trimmed()});
        }
        done(std::move(cards));
    });
}

void CardDavClient::multiget(const QUrl& book, const QList<QUrl>& hrefs, Done<MultigetAnswer> done)
{
    QList<QUrl> absolute;
    for (const QUrl& href : hrefs) {
        // Every href is resolved against the book, and a single one on another origin fails the
        // whole call before any request is sent.
        const QUrl url = book.resolved(href);
        if (!sameOrigin(url, book))
            return failLater(done, hrefElsewhere(0, opMultiget, href.toString()));
        absolute.append(url);
    }
    multigetBatch(book, std::move(absolute), MultigetAnswer(), std::move(done));
}

void CardDavClient::multigetBatch(const QUrl& book, QList<QUrl> rest, MultigetAnswer sofar,
                                  Done<MultigetAnswer> done)
{
    // The end of the chain is queued as well, so even an empty list of hrefs answers
    // asynchronously.
    if (rest.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done), sofar = std::move(sofar)] { done(sofar); },
            Qt::QueuedConnection);
        return;
    }
    // At least one per batch, even with a batch limit of zero or less. For 250 hrefs in batches of
    // 100: 100, 100, 50, then the empty call finishes.
    const qsizetype count = std::min<qsizetype>(rest.size(), std::max(1, m_limits.multigetBatch));
    const QList<QUrl> batch = rest.first(count);
    rest.remove(0, count);

    auto request = std::make_shared<Request>();
    request->verb = "REPORT";
    request->url = book;
    request->body = xmlDocument([&](QXmlStreamWriter& w) {
        w.writeStartElement(DavXml::carddav, QStringLiteral("addressbook-multiget"));
        writeProps(w, {{DavXml::dav, "getetag"}, {DavXml::carddav, "address-data"}});
        for (const QUrl& href : batch)
            w.writeTextElement(DavXml::dav, QStringLiteral("href"), hrefText(href));
        w.writeEndElement();
    });
    request->depth = "0";
    request->limit = m_limits.cardsAnswer;
    request->operation = opMultiget;
    send(request, [this, book, rest = std::move(rest), sofar = std::move(sofar),
                   done = std::move(done)](DavResult<Answer> answer) mutable {
        if (!answer)
            return done(answer.failure());
        const DavResult<Element> root = multistatusOf(*answer, opMultiget);
        if (!root)
            return done(root.failure());
        for (const DavXml::Response& r : DavXml::responses(*root)) {
            const std::optional<QUrl> url = resolveHref(answer->url, r.href);
            if (!url)
                return done(hrefElsewhere(answer->status, opMultiget, r.href));
            const Element* data = r.prop(DavXml::carddav, QStringLiteral("address-data"));
            // A 404, or a response without address-data, counts the card as missing rather than
            // failing.
            if (r.status == 404 || !data) {
                sofar.missing.append(*url);
                continue;
            }
            const Element* etag = r.prop(DavXml::dav, QStringLiteral("getetag"));
            // The etag is left empty when the server gave none.
            sofar.cards.append(
                {*url, etag ? etag->text.trimmed() : QString(), vcardBytes(data->text)});
        }
        // The next batch carries what has been gathered; a failure in any batch drops every card
        // gathered before it.
        multigetBatch(book, std::move(rest), std::move(sofar), std::move(done));
    });
}

void CardDavClient::put(const QUrl& href, const QByteArray& vcard, const PutCondition& condition,
                        Done<PutAnswer> done)
{
    auto request = std::make_shared<Request>();
    request->verb = "PUT";
    request->url = href;
    request->body = vcard;
    request->contentType = "text/vcard; charset=utf-8";
    // With no known etag, If-None-Match "*" only creates, so an existing card at this href is not
    // overwritten; otherwise If-Match requires the known version.
    if (condition.etag.isEmpty())
        request->headers.append(std::pair<QByteArray, QByteArray>("If-None-Match", "*"));
    else
        request->headers.append(
            std::pair<QByteArray, QByteArray>("If-Match", condition.etag.toUtf8()));
    request->limit = m_limits.smallAnswer;
    request->operation = opPut;
    send(request, [done = std::move(done)](DavResult<Answer> answer) {
        if (!answer)
            return done(answer.failure());
        PutAnswer put;
        // When the answer has no ETag, PutAnswer's etag keeps its default.
        if (!answer->etag.isEmpty())
            put.etag = QString::fromUtf8(answer->etag);
        done(put);
    });
}

void CardDavClient::remove(const QUrl& href, const QString& etag, Done<Removed> done)
{
    auto request = std::make_shared<Request>();
    request->verb = "DELETE";
    request->url = href;
    // With an empty etag, no If-Match is sent and the delete is unconditional.
    if (!etag.isEmpty())
        request->headers.append(std::pair<QByteArray, QByteArray>("If-Match", etag.toUtf8()));
    request->limit = m_limits.smallAnswer;
    request->operation = opRemove;
    send(request, [done = std::move(done)](DavResult<Answer> answer) {
        if (!answer)
            return done(answer.failure());
        done(Removed());
    });
}
