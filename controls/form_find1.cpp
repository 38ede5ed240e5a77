#include "controls/form_find1.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "foundation/seams.h"

#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

FORM_FIND1::FORM_FIND1(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORM_FIND1"));
    setWindowTitle(QStringLiteral("รายการข้อมูลที่ค้นหา"));
    setFont(DialogUnits::defaultDialogFont());
    const DialogUnits du(font());
    setFixedSize(du.size(354, 322));

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(230, 245, 255));
    setPalette(pal);
    setAutoFillBackground(true);

    const QFont formFont = thaiFormFont(16);

    m_list = new QZ_LISTVIEW(this);
    m_list->setObjectName(QStringLiteral("LISTITEM"));
    m_list->setGeometry(du.rect(6, 6, 340, 286));
    m_list->setFont(formFont);
    m_list->setGridLines(true);
    m_list->setFrameShadow(QFrame::Sunken);

    m_ok = new QPushButton(QStringLiteral("ตกลง"), this);
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setGeometry(du.rect(80, 295, 53, 23));
    m_ok->setFont(formFont);
    m_ok->setDefault(true);

    m_cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    m_cancel->setObjectName(QStringLiteral("CANCEL"));
    m_cancel->setGeometry(du.rect(205, 295, 53, 23));
    m_cancel->setFont(formFont);
    m_cancel->setAutoDefault(false);

    m_stt = new QLineEdit(this);
    m_stt->setObjectName(QStringLiteral("STT"));
    m_stt->setGeometry(du.rect(5, 297, 13, 19));
    m_stt->setMaxLength(1);
    m_stt->hide();

    connect(m_ok, &QPushButton::clicked, this, &FORM_FIND1::OK);
    connect(m_cancel, &QPushButton::clicked, this, &FORM_FIND1::CANCEL);
    connect(m_list, &QZ_LISTVIEW::LISTVIEWMOUSEBUTTONDOUBLECLICK,
            this, &FORM_FIND1::LISTVIEWMOUSEBUTTONDOUBLECLICK);

    m_list->setFocus();
    fitToFont(this, du);
    POSTINIT();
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
