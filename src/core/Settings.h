#pragma once

#include <QList>
#include <QString>

// The per-user settings store: text values addressed by section and key under the
// application name "PP" (an INI file in the user's configuration folder).
class SettingsStore
{
public:
    static QString applicationName() { return QStringLiteral("PP"); }
    static QString startupSection() { return QStringLiteral("Startup"); }
    static QString securitySection() { return QStringLiteral("Security"); }
    static QString filePath();

    QString read(const QString& section, const QString& key, const QString& fallback) const;
    bool contains(const QString& section, const QString& key) const;
    // Writes the values and tells whether they reached the file.
    bool write(const QString& section, const QString& key, const QString& text);
    struct Entry {
        QString section;
        QString key;
        QString text;
    };
    // Writes all the values at once: the file takes all of them or, on failure, none.
    bool write(const QList<Entry>& entries);

    void SaveWindowPosition(qint16 top, qint16 left);
    void SaveSexFilter(qint16 filter);
    // What the main window saves when it closes: its position, then the sex filter.
    void SaveOnClosing(qint16 top, qint16 left, qint16 filter);
    // What the preferences window saves, in one write.
    struct Preferences {
        qint16 securityOnOff = 0;
        QString password;
        QString mailFolder;
        QString mailFile;
        QString mailPrefix;
        QString browserFolder;
        QString browserFile;
    };
    bool SavePreferences(const Preferences& p);
};

// A stored number as the program carries it: a 16-bit signed integer, or the fallback when the
// text is no such number.
qint16 readInt16(const QString& text, qint16 fallback);

// The lock state that a stored security switch gives: the switch as a number when it reads as
// true, otherwise 0.
qint16 lockStateFromSeq(const QString& seqText);
