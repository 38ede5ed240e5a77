/*
 * The form 301 dialog gathers the ticked budget types, the all-types box and an optional date
 * range, then prints one of two layouts. CMB_PRINT picks PRINT1 (the quarters of the working
 * budget year) or PRINT2 (the date range, once both dates read and are in order). Each of them
 * builds a form301::Input and hands print a template frame, a reading function and a heading.
 * print connects to the current year's database, reads the rows, sizes the template's prepared
 * rows, lays out the image, fits the wrapped heading and name rows, writes the image and shows it.
 * The "?" buttons fill a date edit from the calendar dialog.
 */
#include "reports/quarterly/formbgreport9.h"

#include "controls/calendardlg.h"
#include "controls/dialogunits.h"
#include "controls/qz_listview.h"
#include "foundation/numbers.h"
#include "foundation/seams.h"
#include "foundation/thaidate.h"
#include "reports/common/asofdate.h"
#include "reports/common/wrappedrows.h"
#include "shell/formstyle.h"
#include "shell/sharedstate.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The form's own light blue (RGB 211, 240, 254) for the dialog and its
// labels and check boxes.
void paintBlue(QWidget *w)
{
    shell::setBackground(w, QColor(211, 240, 254));
}

} // namespace

FORMBGREPORT9::FORMBGREPORT9(QWidget *owner)
    : ReportDialog(owner, QStringLiteral("FORMBGREPORT9"),
                   QStringLiteral("รายงานผลการปฏิบัติงานและผลการเบิกจ่ายงบประมาณ (สงป.301)"), Rows{})
{
    // The sizes below are in dialog units of this dialog's font.
    const DialogUnits du(font());
    // The type list and its label come as one pair; the list is kept in m_list for types() to
    // read.
    const quarterly::TypeList typeList = quarterly::createTypeList(this, du.size(211, 71));
    QLabel *types = typeList.label;
    m_list = typeList.list;
    addWide(types);
    addWide(m_list, 1);
    m_allTypes = addCheckBox(QStringLiteral("CHECKALLBUDGET"), quarterly::allTypesCheckText());
    m_range = addCheckBox(QStringLiteral("CHECKRDATE"), QStringLiteral("ให้แสดงยอดเบิกจ่าย ตามช่วงวันที่"));

    auto *dates = new QWidget(this);
    auto *line = new QHBoxLayout(dates);
    line->setContentsMargins(0, 0, 0, 0);
    auto dateEdit = [&](const char *name) {
        auto *e = new QLineEdit(dates);
        e->setObjectName(QLatin1String(name));
        // Each date edit takes "dd/mm/yyyy" with the Christian year.
        asof::makeChristianDateEdit(e);
        return e;
    };
    auto findButton = [&](const char *name) {
        auto *b = new QPushButton(QStringLiteral("?"), dates);
        b->setObjectName(QLatin1String(name));
        // With autoDefault off, a "?" button does not become the dialog's default button and does
        // not catch Enter pressed in a date edit.
        b->setAutoDefault(false);
        return b;
    };
    m_from = dateEdit("REP_DATE");
    m_to = dateEdit("REP_DATE1");
    QPushButton *findFrom = findButton("FIND_DATE");
    QPushButton *findTo = findButton("FIND_DATE1");
    line->addWidget(reportform::label(dates, QStringLiteral("FIXEDTEXT1"), QStringLiteral("ตั้งแต่วันที่")));
    line->addWidget(m_from);
    line->addWidget(findFrom);
    line->addSpacing(du.size(4, 0).width());
    line->addWidget(reportform::label(dates, QStringLiteral("FIXEDTEXT3"), QStringLiteral("ถึงวันที่")));
    line->addWidget(m_to);
    line->addWidget(findTo);
    line->addStretch(1);
    addWide(dates);
    connect(findFrom, &QPushButton::clicked, this, &FORMBGREPORT9::FIND_DATE);
    connect(findTo, &QPushButton::clicked, this, &FORMBGREPORT9::FIND_DATE1);
    finishLayout();

    // The dialog, the type label, both check boxes and the date strip are painted here; the labels
    // inside the strip are painted by the next loop.
    for (QWidget *w : std::initializer_list<QWidget *>{this, types, m_allTypes, m_range, dates})
        paintBlue(w);
    for (QLabel *l : dates->findChildren<QLabel *>())
        paintBlue(l);
}

