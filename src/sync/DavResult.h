#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

// What went wrong while talking to a CardDAV server. The caller acts on the kind (an expired
// token means a full comparison, 412 means somebody else changed the card first); the message
// is for the user.
enum class DavError {
    NoNetwork,           // this computer has no network
    HostNotFound,        // the name does not resolve
    NoConnection,        // refused or dropped: the server is not running, or went away
    Timeout,             // nothing came for too long
    Tls,                 // the encrypted connection failed for another reason than the certificate
    Certificate,         // the certificate is not trusted; the failure carries its fingerprint
    Unauthorized,        // 401
    Forbidden,           // 403
    NotFound,            // 404
    NotAllowed,          // 405
    Conflict,            // 409
    PreconditionFailed,  // 412: the card changed on the server (If-Match) or exists (If-None-Match)
    InsufficientStorage, // 507
    OtherStatus,         // any other status outside 2xx
    RedirectElsewhere,   // a redirect to another host, or too many redirects
    HrefElsewhere,       // the server named a card on another host
    Malformed,           // the answer is not the XML it should be
    TooLarge,            // the answer is over the size limit
    SyncTokenInvalid,    // the token is unknown or expired: list everything again
    NoAddressBook,       // discovery found none
};

struct DavFailure {
    DavError kind = DavError::OtherStatus;
    // The HTTP status when the server answered, else 0.
    int httpStatus = 0;
    // One or two Japanese sentences naming what failed and why.
    QString message;
    // With DavError::Certificate: the SHA-256 digest of the server's certificate (32 bytes),
    // which the user may accept; see CardDavClient::setAcceptedCertificate.
    QByteArray certificateSha256;
};

// The result of one call: a value, or a failure.
template <typename T> class [[nodiscard]] DavResult
{
public:
    DavResult(T value) : m_value(std::move(value)) {}
    DavResult(DavFailure failure) : m_failure(std::move(failure)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& operator*() const { return *m_value; }
    T& operator*() { return *m_value; }
    const T* operator->() const { return &*m_value; }
    T* operator->() { return &*m_value; }
    // Meaningful only when the call failed.
    const DavFailure& failure() const { return m_failure; }
    DavError error() const { return m_failure.kind; }
    QString message() const { return m_failure.message; }

private:
    std::optional<T> m_value;
    DavFailure m_failure;
};

// "AB:CD:…" for a digest, as the user compares it with what the server's owner says.
QString fingerprintText(const QByteArray& digest);
