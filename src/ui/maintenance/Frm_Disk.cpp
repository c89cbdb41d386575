#include "ui/maintenance/Frm_Disk.h"
#include "ui/Named.h"

#include "platform/Dialogs.h"
#include "platform/Twips.h"
#include "ui/AppState.h"
#include "ui/Artwork.h"
#include "ui/CentreOverMain.h"
#include "ui/main/DatabaseSession.h"
#include "ui/maintenance/Maintenance.h"

#include <QDir>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QtMath>

namespace
{

QFont cautionFont(const QFont& base, double points)
{
    QFont font = base;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("Noto Sans CJK JP")});
    font.setPointSizeF(points);
    return font;
}

// Our Japanese fonts run wider than the ones the layout was drawn for: a text that would not
// fit its box is set smaller rather than cut off.
void shrinkToFit(QLabel* label)
{
    QFont font = label->font();
    const QStringList lines = label->text().split(u'\n');
    auto fits = [&] {
        const QFontMetricsF metrics(font);
        for (const QString& line : lines) {
            if (metrics.horizontalAdvance(line) > label->width())
                return false;
        }
        return metrics.lineSpacing() * lines.size() <= label->height() + 1;
    };
    // The application font may be sized in pixels or in points.
    if (font.pixelSize() > 0) {
        while (!fits() && font.pixelSize() > 7)
            font.setPixelSize(font.pixelSize() - 1);
    } else {
        while (!fits() && font.pointSizeF() > 6)
            font.setPointSizeF(font.pointSizeF() - 0.25);
    }
    label->setFont(font);
}

void paintRed(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    widget->setPalette(palette);
}

} // namespace

// The label that names the CSV file: a first line, then the file's path between brackets on
// a line of its own. A path too long for the label's width loses its middle (both ends say
// the most: the drive or home folder, and the file's name); the tool tip holds it whole.
class CsvPathLabel : public QLabel
{
public:
    using QLabel::QLabel;

    void setPath(const QString& firstLine, const QString& path)
    {
        m_firstLine = firstLine;
        m_path = path;
        setToolTip(path);
        // A screen reader reads the whole text, not the shortened one.
        setAccessibleName(firstLine + QStringLiteral("\n（ ") + path + QStringLiteral(" ）"));
        refit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        refit();
    }
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            refit();
    }

private:
    void refit()
    {
        if (m_path.isNull())
            return;
        const QString open = QStringLiteral("（ ");
        const QString close = QStringLiteral(" ）");
        const QFontMetricsF metrics(font());
        // One pixel to spare: the advance of a whole line can round above its parts' sum.
        const qreal room = contentsRect().width() - metrics.horizontalAdvance(open + close) - 1;
        setText(m_firstLine + u'\n' + open +
                metrics.elidedText(m_path, Qt::ElideMiddle, qMax<qreal>(room, 0)) + close);
    }

    QString m_firstLine;
    QString m_path;
};

Frm_Disk::Frm_Disk(AppState& state, QWidget& main, QWidget* parent)
    : QDialog(parent), m_state(state), m_main(main)
{
    setObjectName(QStringLiteral("Frm_Disk"));
    // A fixed dialog frame: no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    buildWindow();
    setFixedSize(Twips::size(7545, 3855));
    Form_Load();
}

Frm_Disk::~Frm_Disk() = default;