bool FORMBGREPORT9::CHECKALLBUDGET() const { return m_allTypes->isChecked(); }
void FORMBGREPORT9::setCHECKALLBUDGET(bool on) { m_allTypes->setChecked(on); }
bool FORMBGREPORT9::CHECKRDATE() const { return m_range->isChecked(); }
void FORMBGREPORT9::setCHECKRDATE(bool on) { m_range->setChecked(on); }
QString FORMBGREPORT9::REP_DATE() const { return m_from->text(); }
void FORMBGREPORT9::setREP_DATE(const QString &text) { m_from->setText(text); }
QString FORMBGREPORT9::REP_DATE1() const { return m_to->text(); }
void FORMBGREPORT9::setREP_DATE1(const QString &text) { m_to->setText(text); }

QString FORMBGREPORT9::rangeOrderText()
{
    return QStringLiteral("ตั้งแต่วันที่ ต้องไม่อยู่หลัง ถึงวันที่!");
}

void FORMBGREPORT9::CMB_PRINT()
{
    // The range box alone decides the layout; when it is clear, the date edits are ignored.
    if (CHECKRDATE())
        PRINT2();
    else
        PRINT1();
}

void FORMBGREPORT9::pickDate(QLineEdit *edit)
{
    CALENDARDLG picker(this);
    // Only a Show result of 1 fills the edit; any other result leaves its text as it was.
    if (picker.Show() == 1)
        edit->setText(QZ_ASSTRING(picker.SELECTDATE()));
}

void FORMBGREPORT9::FIND_DATE()
{
    pickDate(m_from);
}

void FORMBGREPORT9::FIND_DATE1()
{
    pickDate(m_to);
}

form301::Types FORMBGREPORT9::types() const
{
    // Ticking no type and ticking the all-types box both give an empty filter and no names
    // (form301::chooseTypes).
    return form301::chooseTypes(quarterly::readTypeChoice(m_list), CHECKALLBUDGET());
}

void FORMBGREPORT9::PRINT1()
{
    form301::Input input;
    input.types = types();
    // The quarters of the working budget year.
    input.budgetYear = shell::state().gcBudgetYear;
    input.stamp = form301::printStamp();
    // The heading is built from input here, before anything is read.
    print(form301::kQuarterFrame, [&](ReportRun &run) { return form301::readQuarters(run, input); },
          form301::quarterHeading(input));
}

void FORMBGREPORT9::print(const TemplateFrame &frame, const std::function<RowSet(ReportRun &)> &read, const QString &heading)
{
    runReport([&](ReportRun &run) {
        // Both layouts read the current year's database.
        run.connect(std::make_unique<DB_MIS1>());
        const RowSet rows = read(run);
        if (rows.isEmpty())
            return run.noData();
        // If the frame does not open, nothing is written or shown.
        if (!run.open(frame))
            return;
        // One sheet row is planned per result row, as rows() lays them out from firstRow.
        run.planRows(frame.insertAt, int(rows.size()), frame.prepared);
        SheetImage image = form301::rows(rows, heading);
        // A heading that takes several lines over the repeated columns gets
        // the height of all of them.
        wrappedrows::fitMergedRow(image, form301::kHeadingRow, 1, *run.sheet().workbook());
        // A name longer than its column wraps in it, its row as tall as its
        // lines (the columns of texts of each layout).
        const QList<int> names = &frame == &form301::kQuarterFrame
                                     ? QList<int>{1, 3, 15, 17, 18, 19, 20, 21, 22, 24, 25, 26, 28, 29}
                                     : QList<int>{1, 3, 11, 13, 14, 15, 16, 17, 18, 20, 21, 22, 24, 25};
        wrappedrows::fitRows(image, names, *run.sheet().workbook(), frame.firstRow, frame.firstRow);
        run.write(image);
        // After the write, the prepared rows beyond the result count are removed.
        run.removeUnfilledRows(frame.firstRow, frame.prepared, int(rows.size()));
        run.show();
    });
}

void FORMBGREPORT9::PRINT2()
{
    form301::Input input;
    input.types = types();
    // Both dates are taken before anything is read. An empty or unreadable
    // date (a Buddhist-era year too) finds nothing to print: the no-data
    // box, with the date to mend in focus and its hint shown.
    if (!asof::takeRange(this, m_from, m_to, &input.from, &input.to))
        return;
    // Equal dates pass, so a one-day range prints. Only a from-date after the to-date is refused,
    // and focus then returns to the from-date.
    if (input.from > input.to) {
        seam::errorBox(this, rangeOrderText());
        m_from->setFocus();
        return;
    }
    // The heading shows the dates as typed and trimmed, not reformatted from the parsed QDate
    // values.
    input.fromText = REP_DATE().trimmed();
    input.toText = REP_DATE1().trimmed();
    input.stamp = form301::printStamp();
    print(form301::kRangeFrame, [&](ReportRun &run) { return form301::readRange(run, input); },
          form301::rangeHeading(input));
}
