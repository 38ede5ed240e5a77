#include "controls/form_find1.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "foundation/seams.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace {

// The list shows at least this many rows (empty ones below the last row).
constexpr int kFewestRows = 4;
// The largest first size of the window: a 1366 x 768 screen less a title bar.
constexpr QSize kLargestWindow(1366, 768 - 32);

} // namespace

FORM_FIND1::FORM_FIND1(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORM_FIND1"));
    setWindowTitle(QStringLiteral("รายการข้อมูลที่ค้นหา"));
    setFont(thaiFontFor(DialogUnits::defaultDialogFont()));
    const DialogUnits du(DialogUnits::defaultDialogFont());

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(230, 245, 255));
    setPalette(pal);
    setAutoFillBackground(true);

    const QFont formFont = thaiFormFont(16);

    m_list = new QZ_LISTVIEW(this);
    m_list->setObjectName(QStringLiteral("LISTITEM"));
    m_list->setFont(formFont);
    m_list->setGridLines(true);
    m_list->setFrameShadow(QFrame::Sunken);

    m_ok = new QPushButton(QStringLiteral("ตกลง"), this);
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setFont(formFont);
    m_ok->setDefault(true);

    m_cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    m_cancel->setObjectName(QStringLiteral("CANCEL"));
    m_cancel->setFont(formFont);
    m_cancel->setAutoDefault(false);
    for (QPushButton *b : {m_ok, m_cancel})
        b->setMinimumSize(du.size(53, 23));

    m_stt = new QLineEdit(this);
    m_stt->setObjectName(QStringLiteral("STT"));
    m_stt->setMaxLength(1);
    m_stt->hide();

    // The list over the two buttons, which keep the places of the design
    // (OK a fifth of the way across, Cancel beyond the middle); the window
    // takes the size of the rows when it is shown (fitToRows).
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(80 - 6);
    buttons->addWidget(m_ok);
    buttons->addStretch(205 - 133);
    buttons->addWidget(m_cancel);
    buttons->addStretch(346 - 258);
    auto *main = new QVBoxLayout(this);
    main->addWidget(m_list, 1);
    main->addLayout(buttons);
    keepTitleWhole(this);

    connect(m_ok, &QPushButton::clicked, this, &FORM_FIND1::OK);
    connect(m_cancel, &QPushButton::clicked, this, &FORM_FIND1::CANCEL);
    connect(m_list, &QZ_LISTVIEW::LISTVIEWMOUSEBUTTONDOUBLECLICK,
            this, &FORM_FIND1::LISTVIEWMOUSEBUTTONDOUBLECLICK);

    m_list->setFocus();
    fitToRows();
    POSTINIT();
}

void FORM_FIND1::setVisible(bool visible)
{
    if (visible && !isVisible())
        fitToRows();
    QDialog::setVisible(visible);
}

void FORM_FIND1::fitToRows()
{
    layout()->activate();
    // Everything but the list: the margins, the buttons and the gap above them.
    const QMargins margins = layout()->contentsMargins();
    const int besideList = margins.left() + margins.right();
    const int belowList = layout()->sizeHint().height() - m_list->sizeHint().height();

    const int frame = 2 * m_list->frameWidth();
    const int rowHeight = m_list->verticalHeader()->defaultSectionSize();
    const int emptyRows = std::max(0, kFewestRows - m_list->ITEMCOUNT());
    int width = m_list->horizontalHeader()->length() + frame;
    int height = m_list->horizontalHeader()->sizeHint().height() + m_list->verticalHeader()->length()
        + emptyRows * rowHeight + frame;

    // At most the screen; a scroll bar takes the place of what does not fit.
    const int widest = kLargestWindow.width() - besideList;
    const int tallest = kLargestWindow.height() - belowList;
    const int scrollBar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    if (height > tallest) {
        height = tallest;
        width += scrollBar;
    }
    if (width > widest) {
        width = widest;
        height = std::min(height + scrollBar, tallest);
    }
    const QSize least = layout()->minimumSize();
    resize(std::max(width + besideList, least.width()), std::max(height + belowList, least.height()));
    // Placed at once, also while the window is hidden.
    layout()->invalidate();
    layout()->activate();
}

void FORM_FIND1::POSTINIT()
{
    STT(QStringLiteral("0"));
    m_dataRet.clear();
    // 0 rather than -1, so that Down picks the first row.
    m_list->ITEMNO(0);
}

void FORM_FIND1::CREATECOLUMN(const Value &spec) { m_list->CREATECOLUMN(spec); }
void FORM_FIND1::APPEND(const Value &pairs) { m_list->APPEND(pairs); }
void FORM_FIND1::APPENDSET(const Value &values) { m_list->APPENDSET(values); }
void FORM_FIND1::APPENDSET2(const Value &rows) { m_list->APPENDSET2(rows); }
void FORM_FIND1::APPENDSET2(const RowSet &rows) { m_list->APPENDSET2(rows); }
void FORM_FIND1::APPENDDB(ListDataServer *server, const Value &fields)
{ m_list->APPENDDB(server, fields); }

void FORM_FIND1::CLEARDATA()
{
    m_list->DELETEALL();
    m_list->ITEMNO(0);
}

int FORM_FIND1::Show() { return seam::showModal(this); }

QString FORM_FIND1::RESULT() const { return m_stt->text().trimmed(); }

Value FORM_FIND1::GETDATA() const
{
    return m_dataRet.isEmpty() ? Value(QString()) : m_dataRet.first();
}

Value FORM_FIND1::STT() const { return m_stt->text(); }

Value FORM_FIND1::STT(const Value &v)
{
    m_stt->setText(v.toString());
    return v;
}

void FORM_FIND1::OK()
{
    if (m_list->hasTrackedRow()) {
        STT(QStringLiteral("1"));
        m_dataRet = m_list->READDATA();
        accept();
        return;
    }
    seam::errorBox(this, QZ_LISTVIEW::noRowText());
}

void FORM_FIND1::CANCEL()
{
    STT(QStringLiteral("0"));
    reject();
}

void FORM_FIND1::LISTVIEWMOUSEBUTTONDOUBLECLICK(int row)
{
    // The list has already tracked the row under the double click (or kept
    // its tracked row when the click was below the rows).
    Q_UNUSED(row);
    OK();
}
