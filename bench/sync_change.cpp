// Changes one person of a book the way the editor stores a change: through ContactStore::update,
// which marks the person for the next sync in the same transaction. The remarks get one more
// line, so that every call is a change the server has not seen yet.
//   sync_change DATABASE ID TEXT
// Prints the person's nickname.
#include "core/Clock.h"
#include "core/PersonFields.h"
#include "db/ContactDb.h"
#include "db/ContactStore.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    bool isNumber = false;
    const int id = args.value(2).toInt(&isNumber);
    if (args.size() != 4 || !isNumber) {
        err << "usage: sync_change DATABASE ID TEXT\n";
        return 2;
    }
    ContactDb db;
    if (db.open(args[1]) != ContactDb::OpenStatus::Ok) {
        err << "cannot open " << args[1] << ": " << db.lastError() << '\n';
        return 1;
    }
    ContactStore people(db);
    const auto found = people.person(ContactId(id));
    if (!found || !*found) {
        err << "nobody has the ID " << id << (found ? QString() : u": "_qs + found.error()) << '\n';
        return 1;
    }
    Person person = **found;
    const QString remarks = person.text(Field::Bikou);
    person.set(Field::Bikou, remarks.isEmpty() ? args[3] : remarks + u"\r\n"_qs + args[3]);
    if (const DbStatus stored = people.update(ContactId(id), person, false, Clock::todayText());
        !stored) {
        err << "cannot store the change: " << stored.error() << '\n';
        return 1;
    }
    QTextStream(stdout) << person.text(Field::NickName) << '\n';
    return 0;
}
