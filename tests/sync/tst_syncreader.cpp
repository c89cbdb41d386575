// What another program makes of the cards `pipora --sync` uploads: Debian's vdirsyncer copies
// the address book from the CardDAV server (Radicale) into a folder, and khard lists and shows
// the people in it, as a user of those tools would see them: names, each phone under its kind,
// the mail addresses, the reading, the birthday, the place. A second sync on both sides
// changes nothing.
#include "RadicaleServer.h"
#include "TestSupport.h"

#include "core/DateText.h"
#include "core/Person.h"
#include "core/PersonFields.h"
#include "db/ContactDb.h"
#include "db/ContactStore.h"
#include "exchange/VCard.h"
#include "ui/sync/SyncAccount.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace
{

// One person as typed into the book.
struct Someone {
    int id;
    QString family;
    QString given;
    QString reading;
    QString nickName;
    int sex;
    int place;
    QString tel;
    QString handy;
    QString phs;
    QString pb;
    QString mail;
    QString mail2;
    QString birthday;
    QString yubin;
    QString address;
    QString bikou;

    QString name() const
    {
        if (family.isEmpty() || given.isEmpty())
            return family + given;
        return family + u'　' + given;
    }
};

const QList<Someone>& people()
{
    static const QList<Someone> all = {
        {1, u"山田"_qs, u"花子"_qs, u"やまだ はなこ"_qs, u"はなちゃん"_qs, 0, 1, u"03-1234-5678"_qs,
         u"090-1111-2222"_qs, u"070-3333-4444"_qs, u"020-5555-6666"_qs, u"hanako@example.jp"_qs,
         u"hana.yamada@example.ne.jp"_qs, u"1985/04/03"_qs, u"101-0047"_qs,
         u"東京都千代田区内神田1-2-3\r\nサンプルビル 4F"_qs,
         u"毎週金曜, 駅前の喫茶店; 二階の窓際"_qs},
        {2, u"佐藤"_qs, u"一郎"_qs, u"さとう いちろう"_qs, u"いっちゃん"_qs, 1, 2, QString(),
         u"080-2222-3333"_qs, QString(), QString(), u"ichiro.sato@example.com"_qs, QString(),
         u"1970/12/31"_qs, u"530-0001"_qs, u"大阪市北区梅田1-1, Room 5"_qs, QString()},
        // A family name outside the basic plane (two UTF-16 units).
        {3, u"𠮷野"_qs, u"さくら"_qs, u"よしの さくら"_qs, u"さくら"_qs, 0, 1, u"06-1234-5678"_qs,
         QString(), u"070-4444-5555"_qs, u"020-6666-7777"_qs, u"sakura@example.org"_qs, QString(),
         u"2000/02/29"_qs, QString(), QString(), QString()},
        // Known by a nickname only.
        {4, QString(), QString(), QString(), u"ぽち"_qs, 1, 2, u"045-123-4567"_qs, QString(),
         QString(), QString(), u"pochi@example.jp"_qs, QString(), QString(), QString(), QString(),
         QString()},
    };
    return all;
}

// Each phone field of the book and the kind khard shows it under.
struct PhoneKind {
    Field field;
    QString kind;
};
const QList<PhoneKind>& phoneKinds()
{
    // In the order khard's list is told to prefer them (its configuration below).
    static const QList<PhoneKind> kinds = {{Field::Handy, u"cell"_qs},
                                           {Field::Tel, u"voice"_qs},
                                           {Field::PHS, u"phs"_qs},
                                           {Field::PB, u"pager"_qs}};
    return kinds;
}

struct Ran {
    int code = -1;
    QString out;
    QString err;
};

// The lines of `khard show` as "section/key: value": the top lines have no section, a key with a
// list gives one entry per item, and a text over several lines keeps its line breaks.
QStringList khardEntries(const QString& shown)
{
    QStringList entries;
    QString section;
    QString key;   // the key whose value continues on the lines below
    QString multi; // those lines so far
    bool list = false;
    const auto flush = [&] {
        if (!key.isEmpty() && !list)
            entries << section + u'/' + key + u": "_qs + multi;
        key.clear();
        multi.clear();
        list = false;
    };
    for (const QString& raw : shown.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype depth = raw.indexOf(line);
        if (depth >= 8 && !key.isEmpty()) {
            if (line.startsWith(u"- "_qs)) {
                list = true;
                entries << section + u'/' + key + u": "_qs + line.mid(2);
            } else {
                multi += (multi.isEmpty() ? QString() : u"\n"_qs) + line;
            }
            continue;
        }
        flush();
        const qsizetype colon = line.indexOf(u": "_qs);
        const bool keyOnly = line.endsWith(u':');
        if (depth == 0) {
            if (colon > 0) {
                section.clear();
                entries << u'/' + line;
            } else {
                section = keyOnly ? line.chopped(1) : line;
            }
            continue;
        }
        if (colon > 0)
            entries << section + u'/' + line;
        else if (keyOnly)
            key = line.chopped(1);
        else
            entries << section + u"/?"_qs + line;
    }
    flush();
    return entries;
}

// The rows of `khard list` under its header, cut at the header's column starts. Columns are
// padded by characters, not UTF-16 units: cut as code points.
QList<QStringList> khardTable(const QString& listed, const QStringList& columns)
{
    QList<QStringList> rows;
    const QStringList lines = listed.split(u'\n');
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(u"Index"_qs)) {
            header = i;
            break;
        }
    }
    if (header < 0)
        return rows;
    QList<qsizetype> starts;
    for (const QString& column : columns)
        starts << lines[header].indexOf(column); // the header is plain ASCII
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        const QList<uint> line = lines[i].toUcs4();
        if (line.isEmpty())
            continue;
        QStringList row;
        for (qsizetype c = 0; c < starts.size(); ++c) {
            const qsizetype from = starts[c];
            const qsizetype to = c + 1 < starts.size() ? starts[c + 1] : line.size();
            const QList<uint> cell = line.mid(from, to - from);
            row << QString::fromUcs4(reinterpret_cast<const char32_t*>(cell.constData()),
                                     cell.size())
                       .trimmed();
        }
        rows << row;
    }
    return rows;
}

