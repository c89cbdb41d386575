#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class SettingsStore;

// The sync account as the settings keep it, in a section of its own that earlier versions of
// the program do not read. The password is not among them: it lives in the desktop's secret
// store (SecretStore, under passwordKey()).
struct SyncAccount {
    QString server;
    QString user;
    // The chosen address book and its name as the server gave it.
    QString book;
    QString bookName;
    // For cards that come without them: the sex (1 male, 0 female) and the meeting place's
    // code (empty: none chosen).
    qint16 sex = 1;
    QString placeCode;
    // Minutes between syncs; 0 syncs only when asked.
    int minutes = 0;
    bool atStartAndClose = false;
    // The SHA-256 digest of the one certificate the user accepted, if any.
    QByteArray acceptedCertificate;

    static QString section() { return QStringLiteral("Sync"); }
    static QString passwordKey() { return QStringLiteral("sync"); }
    static constexpr int MaxMinutes = 24 * 60;

    static SyncAccount read(const SettingsStore& settings);
    // All the values in one write; false when they did not reach the file.
    bool write(SettingsStore& settings) const;
};
