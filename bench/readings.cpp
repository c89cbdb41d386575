// How well and how fast the suggested readings of names read full names, beside MeCab alone
// (naist-jdic) and kakasi, on the same names in the same run.
//   readings [--passes N] [--list] [SAMPLE]
// SAMPLE is a file of "name TAB reading" lines (UTF-8); without it, 1,000 names are drawn the
// same way every run from ENAMDICT's entries for particular persons (h): people born in 1900
// or later whose name is 3 to 5 kanji. The suggestions never use those entries.
// Prints, one figure a line:
//   names N, load_ms, enamdict_mib, rss_load_mib (resident memory the load added),
//   first_ours, five_ours, first_mecab, first_kakasi (shares in %; "first_kakasi n/a REASON"
//   when kakasi could not run), then for each of N timed passes over the names, one after the
//   other, "ours_us" and "mecab_us": microseconds a name.
// --list prints instead every name with its reading, MeCab's, and our first five.
#include "core/NameReadings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextStream>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace
{

struct Sample {
    QString name;
    QString reading;
};

bool isKanji(QChar c)
{
    return c.script() == QChar::Script_Han || c == u'々';
}

// What two readings are compared as: hiragana, without blanks.
QString plain(const QString& reading)
{
    QString out = NameReadings::toHiragana(reading);
    out.remove(u' ');
    out.remove(u'\u3000');
    return out;
}

std::vector<Sample> drawFromEnamdict(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QStringDecoder("EUC-JP").decode(file.readAll());
    static const QRegularExpression entry(
        QStringLiteral(R"(^(\S+) \[([^\]]+)\] /\(([a-z,]+)\)[^/]*?\((\d{4}))"));
    std::vector<Sample> all;
    for (QStringView line : QStringView(text).split(u'\n')) {
        const auto m = entry.match(line);
        if (!m.hasMatch() || !m.capturedView(3).split(u',').contains(u"h"))
            continue;
        const QStringView name = m.capturedView(1);
        if (name.size() < 3 || name.size() > 5 || !std::all_of(name.begin(), name.end(), isKanji))
            continue;
        if (m.capturedView(4).toInt() < 1900)
            continue;
        all.push_back({name.toString(), m.captured(2)});
    }
    // Fisher-Yates over mt19937, whose output the standard fixes: the same names everywhere.
    std::mt19937 random(20240611);
    const std::size_t wanted = std::min<std::size_t>(1000, all.size());
    for (std::size_t i = 0; i < wanted; ++i)
        std::swap(all[i], all[i + random() % (all.size() - i)]);
    all.resize(wanted);
    return all;
}

std::vector<Sample> readFile(const QString& path)
{
    QFile file(path);
    std::vector<Sample> samples;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return samples;
    while (!file.atEnd()) {
        const QStringList parts = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
        if (parts.size() >= 2 && !parts[0].isEmpty())
            samples.push_back({parts[0], parts[1]});
    }
    return samples;
}

double residentMib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

QString percent(int right, std::size_t of)
{
    return QString::number(100.0 * right / double(of), 'f', 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList args = app.arguments().mid(1);
    int passes = 5;
    bool list = false;
    if (args.value(0) == u"--passes") {
        passes = std::max(1, args.value(1).toInt());
        args = args.mid(2);
    }
    if (args.value(0) == u"--list") {
        list = true;
        args = args.mid(1);
    }

    NameReadings::Paths paths;
    const std::vector<Sample> samples =
        args.isEmpty() ? drawFromEnamdict(paths.enamdict) : readFile(args.value(0));
    if (samples.empty()) {
        QTextStream(stderr) << "no names to read\n";
        return 1;
    }

    const double before = residentMib();
    QElapsedTimer clock;
    clock.start();
    NameReadings::Dictionaries dictionaries(paths);
    dictionaries.startLoading();
    while (!dictionaries.waitUntilLoaded(1000)) {
    }
    const double loadMs = double(clock.nsecsElapsed()) / 1e6;
    const double after = residentMib();
    if (!dictionaries.hasMecab() || !dictionaries.hasEnamdict()) {
        QTextStream(stderr) << "the dictionaries are not installed: apt-get install "
                               "mecab-naist-jdic enamdict\n";
        return 1;
    }

    if (list) {
        for (const Sample& s : samples)
            out << s.name << '\t' << s.reading << '\t' << dictionaries.mecabReading(s.name) << '\t'
                << dictionaries.candidates(s.name, 5).join(u'|') << '\n';
        return 0;
    }

    int first = 0, five = 0, mecab = 0;
    for (const Sample& s : samples) {
        const QString want = plain(s.reading);
        const QStringList ours = dictionaries.candidates(s.name, 5);
        for (qsizetype i = 0; i < ours.size(); ++i) {
            if (plain(ours[i]) == want) {
                first += i == 0;
                ++five;
                break;
            }
        }
        mecab += plain(dictionaries.mecabReading(s.name)) == want;
    }

    // kakasi reads every name in one process, one a line.
    QString kakasi;
    {
        QProcess process;
        process.start(QStringLiteral("kakasi"),
                      {QStringLiteral("-JH"), QStringLiteral("-i"), QStringLiteral("utf8"),
                       QStringLiteral("-o"), QStringLiteral("utf8")});
        if (!process.waitForStarted()) {
            kakasi = QStringLiteral("n/a kakasi is not installed: apt-get install kakasi");
        } else {
            QByteArray input;
            for (const Sample& s : samples)
                input += s.name.toUtf8() + '\n';
            process.write(input);
            process.closeWriteChannel();
            process.waitForFinished(-1);
            const QStringList lines =
                QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
            int right = 0;
            for (std::size_t i = 0; i < samples.size(); ++i)
                right += plain(lines.value(qsizetype(i))) == plain(samples[i].reading);
            kakasi = percent(right, samples.size());
        }
    }

    out << "names " << samples.size() << '\n';
    out << "load_ms " << QString::number(loadMs, 'f', 1) << '\n';
    out << "enamdict_mib "
        << QString::number(double(dictionaries.enamdictBytes()) / 1048576, 'f', 1) << '\n';
    out << "rss_load_mib " << QString::number(after - before, 'f', 1) << '\n';
    out << "first_ours " << percent(first, samples.size()) << '\n';
    out << "five_ours " << percent(five, samples.size()) << '\n';
    out << "first_mecab " << percent(mecab, samples.size()) << '\n';
    out << "first_kakasi " << kakasi << '\n';

    // The timed passes: every name once through ours (five suggestions, as the editor asks for),
    // then every name through MeCab alone, in turn. One untimed pass of each comes first.
    qsizetype sink = 0;
    for (int pass = 0; pass <= passes; ++pass) {
        clock.restart();
        for (const Sample& s : samples)
            sink += dictionaries.candidates(s.name, 5).size();
        const double ours = double(clock.nsecsElapsed()) / 1e3 / double(samples.size());
        clock.restart();
        for (const Sample& s : samples)
            sink += dictionaries.mecabReading(s.name).size();
        const double alone = double(clock.nsecsElapsed()) / 1e3 / double(samples.size());
        if (pass > 0) {
            out << "ours_us " << QString::number(ours, 'f', 3) << '\n';
            out << "mecab_us " << QString::number(alone, 'f', 3) << '\n';
        }
    }
    return sink < 0;
}
