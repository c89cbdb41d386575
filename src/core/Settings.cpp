/*
 * Reads and writes the per-user INI settings through a QSettings opened afresh for each call, with
 * keys formed as section/key. The Save helpers bundle their values into one multi-entry write. Two
 * free functions turn stored text back into the program's 16-bit numbers.
 */
#include "core/Settings.h"

#include <QSettings>

namespace
{

QSettings openStore()
{
    // The store is opened per call rather than kept, so SettingsStore holds no state of its own.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, SettingsStore::applicationName());
}

QString keyPath(const QString& section, const QString& key)
{
    return section + u'/' + key;
}

const QString Startup = QStringLiteral("Startup");
const QString Security = QStringLiteral("Security");

} // namespace

QString SettingsStore::filePath()
{
    return openStore().fileName();
}

QString SettingsStore::read(const QString& section, const QString& key,
                            const QString& fallback) const
{
    const QSettings s = openStore();
    const QVariant v = s.value(keyPath(section, key));
    // A key stored with empty text yields empty, not the fallback; only an absent key gives the
    // fallback.
    return v.isValid() ? v.toString() : fallback;
}

bool SettingsStore::contains(const QString& section, const QString& key) const
{
    return openStore().contains(keyPath(section, key));
}

bool SettingsStore::write(const QString& section, const QString& key, const QString& text)
{
    return write(QList<Entry>{{section, key, text}});
}

bool SettingsStore::write(const QList<Entry>& entries)
{
    QSettings s = openStore();
    for (const Entry& e : entries)
        s.setValue(keyPath(e.section, e.key), e.text);
    // The file is replaced whole, so a failure leaves it as it was.
    s.sync();
    // status() tells whether the sync reached the file. Of the Save helpers, only SavePreferences
    // passes this result on.
    return s.status() == QSettings::NoError;
}

void SettingsStore::SaveWindowPosition(qint16 top, qint16 left)
{
    write(QList<Entry>{{Startup, QStringLiteral("Top"), QString::number(top)},
                       {Startup, QStringLiteral("Left"), QString::number(left)}});
}

void SettingsStore::SaveOnClosing(qint16 top, qint16 left, qint16 filter)
{
    // One write of the file instead of three: closing the window waits for it.
    write(QList<Entry>{{Startup, QStringLiteral("Top"), QString::number(top)},
                       {Startup, QStringLiteral("Left"), QString::number(left)},
                       {Startup, QStringLiteral("Sex"), QString::number(filter)}});
}

void SettingsStore::SaveSexFilter(qint16 filter)
{
    write(Startup, QStringLiteral("Sex"), QString::number(filter));
}

bool SettingsStore::SavePreferences(const Preferences& p)
{
    return write(QList<Entry>{
        {Security, QStringLiteral("Seq"), QString::number(p.securityOnOff)},
        {Security, QStringLiteral("Pass"), p.password},
        {Startup, QStringLiteral("MailFPath"), p.mailFolder},
        {Startup, QStringLiteral("MailFName"), p.mailFile},
        {Startup, QStringLiteral("MailAdd"), p.mailPrefix},
        {Startup, QStringLiteral("WWWFPath"), p.browserFolder},
        {Startup, QStringLiteral("WWWFName"), p.browserFile},
    });
}

qint16 readInt16(const QString& text, qint16 fallback)
{
    bool ok = false;
    // Blanks around the number are allowed, so " -5 " gives -5; "40000", "3.5" or words give the
    // fallback.
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok || v < -32768 || v > 32767)
        return fallback;
    return static_cast<qint16>(v);
}

qint16 lockStateFromSeq(const QString& seqText)
{
    const QString t = seqText.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return -1; // the word for true reads as the number true, -1
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    // Any other number except 0 is kept as it is ("1" gives 1); "false", empty text or
    // out-of-range values give 0.
    if (!ok || v == 0 || v < -32768 || v > 32767)
        return 0;
    return static_cast<qint16>(v);
}