void Frm_Disk::buildWindow()
{
    auto place = [this](QWidget* w, int left, int top, int width, int height) {
        w->setParent(this);
        w->setGeometry(Twips::rect(left, top, width, height));
    };

    Fra_Caution = named(new QGroupBox(QStringLiteral("注　意　！")), "Fra_Caution");
    Fra_Caution->setFont(cautionFont(font(), 18));
    paintRed(Fra_Caution);
    place(Fra_Caution, 180, 135, 7080, 915);
    Lab_Caution =
        named(new QLabel(QStringLiteral("以下の操作は大変危険ですので慎重に行ってください。"),
                         Fra_Caution),
              "Lab_Caution");
    Lab_Caution->setFont(cautionFont(font(), 14.25));
    paintRed(Lab_Caution);
    Lab_Caution->setGeometry(Twips::rect(315, 495, 6720, 330));
    shrinkToFit(Lab_Caution);

    // One row per operation: what it is for, its picture and its button.
    struct Row {
        const char* text;
        int labelTop, labelHeight;
        QLabel** picture;
        const char* pictureName;
        Artwork::Picture art;
        int pictureTop;
        QPushButton** button;
        const char* buttonName;
        const char* caption;
        int buttonTop;
    };
    const Row rows[] = {
        {"最近動きがおそいなぁ・・・という方には", 1215, 240, &Ima_Compact, "Ima_Compact",
         Artwork::Picture::Compact, 1080, &Cmb_Compact, "Cmb_Compact",
         "データベースの最適化を行います", 1125},
        {"バックアップがとりたい！という方には", 1710, 240, &Ima_BackUp, "Ima_BackUp",
         Artwork::Picture::Backup, 1575, &Cmd_BackUp, "Cmd_BackUp", "バックアップを行います", 1620},
        {"バックアップしたものに戻したい！という方には", 2205, 240, &Ima_Repair, "Ima_Repair",
         Artwork::Picture::Restore, 2070, &Cmd_Repair, "Cmd_Repair", "データベースの復元を行います",
         2115},
        {"CSVファイルに出力します。", 2655, 330, &Ima_CSV, "Ima_CSV", Artwork::Picture::Csv, 2565,
         &Cmd_CSV, "Cmd_CSV", "CSVファイルに出力します", 2610},
    };
    for (const Row& r : rows) {
        const bool csv = r.button == &Cmd_CSV;
        QLabel* label = csv ? (m_csvPath = new CsvPathLabel(QString::fromUtf8(r.text)))
                            : new QLabel(QString::fromUtf8(r.text));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
        place(label, 90, r.labelTop, 3660, r.labelHeight);
        // The CSV label keeps the window's font: its path is shortened instead (Form_Load).
        if (!csv)
            shrinkToFit(label);

        auto* picture = named(new QLabel, r.pictureName);
        picture->setPixmap(QPixmap::fromImage(Artwork::paint(r.art, Twips::toPx(480))));
        place(picture, 3825, r.pictureTop, 480, 480);
        *r.picture = picture;

        auto* button = named(new QPushButton(QString::fromUtf8(r.caption)), r.buttonName);
        // Enter belongs to the close button, whichever button has the focus.
        button->setAutoDefault(false);
        place(button, 4410, r.buttonTop, 3075, 420);
        *r.button = button;
    }
    lblCSV = named(m_csvPath, "lblCSV");

    Cmd_OK = named(new QToolButton, "Cmd_OK");
    Cmd_OK->setText(QStringLiteral("終　了"));
    Cmd_OK->setIcon(Artwork::icon(Artwork::Picture::Close));
    Cmd_OK->setIconSize(QSize(28, 28));
    Cmd_OK->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    place(Cmd_OK, 6615, 3060, 825, 780);

    connect(Cmb_Compact, &QPushButton::clicked, this, &Frm_Disk::Cmb_Compact_Click);
    connect(Cmd_BackUp, &QPushButton::clicked, this, &Frm_Disk::Cmd_BackUp_Click);
    connect(Cmd_Repair, &QPushButton::clicked, this, &Frm_Disk::Cmd_Repair_Click);
    connect(Cmd_CSV, &QPushButton::clicked, this, &Frm_Disk::Cmd_CSV_Click);
    connect(Cmd_OK, &QToolButton::clicked, this, &Frm_Disk::Cmd_OK_Click);
}

void Frm_Disk::Form_Load()
{
    CentreOverMain(this, &m_main);
    // The window's own font, at its size. The box of the layout holds the two lines only in
    // the smaller font the window was drawn for: it grows about its middle, keeping its left
    // edge and width, so that both lines show whole beside the CSV picture and button.
    const QRect box = Twips::rect(90, 2655, 3660, 330);
    const int height = qMax(box.height(), qCeil(QFontMetricsF(font()).lineSpacing() * 2) + 1);
    lblCSV->setGeometry(box.left(), box.top() + (box.height() - height) / 2, box.width(), height);
    m_csvPath->setPath(QStringLiteral("ＣＳＶファイルを作成する"),
                       QDir::toNativeSeparators(m_state.csvPath()));
    setWindowTitle(m_state.AppTitle + QStringLiteral("　～　ディスクメンテナンス　～"));
}

void Frm_Disk::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Cmd_OK->click();
        event->accept();
        return;
    case Qt::Key_Escape:
        // The window has no cancel button: it closes by its close button or its close box.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void Frm_Disk::Cmb_Compact_Click()
{
    if (!Dialogs::askYesNo(this,
                           QStringLiteral("ディスクの最適化を行います。必ずバックアップをとってから"
                                          "実行して下さい。よろしいですか？"),
                           Dialogs::Icon::Warning, Dialogs::Answer::No))
        return;
    Maintenance::CompactDb(m_state, this);
}

void Frm_Disk::Cmd_BackUp_Click()
{
    if (!Dialogs::askYesNo(this,
                           QStringLiteral("バックアップを行います。よろしいですか？"
                                          "バックアップファイルは「") +
                               QDir::toNativeSeparators(m_state.backupPath()) +
                               QStringLiteral("」になります。"),
                           Dialogs::Icon::Warning, Dialogs::Answer::No))
        return;
    Maintenance::BackUpDb(m_state, this);
}

void Frm_Disk::Cmd_Repair_Click()
{
    // The question names the folder whether or not a backup is there.
    if (!Dialogs::askYesNo(
            this,
            QStringLiteral("データベースの復元を行います。よろしいですか？「") +
                QDir::toNativeSeparators(m_state.dataDir()) +
                QStringLiteral("」に「Memora.bak」が存在しない場合は復元できません。"),
            Dialogs::Icon::Warning, Dialogs::Answer::No))
        return;
    if (Maintenance::RestoreFromBackup(m_state, this) != DatabaseSession::RestoreDone)
        return; // nothing changed: the main window stays as it was
    emit databaseReplaced();
}

void Frm_Disk::Cmd_CSV_Click()
{
    Maintenance::ExportCsv(m_state, this);
}

void Frm_Disk::Cmd_OK_Click()
{
    // Nothing in the main window needs refreshing on the way out.
    accept();
}