// A folder's .vcf files by name with their bytes.
QMap<QString, QByteArray> cardFiles(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({u"*.vcf"_qs}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

} // namespace

class TstSyncReader : public QObject
{
    Q_OBJECT

    std::unique_ptr<RadicaleServer> server;
    std::unique_ptr<AppFixture> fixture;
    std::unique_ptr<QTemporaryDir> bin;   // the program, its book and the password file
    std::unique_ptr<QTemporaryDir> tools; // vdirsyncer's and khard's home, settings and folder
    QString program;
    QString secret;

    QString toolPath(const QString& name) const { return QDir(tools->path()).filePath(name); }
    QString contacts() const { return toolPath(u"contacts"_qs); }

    // Nothing of the user's is read or written: home and the XDG folders are temporary.
    QProcessEnvironment environment(const QString& configHome) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_qs, toolPath(u"home"_qs));
        env.insert(u"XDG_CONFIG_HOME"_qs, configHome);
        env.insert(u"XDG_DATA_HOME"_qs, toolPath(u"data"_qs));
        env.insert(u"XDG_CACHE_HOME"_qs, toolPath(u"cache"_qs));
        env.insert(u"XDG_STATE_HOME"_qs, toolPath(u"state"_qs));
        env.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
        env.insert(u"ASAN_OPTIONS"_qs, u"detect_leaks=0"_qs);
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
        return env;
    }

    Ran run(const QString& command, const QStringList& arguments, const QString& configHome)
    {
        QProcess p;
        p.setProcessEnvironment(environment(configHome));
        p.setWorkingDirectory(tools->path());
        p.start(command, arguments);
        if (!p.waitForStarted(-1))
            return {-1, QString(), p.errorString()};
        // Anything asked on standard input gets no answer.
        p.closeWriteChannel();
        if (!p.waitForFinished(-1))
            return {};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    Ran pipora()
    {
        return run(program, {u"--sync"_qs, u"--password-file"_qs, secret},
                   fixture->path(u"config"_qs));
    }
    // The lines of the sync's report that count what travelled each way.
    static QStringList counts(const Ran& ran)
    {
        QStringList lines;
        for (const QString& line : ran.out.split(u'\n')) {
            if (line.startsWith(u"受信: "_qs) || line.startsWith(u"送信: "_qs))
                lines << line;
        }
        return lines;
    }
    Ran vdirsyncer(const QStringList& arguments)
    {
        return run(u"vdirsyncer"_qs,
                   QStringList{u"-c"_qs, toolPath(u"vdirsyncer.conf"_qs)} + arguments,
                   toolPath(u"config"_qs));
    }
    Ran khard(const QStringList& arguments)
    {
        return run(u"khard"_qs, QStringList{u"-c"_qs, toolPath(u"khard.conf"_qs)} + arguments,
                   toolPath(u"config"_qs));
    }

    // The synced book as the program stores it: each person with the UID their card carries.
    struct Stored {
        Person person;
        QString uid;
        QString href;
        QString etag;
    };
    QMap<int, Stored> stored()
    {
        QMap<int, Stored> all;
        ContactDb db;
        if (db.open(QDir(bin->path()).filePath(u"Memora.mdb"_qs)) != ContactDb::OpenStatus::Ok)
            return all;
        // Everybody, so that a person received twice is counted too.
        if (const auto everybody = ContactStore(db).everybody()) {
            for (const Person& p : *everybody)
                all[p.value(Field::Id).toInt()].person = p;
        }
        ResultSet rows = db.query(u"SELECT ID, UID, Href, ETag FROM TB_SyncPerson"_qs);
        while (rows.next()) {
            Stored& s = all[rows.value(0).toInt()];
            s.uid = rows.text(u"UID"_qs);
            s.href = rows.text(u"Href"_qs);
            s.etag = rows.text(u"ETag"_qs);
        }
        db.close();
        return all;
    }

    // The card files the server keeps for the synced people.
    QMap<QString, QByteArray> serverCards()
    {
        QMap<QString, QByteArray> cards;
        for (const Stored& s : stored()) {
            const QString file = s.href.section(u'/', -1);
            cards.insert(file, server->storedCard(u"book"_qs, file));
        }
        return cards;
    }

    static bool write(const QString& path, const QString& text)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        return file.write(text.toUtf8()) >= 0;
    }

