/*
 * Reads a WebDAV answer into a tree of Element values with parse, and then responses walks a
 * DAV:multistatus root into Response records. Elements are matched by namespace URI and local name
 * together, never by prefix. The props of a Response are pointers into that tree, so they stay
 * valid only while the parsed root lives and is not changed. statusOf turns the status lines of
 * responses and propstats into numbers.
 */
#include "sync/DavXml.h"

#include <QXmlStreamReader>

namespace DavXml
{

namespace
{
// Multistatus answers nest about eight deep; anything far deeper is not an answer.
constexpr int maxDepth = 64;
} // namespace

bool Element::is(const QString& n, const QString& local) const
{
    return ns == n && name == local;
}

// Only direct children are searched, and the first match wins. The pointer points into children
// and is invalidated if that vector changes.
const Element* Element::child(const QString& n, const QString& local) const
{
    for (const Element& c : children) {
        if (c.is(n, local))
            return &c;
    }
    return nullptr;
}

// Only direct children are read, each trimmed and in document order: hrefs "  /a/ " and "/b" give
// "/a/" and "/b".
std::vector<QString> Element::hrefs() const
{
    std::vector<QString> out;
    for (const Element& c : children) {
        if (c.is(dav, QStringLiteral("href")))
            out.push_back(c.text.trimmed());
    }
    return out;
}

// Depth-first recursion through every descendant, not this element itself. It stays shallow
// because parse allows at most maxDepth levels.
bool Element::contains(const QString& n, const QString& local) const
{
    for (const Element& c : children) {
        if (c.is(n, local) || c.contains(n, local))
            return true;
    }
    return false;
}

// A stack holds the open elements. Each StartElement pushes an empty one, Characters append to the
// innermost, and EndElement pops it into its parent or, at the outermost level, into root.
Parsed parse(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    std::vector<Element> stack;
    std::optional<Element> root;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return {std::nullopt, QStringLiteral("document type declaration")};
        case QXmlStreamReader::StartElement:
            if (root)
                return {std::nullopt, QStringLiteral("content after the root element")};
            // Checked before the push, so at most maxDepth elements are ever open at once.
            if (stack.size() >= maxDepth)
                return {std::nullopt, QStringLiteral("nested too deeply")};
            stack.push_back(
                Element{reader.namespaceUri().toString(), reader.name().toString(), QString(), {}});
            break;
        case QXmlStreamReader::Characters:
            if (!stack.empty())
                stack.back().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            Element done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty())
                root = std::move(done);
            else
                stack.back().children.push_back(std::move(done));
            break;
        }
        default:
            break;
        }
    }
    // Checked after the loop, so a malformed or cut-off document discards everything built so far,
    // even a root that was already complete.
    if (reader.hasError())
        return {std::nullopt,
                QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString())};
    if (!root)
        return {std::nullopt, QStringLiteral("no root element")};
    return {std::move(root), QString()};
}

// The 2xx prop elements are searched in the order responses found them, and the first hit wins.
const Element* Response::prop(const QString& n, const QString& local) const
{
    for (const Element* p : props) {
        if (const Element* e = p->child(n, local))
            return e;
    }
    return nullptr;
}

std::vector<Response> responses(const Element& multistatus)
{
    std::vector<Response> out;
    if (!multistatus.is(dav, QStringLiteral("multistatus")))
        return out;
    for (const Element& r : multistatus.children) {
        if (!r.is(dav, QStringLiteral("response")))
            continue;
        Response response;
        const std::vector<QString> hrefs = r.hrefs();
        // A response without any href is dropped. When a response has several, only the first is
        // kept.
        if (hrefs.empty())
            continue;
        response.href = hrefs.front();
        if (const Element* s = r.child(dav, QStringLiteral("status")))
            response.status = statusOf(s->text);
        for (const Element& ps : r.children) {
            if (!ps.is(dav, QStringLiteral("propstat")))
                continue;
            const Element* s = ps.child(dav, QStringLiteral("status"));
            // A propstat without a status counts as 0, so its prop is not kept.
            const int status = s ? statusOf(s->text) : 0;
            const Element* p = ps.child(dav, QStringLiteral("prop"));
            if (p && status >= 200 && status < 300)
                response.props.push_back(p);
        }
        out.push_back(std::move(response));
    }
    return out;
}

int statusOf(const QString& statusLine)
{
    // "  HTTP/1.1   207 Multi-Status " splits, with empty parts skipped, into "HTTP/1.1", "207"
    // and "Multi-Status", giving 207. A lone "207" gives 0, and so does "HTTP/1.1 abc", because
    // toInt fails on it.
    const QStringList parts = statusLine.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 2 || !parts.at(0).startsWith(QLatin1String("HTTP/")))
        return 0;
    bool ok = false;
    const int status = parts.at(1).toInt(&ok);
    return ok ? status : 0;
}

} // namespace DavXml
