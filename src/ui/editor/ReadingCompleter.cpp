/*
 * Watches input-method events on the name field to pair each committed piece of text with the kana
 * typed before it was converted. When the reading field gets the focus, it opens a QCompleter list
 * of suggested readings. eventFilter records the segments. typedReading matches them against the
 * name's current text. offer passes the name and that reading to the suggest callback and shows
 * what comes back. A highlighted or activated candidate is written into the reading field, and
 * readingChosen is emitted.
 */
#include "ui/editor/ReadingCompleter.h"

#include "core/NameReadings.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QStringListModel>

namespace
{

// True only for non-empty text whose every UTF-16 unit is a hiragana letter, a katakana letter or
// the prolonged sound mark ー. Because empty text is not kana, an empty preedit never overwrites
// m_kana.
bool isKana(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= 0x3041 && u <= 0x3096) || (u >= 0x30A1 && u <= 0x30FA) || u == u'ー'))
            return false;
    }
    return true;
}

// Both the ASCII space and the ideographic space U+3000 count as blanks between segments.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\u3000';
}

} // namespace

ReadingCompleter::ReadingCompleter(QLineEdit* name, QLineEdit* reading, Suggest suggest,
                                   QObject* parent)
    : QObject(parent), m_name(name), m_reading(reading), m_suggest(std::move(suggest)),
      m_completer(new QCompleter(this)), m_model(new QStringListModel(this))
{
    m_completer->setModel(m_model);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(m_reading);
    m_completer->popup()->setObjectName(QStringLiteral("Lst_ReadingCandidates"));
    m_completer->popup()->setAccessibleName(QStringLiteral("ふりがなの候補"));
    // Moving to a candidate or clicking it takes it into the field.
    auto take = [this](const QString& text) {
        // An empty or unchanged text is skipped. Otherwise readingChosen would fire twice when
        // highlighted and activated report the same candidate.
        if (text.isEmpty() || text == m_reading->text())
            return;
        m_reading->setText(text);
        emit readingChosen();
    };
    connect(m_completer, qOverload<const QString&>(&QCompleter::highlighted), this, take);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this, take);
    // Typing goes on as if the list were not there.
    connect(m_reading, &QLineEdit::textEdited, this, [this] { m_completer->popup()->hide(); });
    m_name->installEventFilter(this);
    m_reading->installEventFilter(this);
}

bool ReadingCompleter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_name && event->type() == QEvent::InputMethod) {
        const auto* im = static_cast<QInputMethodEvent*>(event);
        // A kana preedit is kept, in hiragana, as the latest composition. Once the input method
        // converts it, the preedit is no longer kana, so m_kana keeps the kana from before the
        // conversion.
        if (isKana(im->preeditString()))
            m_kana = NameReadings::toHiragana(im->preeditString());
        else if (im->preeditString().isEmpty() && im->commitString().isEmpty())
            m_kana.clear(); // the composition was given up
        // A commit closes a segment. Kana committed as it is becomes its own reading; otherwise
        // the remembered kana is taken and m_kana is emptied. For example, typing やまだ and
        // converting it commits 山田 with the reading やまだ.
        if (!im->commitString().isEmpty()) {
            const QString text = im->commitString();
            m_segments.append(
                {text, isKana(text) ? NameReadings::toHiragana(text) : std::exchange(m_kana, {})});
            m_kana.clear();
        }
    }
    // Offered when the field gets the focus, not when it gets it back from the list itself.
    if (watched == m_reading && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        offer();
    return QObject::eventFilter(watched, event);
}

QString ReadingCompleter::typedReading() const
{
    // The name, walked segment by segment: blanks between them are the user's own.
    const QString name = m_name->text();
    qsizetype at = 0;
    QStringList readings;
    // The newest segments that spell the whole name: earlier ones may have been deleted.
    for (qsizetype first = 0; first < m_segments.size(); ++first) {
        at = 0;
        readings.clear();
        bool whole = true;
        for (qsizetype i = first; i < m_segments.size() && whole; ++i) {
            while (at < name.size() && isBlank(name[at]))
                ++at;
            const Segment& s = m_segments[i];
            // A segment without a reading (a commit with no remembered kana) fails every start
            // that includes it.
            if (s.reading.isEmpty() || !QStringView(name).sliced(at).startsWith(s.text))
                whole = false;
            at += s.text.size();
            readings << s.reading;
        }
        while (at < name.size() && isBlank(name[at]))
            ++at;
        if (whole && at == name.size() && !readings.isEmpty())
            return readings.join(u' ');
    }
    return {};
}

void ReadingCompleter::offer()
{
    // Only an empty, enabled reading field gets suggestions, so nothing is offered over a reading
    // the user already has.
    if (!m_reading->text().isEmpty() || !m_reading->isEnabled())
        return;
    const QStringList candidates = m_suggest(m_name->text(), typedReading());
    m_model->setStringList(candidates);
    if (candidates.isEmpty())
        return;
    // An empty prefix with unfiltered completion shows every candidate, whatever the field holds.
    m_completer->setCompletionPrefix(QString());
    m_completer->complete();
}