private slots:
    void initTestCase()
    {
        if (const QString missing = RadicaleServer::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        if (QStandardPaths::findExecutable(u"vdirsyncer"_qs).isEmpty())
            QSKIP("vdirsyncer is not installed (Debian package vdirsyncer)");
        if (QStandardPaths::findExecutable(u"khard"_qs).isEmpty())
            QSKIP("khard is not installed (Debian package khard)");

        server = std::make_unique<RadicaleServer>();
        QString error;
        QVERIFY2(server->start(&error), qPrintable(error));
        const QUrl book = server->createAddressBook(u"book"_qs, u"本"_qs, &error);
        QVERIFY2(book.isValid(), qPrintable(error));

        fixture = std::make_unique<AppFixture>();
        fixture->addPlace(1, u"駅前"_qs);
        fixture->addPlace(2, u"大学"_qs);
        for (const Someone& s : people()) {
            fixture->addContact({.id = s.id,
                                 .nickName = s.nickName,
                                 .sex = s.sex,
                                 .place = s.place,
                                 .name = s.name(),
                                 .birthday = s.birthday,
                                 .other = {{u"Furigana"_qs, s.reading},
                                           {u"Tel"_qs, s.tel},
                                           {u"Handy"_qs, s.handy},
                                           {u"PHS"_qs, s.phs},
                                           {u"PB"_qs, s.pb},
                                           {u"MailAddress"_qs, s.mail},
                                           {u"MailAddress2"_qs, s.mail2},
                                           {u"Yubin"_qs, s.yubin},
                                           {u"Address"_qs, s.address},
                                           {u"Bikou"_qs, s.bikou}}});
        }
        SyncAccount account;
        account.server = server->root().toString();
        account.user = RadicaleServer::user();
        account.book = book.toString();
        SettingsStore settings;
        QVERIFY(account.write(settings));

        bin = std::make_unique<QTemporaryDir>();
        tools = std::make_unique<QTemporaryDir>();
        QVERIFY(bin->isValid() && tools->isValid());
        for (const QString& folder : {u"home"_qs, u"config"_qs, u"data"_qs, u"cache"_qs,
                                      u"state"_qs, u"status"_qs, u"contacts"_qs})
            QVERIFY(QDir(tools->path()).mkpath(folder));
        program = bin->filePath(u"pipora"_qs);
        QVERIFY(QFile::copy(QStringLiteral(PIPORA_PROGRAM), program));
        QVERIFY(QFile::copy(fixture->path(u"Memora.mdb"_qs), bin->filePath(u"Memora.mdb"_qs)));
        secret = bin->filePath(u"password"_qs);
        QVERIFY(write(secret, RadicaleServer::password() + u'\n'));
        QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner);

        const Ran up = pipora();
        QVERIFY2(up.code == 0, qPrintable(up.err));
        QCOMPARE(counts(up),
                 (QStringList{u"受信: 追加 0、変更 0、削除 0"_qs,
                              u"送信: 追加 %1、変更 0、削除 0"_qs.arg(people().size())}));

        // The pair names the address book itself and a folder that exists: discovering it
        // asks nothing.
        QVERIFY(write(toolPath(u"vdirsyncer.conf"_qs),
                      u"[general]\nstatus_path = \"%1/\"\n\n"
                      "[pair book]\na = \"local\"\nb = \"server\"\ncollections = null\n\n"
                      "[storage local]\ntype = \"filesystem\"\npath = \"%2/\"\n"
                      "fileext = \".vcf\"\n\n"
                      "[storage server]\ntype = \"carddav\"\nurl = \"%3\"\n"
                      "username = \"%4\"\npassword = \"%5\"\n"_qs.arg(
                          toolPath(u"status"_qs), contacts(), book.toString(),
                          RadicaleServer::user(), RadicaleServer::password())));
        // Dates as ISO, whatever the locale; the readings shown as the private properties
        // they are; the list prefers the mobile number, then the others in the book's order.
        QVERIFY(write(toolPath(u"khard.conf"_qs),
                      u"[addressbooks]\n[[book]]\npath = %1/\n\n"
                      "[general]\ndebug = no\ndefault_action = list\neditor = /bin/false\n"
                      "merge_editor = /bin/false\n\n"
                      "[contact table]\ndisplay = formatted_name\ngroup_by_addressbook = no\n"
                      "reverse = no\nshow_nicknames = no\nshow_uids = yes\nshow_kinds = no\n"
                      "sort = formatted_name\nlocalize_dates = no\n"
                      "preferred_phone_number_type = cell, voice, phs, pager\n"
                      "preferred_email_address_type = internet,\n\n"
                      "[vcard]\nprivate_objects = PHONETIC-LAST-NAME, PHONETIC-FIRST-NAME\n"
                      "preferred_version = 3.0\nsearch_in_source_files = no\n"
                      "skip_unparsable = no\n"_qs.arg(contacts())));

        const Ran discover = vdirsyncer({u"discover"_qs, u"book"_qs});
        QVERIFY2(discover.code == 0, qPrintable(discover.out + discover.err));
        const Ran sync = vdirsyncer({u"sync"_qs});
        QVERIFY2(sync.code == 0, qPrintable(sync.out + sync.err));
    }

    // One file per person, each with its person's UID, holding what the server holds.
    void oneFilePerPerson()
    {
        const QMap<int, Stored> book = stored();
        QCOMPARE(book.size(), people().size());
        const QMap<QString, QByteArray> files = cardFiles(contacts());
        QCOMPARE(files.size(), people().size());
        QStringList uids;
        for (const Stored& s : book) {
            QVERIFY2(!s.uid.isEmpty(), qPrintable(s.person.text(Field::NickName)));
            uids << s.uid;
        }
        uids.sort();
        QMap<QString, QByteArray> byUid;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const VCard::ReadResult read = VCard::read(it.value());
            QCOMPARE(read.cards.size(), 1);
            const auto uid = read.cards[0].first(u"UID"_qs);
            QVERIFY2(uid, qPrintable(it.key()));
            byUid.insert(uid->value, it.value());
        }
        QCOMPARE(byUid.keys(), uids);

        // Each file holds the card as the server keeps it, line for line.
        for (const Stored& s : book) {
            const QByteArray onServer = server->storedCard(u"book"_qs, s.href.section(u'/', -1));
            QVERIFY2(!onServer.isEmpty(), qPrintable(s.href));
            // vdirsyncer writes plain line feeds where the server keeps CR LF.
            QCOMPARE(byUid[s.uid], QByteArray(onServer).replace("\r\n", "\n"));
        }
    }

    // `khard list`: everybody by name, with the preferred phone and a mail address.
    void khardListsEverybody()
    {
        const Ran listed = khard({u"list"_qs});
        QVERIFY2(listed.code == 0, qPrintable(listed.out + listed.err));
        const QList<QStringList> table =
            khardTable(listed.out, {u"Name"_qs, u"Phone"_qs, u"Email"_qs, u"Uid"_qs});
        QStringList seen;
        for (const QStringList& row : table)
            seen << row.mid(0, 3).join(u" | "_qs);
        seen.sort();

        QStringList expected;
        for (const Stored& s : stored()) {
            const Person& p = s.person;
            const QString name =
                p.text(Field::Name).isEmpty() ? p.text(Field::NickName) : p.text(Field::Name);
            QString phone;
            for (const PhoneKind& k : phoneKinds()) {
                if (!p.text(k.field).isEmpty()) {
                    phone = k.kind + u": "_qs + p.text(k.field);
                    break;
                }
            }
            QStringList mails{p.text(Field::MailAddress), p.text(Field::MailAddress2)};
            mails.removeAll(QString());
            mails.sort();
            const QString mail = mails.isEmpty() ? QString() : u"internet: "_qs + mails.first();
            expected << QStringList{name, phone, mail}.join(u" | "_qs);
        }
        expected.sort();
        QCOMPARE(seen, expected);
    }

    void khardShowsThePerson_data()
    {
        QTest::addColumn<int>("id");
        for (const Someone& s : people())
            QTest::newRow(qPrintable(s.nickName)) << s.id;
    }

    // `khard show` of one person: what it shows of the card against what the book stores.
    void khardShowsThePerson()
    {
        QFETCH(int, id);
        const Someone& typed = *std::find_if(people().cbegin(), people().cend(),
                                             [id](const Someone& s) { return s.id == id; });
        const QMap<int, Stored> book = stored();
        QVERIFY(book.contains(id));
        const Person& p = book[id].person;
        // The book holds what was typed: the expectations below are not empty by mistake.
        QCOMPARE(p.text(Field::Name), typed.name());
        QCOMPARE(p.text(Field::Furigana), typed.reading);
        QCOMPARE((QStringList{p.text(Field::Tel), p.text(Field::Handy), p.text(Field::PHS),
                              p.text(Field::PB)}),
                 (QStringList{typed.tel, typed.handy, typed.phs, typed.pb}));

        const QString name =
            p.text(Field::Name).isEmpty() ? p.text(Field::NickName) : p.text(Field::Name);
        const Ran shown = khard({u"show"_qs, u"name:"_qs + name});
        QVERIFY2(shown.code == 0, qPrintable(shown.out + shown.err));
        QStringList seen = khardEntries(shown.out);
        // khard's own lines, and the reading, looked at below.
        QStringList phonetic;
        for (qsizetype i = seen.size() - 1; i >= 0; --i) {
            if (seen[i].startsWith(u"/Address book: "_qs) || seen[i].startsWith(u"/Kind: "_qs))
                seen.removeAt(i);
            else if (seen[i].startsWith(u"Private/"_qs))
                phonetic.prepend(seen.takeAt(i));
        }
        seen.sort();

        QStringList expected{u"/Name: "_qs + name};
        // khard puts the given name first.
        if (!typed.family.isEmpty())
            expected << u"/Full name: "_qs + typed.given + u' ' + typed.family;
        if (const auto date = DateText::parse(p.text(Field::Birthday)))
            expected << u"General/Birthday: "_qs + date->toString(u"yyyy-MM-dd"_qs);
        expected << u"General/Nickname: "_qs + p.text(Field::NickName);
        for (const PhoneKind& k : phoneKinds()) {
            if (!p.text(k.field).isEmpty())
                expected << u"Phone/"_qs + k.kind + u": "_qs + p.text(k.field);
        }
        for (const Field f : {Field::MailAddress, Field::MailAddress2}) {
            if (!p.text(f).isEmpty())
                expected << u"E-Mail/internet: "_qs + p.text(f);
        }
        if (!p.text(Field::Address).isEmpty() || !p.text(Field::Yubin).isEmpty()) {
            QStringList lines{linesForTheBox(p.text(Field::Address)), p.text(Field::Yubin)};
            lines.removeAll(QString());
            expected << u"Address/home: "_qs + lines.join(u'\n');
        }
        expected << u"Miscellaneous/UID: "_qs + book[id].uid;
        if (!p.placeName.isEmpty())
            expected << u"Miscellaneous/Categories: "_qs + p.placeName;
        if (!p.text(Field::Bikou).isEmpty())
            expected << u"Miscellaneous/Note: "_qs + linesForTheBox(p.text(Field::Bikou));
        expected.sort();
        QCOMPARE(seen, expected);

        // The reading: the family name's and the given name's, as khard shows them.
        QString last;
        QString first;
        for (const QString& entry : std::as_const(phonetic)) {
            if (entry.startsWith(u"Private/PHONETIC-LAST-NAME: "_qs))
                last = entry.section(u": "_qs, 1);
            else if (entry.startsWith(u"Private/PHONETIC-FIRST-NAME: "_qs))
                first = entry.section(u": "_qs, 1);
        }
        const QString reading = QStringList{last, first}.join(u' ').trimmed();
        QCOMPARE(reading, p.text(Field::Furigana));
    }

    // A second sync on each side: nothing travels, nothing changes.
    void secondSyncsChangeNothing()
    {
        const QMap<QString, QByteArray> files = cardFiles(contacts());
        const QMap<int, Stored> before = stored();
        const QMap<QString, QByteArray> onServer = serverCards();
        QCOMPARE(files.size(), people().size());

        const Ran again = pipora();
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QCOMPARE(counts(again), (QStringList{u"受信: 追加 0、変更 0、削除 0"_qs,
                                             u"送信: 追加 0、変更 0、削除 0"_qs}));
        const QMap<int, Stored> after = stored();
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const Stored& then = it.value();
            const Stored& now = after[it.key()];
            QCOMPARE(now.uid, then.uid);
            QCOMPARE(now.href, then.href);
            QCOMPARE(now.etag, then.etag);
        }

        const Ran sync = vdirsyncer({u"sync"_qs});
        QVERIFY2(sync.code == 0, qPrintable(sync.out + sync.err));
        // It reports only that it looked at the pair: nothing copied, updated or deleted.
        const QStringList said = QString(sync.out + sync.err).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(said, QStringList{u"Syncing book"_qs});
        QCOMPARE(cardFiles(contacts()), files);
        QCOMPARE(serverCards(), onServer);
    }
};

QTEST_MAIN(TstSyncReader)
#include "tst_syncreader.moc"
