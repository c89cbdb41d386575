/*
 * Builds the About dialog from labels and an OK button in nested rows, taking the title from
 * AppState and the contact texts and terms from AboutInfo. It then fixes its size to the laid-out
 * contents and centres itself over the main window. The mail and homepage labels pass their mouse
 * events through the dialog's event filter, which turns a left press and release on the same label
 * into one launch of the mail program or the browser with that label's text.
 */
#include "ui/about/Frm_About.h"

#include "ui/AppState.h"
#include "ui/Artwork.h"
#include "ui/CentreOverMain.h"
#include "ui/about/AboutInfo.h"
#include "ui/main/Launch.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

Frm_About::Frm_About(AppState& state, QWidget* mainWindow, QWidget* parent)
    : QDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("Frm_About"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    // Plain text keeps any markup in the texts set below from being read as rich text.
    auto named = [](QLabel* l, const char* name) {
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    // The labels start without a parent; the layout installed on the dialog further down makes
    // them its children.
    picIcon = named(new QLabel, "picIcon");
    picIcon->setPixmap(Artwork::icon(Artwork::Picture::AppIcon).pixmap(48, 48));
    picIcon->setFixedSize(48, 48);
    lblC = named(new QLabel, "lblC");
    lblTitle = named(new QLabel, "lblTitle");
    QFont titleFont = font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblMail = named(new QLabel, "lblMail");
    lblHP = named(new QLabel, "lblHP");
    // Both address labels are right-aligned and watched by this dialog's eventFilter, which is
    // what makes them act as links.
    for (QLabel* l : {lblMail, lblHP}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->installEventFilter(this);
    }
    lblMail->setCursor(Artwork::cursor(Artwork::Pointer::MailPen));
    lblHP->setCursor(Artwork::cursor(Artwork::Pointer::Globe));
    Label1 = named(new QLabel(QStringLiteral("警告：")), "Label1");
    Label1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblDisclaimer = named(new QLabel, "lblDisclaimer");
    cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // As the default button it is pressed by Enter anywhere in the dialog.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // An etched separator: a grey line over a white one.
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* top = new QHBoxLayout;
    top->addWidget(picIcon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(lblC);
    texts->addWidget(lblTitle);
    texts->addWidget(lblMail);
    texts->addWidget(lblHP);
    top->addLayout(texts, 1);
    auto* terms = new QHBoxLayout;
    terms->addWidget(Label1, 0, Qt::AlignTop);
    terms->addWidget(lblDisclaimer, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdOK);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(line);
    all->addLayout(terms);
    all->addLayout(bottom);

    setWindowTitle(m_state.AppTitle + QStringLiteral("のバージョン情報"));
    lblTitle->setText(m_state.AppTitle);
    lblC->setText(QStringLiteral("このプログラムのご意見、苦情はEmailにてお願いします。\n"));
    lblMail->setText(AboutInfo::mailAddress());
    lblHP->setText(AboutInfo::homepage());
    lblDisclaimer->setText(AboutInfo::terms().join(u'\n'));
    // Sizing must come after every text is set, because the size hint depends on them; after this
    // the dialog cannot be resized.
    adjustSize();
    setFixedSize(sizeHint());
    // Centred only once its final size is known.
    CentreOverMain(this, mainWindow);
}

bool Frm_About::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != lblMail && watched != lblHP)
        return QDialog::eventFilter(watched, event);
    // A click, as a button takes it: the left button goes down on the label and comes up on
    // the same label. Released elsewhere, nothing starts. A double click starts one program,
    // as the first click of it did: its second press (followed by the double-click event)
    // is no new click.
    auto* label = static_cast<QLabel*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Only the left button arms a click; a press of any other button leaves the armed label
        // unchanged.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_pressedLabel = label;
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // The release position is local to the label, so the test fails when the button comes up
        // outside it, even over the other label.
        const bool click =
            m_pressedLabel == label && label->rect().contains(mouse->position().toPoint());
        // Disarmed before the launch, so one press starts at most one program.
        m_pressedLabel = nullptr;
        if (!click)
            break;
        if (label == lblMail)
            Launch::LaunchMailer(m_state, this, lblMail->text());
        else
            Launch::LaunchBrowser(m_state, this, lblHP->text());
        break;
    }
    // A double click, hiding the dialog or a change to the label's enabled state drops the armed
    // press, so a later release cannot launch anything.
    case QEvent::MouseButtonDblClick:
    case QEvent::Hide:
    case QEvent::EnabledChange:
        if (m_pressedLabel == label)
            m_pressedLabel = nullptr;
        break;
    default:
        break;
    }
    // Every event, whether acted on above or not, is then handed to QDialog's own filter.
    return QDialog::eventFilter(watched, event);
}
