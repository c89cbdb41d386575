#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QCompleter;
class QLineEdit;
class QStringListModel;

// Offers readings for the name under the reading field: when the reading field takes the focus
// empty while the name holds kanji, a list of candidates opens under it; Down or a click takes
// one, typing goes on as if it were not there. Nothing is ever written into the field without
// the user's choice. It also keeps what the user typed through the input method for the name:
// the kana of each composition before it was converted is that segment's reading.
class ReadingCompleter : public QObject
{
    Q_OBJECT

public:
    // `suggest` gives the candidates for a name and the reading typed for it.
    using Suggest = std::function<QStringList(const QString& name, const QString& typed)>;
    ReadingCompleter(QLineEdit* name, QLineEdit* reading, Suggest suggest, QObject* parent);

    // The reading typed for the name as it stands, segments separated by blanks; empty when
    // the name holds anything that was not typed through the input method (blanks aside).
    QString typedReading() const;
    QCompleter* completer() const { return m_completer; }

signals:
    // The user took a candidate into the reading field.
    void readingChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void offer();

    QLineEdit* m_name;
    QLineEdit* m_reading;
    Suggest m_suggest;
    QCompleter* m_completer;
    QStringListModel* m_model;
    // The latest composition that was all kana, and the segments committed so far.
    QString m_kana;
    struct Segment {
        QString text;
        QString reading;
    };
    QList<Segment> m_segments;
};
