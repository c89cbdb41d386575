#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The XML of WebDAV answers, read into a small tree. A document type declaration, a nesting
// deeper than any answer needs, or anything QXmlStreamReader calls an error makes the whole
// answer unreadable: nothing is taken from a half-read answer.
namespace DavXml
{

inline const QString dav = QStringLiteral("DAV:");
inline const QString carddav = QStringLiteral("urn:ietf:params:xml:ns:carddav");
inline const QString calendarServer = QStringLiteral("http://calendarserver.org/ns/");

struct Element {
    QString ns;
    QString name;
    // The text directly inside, as read (XML line ends are LF).
    QString text;
    std::vector<Element> children;

    bool is(const QString& ns, const QString& name) const;
    const Element* child(const QString& ns, const QString& name) const;
    // The text of <DAV:href> children.
    std::vector<QString> hrefs() const;
    // Anywhere below this element.
    bool contains(const QString& ns, const QString& name) const;
};

struct Parsed {
    std::optional<Element> root;
    // Why nothing could be read, for the log and the message.
    QString error;
};
Parsed parse(const QByteArray& bytes);

// One <response> of a multistatus: the href as written, the response's own status (0 when it
// has none) and the <prop> elements of its 2xx propstats.
struct Response {
    QString href;
    int status = 0;
    std::vector<const Element*> props;

    // The first successful property of this name, or null.
    const Element* prop(const QString& ns, const QString& name) const;
};
// The responses of a <DAV:multistatus> root; empty when the root is something else.
std::vector<Response> responses(const Element& multistatus);

// "HTTP/1.1 404 Not Found" → 404; 0 when it is not a status line.
int statusOf(const QString& statusLine);

} // namespace DavXml
