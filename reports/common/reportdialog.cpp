/*
 * Gives report dialogs their shared font, background and widgets. ReportDialog stacks a grid of
 * captioned rows, then wide rows, then the button line that finishLayout adds. The constructor
 * puts the optional as-of, year and budget-type rows first, in that order. A subclass then adds
 * its own rows and calls finishLayout last, so the buttons end up at the bottom. Combo values are
 * read and chosen through item data, with the item text as fallback, and printing goes through
 * runReport.
 */
#include "reports/common/reportdialog.h"

#include "controls/designlayout.h"
#include "reports/common/asofdate.h"
#include "shell/formstyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace reportform {

namespace {
const QColor kCyan(128, 255, 255);
}

DialogUnits setUp(QDialog *dialog)
{
    const QFont font = thaiFormFont(16);
    dialog->setFont(font);
    shell::setBackground(dialog, kCyan);
    // The units are built from the same font the dialog was given, so conversions match what it
    // draws.
    return DialogUnits(font);
}

QFont angsanaFont()
{
    QFont f(QStringLiteral("AngsanaUPC"), 16);
    // The style hint gives Qt a fallback family when AngsanaUPC is not installed.
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(angsanaFont());
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shell::setBackground(l, kCyan);
    return l;
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    // This overload is for absolutely placed forms; the geometry is set after the shared styling.
    QLabel *l = label(parent, name, text);
    l->setGeometry(geometry);
    return l;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    // The form's background shows through (a filled check box paints the
    // style's button colour over it).
    c->setAutoFillBackground(false);
    return c;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    QCheckBox *c = checkBox(parent, name, text);
    c->setGeometry(geometry);
    return c;
}

} // namespace reportform

namespace {

QComboBox *combo(QWidget *parent, const QString &name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    // Editable with NoInsert, so typed text never becomes a new item; AdjustToContents widens the
    // box to its longest item.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    c->setFont(reportform::angsanaFont());
    return c;
}

} // namespace

ReportDialog::ReportDialog(QWidget *owner, const QString &objectName, const QString &caption, Rows rows)
    : QDialog(owner)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    reportform::setUp(this);

    m_main = new QVBoxLayout(this);
    // The dialog takes the size hint of its layout and cannot be resized by the user.
    m_main->setSizeConstraint(QLayout::SetFixedSize);
    keepTitleWhole(this);
    m_rows = new QGridLayout;
    // Column 1 takes the spare width, so the caption column keeps its own width.
    m_rows->setColumnStretch(1, 1);
    m_main->addLayout(m_rows);

    m_print = new QPushButton(QStringLiteral("แสดง/พิมพ์ รายงาน"), this);
    m_print->setObjectName(QStringLiteral("CMB_PRINT"));
    m_print->setFont(reportform::angsanaFont());
    // Keeps the button from becoming the dialog's default, so Enter in a field does not start a
    // print.
    m_print->setAutoDefault(false);
    // Calls the virtual slot at click time, so the subclass's CMB_PRINT runs.
    connect(m_print, &QPushButton::clicked, this, [this] { CMB_PRINT(); });

    if (rows.asOfDate) {
        m_asOf = asof::createEdit(this, QStringLiteral("TXT_START_DATE"));
        m_asOf->setFont(reportform::angsanaFont());
        asof::fitDate(m_asOf);
        auto *find = new QPushButton(QStringLiteral("?"), this);
        find->setObjectName(QStringLiteral("CMB_FIND_START_DATE"));
        find->setAutoDefault(false);
        connect(find, &QPushButton::clicked, this, &ReportDialog::CMB_FIND_START_DATE);
        addRow(QStringLiteral("FIXEDTEXT9"), QStringLiteral("รายงานยอดถึง ณ วันที่"), m_asOf, {find});
        m_asOf->setText(asof::todayText());
    }
    if (rows.year) {
        m_year = combo(this, QStringLiteral("CBB_BGYEAR"));
        addRow(QStringLiteral("FIXEDTEXT10"), QStringLiteral("ปีงบประมาณ"), m_year);
    }
    if (rows.budgetType) {
        m_budgetType = combo(this, QStringLiteral("CBB_BGTYPE"));
        addRow(QStringLiteral("FIXEDTEXT11"), QStringLiteral("ประเภทงบ"), m_budgetType);
    }
}

QLabel *ReportDialog::addRow(const QString &labelName, const QString &caption, QWidget *field,
                             const QList<QWidget *> &beside)
{
    // Each row goes below the rows added so far, so rows appear in call order, with the
    // constructor's standard rows first.
    const int row = m_rows->rowCount();
    QLabel *l = reportform::label(this, labelName, caption);
    l->setBuddy(field);
    m_rows->addWidget(l, row, 0);
    auto *line = new QHBoxLayout;
    line->addWidget(field);
    for (QWidget *w : beside)
        line->addWidget(w);
    // The stretch keeps the field and its side widgets at their own width, flush left.
    line->addStretch(1);
    m_rows->addLayout(line, row, 1);
    return l;
}

void ReportDialog::addWide(QWidget *widget, int stretch)
{
    m_main->addWidget(widget, stretch);
}

QCheckBox *ReportDialog::addCheckBox(const QString &name, const QString &caption)
{
    QCheckBox *c = reportform::checkBox(this, name, caption);
    addWide(c);
    return c;
}

void ReportDialog::finishLayout(const QList<QWidget *> &buttonsBefore)
{
    auto *buttons = new QHBoxLayout;
    // The leading stretch pushes every button to the right edge.
    buttons->addStretch(1);
    for (QWidget *w : buttonsBefore)
        buttons->addWidget(w);
    buttons->addWidget(m_print);
    m_main->addLayout(buttons);
}

QString ReportDialog::TXT_START_DATE() const
{
    return m_asOf ? m_asOf->text() : QString();
}

void ReportDialog::setTXT_START_DATE(const QString &text)
{
    if (m_asOf)
        m_asOf->setText(text);
}

bool ReportDialog::asOfSqlDate(QString *sqlDate)
{
    // Without an as-of row, this answers false without showing any box.
    if (!m_asOf)
        return false;
    return asof::sqlDate(this, m_asOf, sqlDate);
}

void ReportDialog::CMB_FIND_START_DATE()
{
    if (m_asOf)
        asof::pick(this, m_asOf);
}

QString ReportDialog::comboValue(const QComboBox *combo)
{
    if (!combo || combo->currentIndex() < 0)
        return QString();
    const QVariant value = combo->currentData();
    // Items added without a value hold an invalid QVariant, so their text is answered instead.
    return value.isValid() ? value.toString() : combo->currentText();
}

bool ReportDialog::setComboValue(QComboBox *combo, const QString &value)
{
    // The lookup matches item data only, so an item added without a value is never found by its
    // text.
    const int at = combo ? combo->findData(value) : -1;
    if (at < 0)
        return false;
    combo->setCurrentIndex(at);
    return true;
}

void ReportDialog::runReport(const std::function<void(ReportRun &)> &body)
{
    // ReportRun disables this button while the body runs and enables it again when the run ends.
    ReportRun::execute(this, m_print, body);
}
