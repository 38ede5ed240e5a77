/*
 * Runs the dialog that adds one project under an output of the plan tree. The constructor lays out
 * the two-digit number edit, the name edit and the buttons, and POSTINIT puts the output code into
 * LEFT_ID and clears the result. OK checks the input, inserts the row into mis.ProjectType with
 * the output code followed by the number as its id, and only after a successful insert stores "id
 * name" for READDATA and accepts.
 */
#include "plan/form_addprojecttype1.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/query.h"
#include "foundation/numbers.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "plan/editpictures.h"
#include "shell/formstyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QColor kCyan(128, 255, 255);
} // namespace

FORM_ADDPROJECTTYPE1::FORM_ADDPROJECTTYPE1(QWidget *owner, const Value &outputCode)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORM_ADDPROJECTTYPE1"));
    setWindowTitle(QStringLiteral("เพิ่มรายการ งาน/โครงการ"));
    setFont(thaiFormFont(16));
    shell::setBackground(this, kCyan);
    const DialogUnits du(font());
    setFixedSize(du.size(280, 42));

    m_id = new QLineEdit(this);
    m_id->setObjectName(QStringLiteral("PROJECTTYPE_ID"));
    m_id->setGeometry(du.rect(104, 2, 20, 11));
    // Takes the two-digit project number that follows the output code in the new id.
    setDigitsPicture(m_id, 2);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("PROJECTTYPE_NAME"));
    m_name->setGeometry(du.rect(80, 15, 195, 11));
    m_name->setMaxLength(255);

    auto *ok = new QPushButton(QStringLiteral("ตกลง"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(du.rect(58, 28, 40, 11));
    // OK is the default button, so Enter in either edit submits; Cancel is kept from becoming the
    // default.
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    cancel->setGeometry(du.rect(173, 28, 40, 11));
    cancel->setAutoDefault(false);

    auto label = [&](const char *name, const QString &text, QRect geometry) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(geometry);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        shell::setBackground(l, kCyan);
        shell::setTextColour(l, Qt::black);
        return l;
    };
    m_leftId = label("LEFT_ID", QStringLiteral("000"), du.rect(84, 2, 20, 8));
    label("FIXEDTEXT2", QStringLiteral("ชื่อ งาน/โครงการ"), du.rect(10, 16, 65, 8));
    label("FIXEDTEXT1", QStringLiteral("รหัสงาน/โครงการ"), du.rect(10, 2, 65, 8));

    connect(ok, &QPushButton::clicked, this, &FORM_ADDPROJECTTYPE1::OK);
    connect(cancel, &QPushButton::clicked, this, &FORM_ADDPROJECTTYPE1::CANCEL);

    fitToFont(this, du);
    POSTINIT(outputCode);
}

void FORM_ADDPROJECTTYPE1::POSTINIT(const Value &outputCode)
{
    m_leftId->setText(QZ_ASSTRING(outputCode));
    m_cRetData.clear();
}

QString FORM_ADDPROJECTTYPE1::PROJECTTYPE_ID() const { return m_id->text(); }
void FORM_ADDPROJECTTYPE1::PROJECTTYPE_ID(const QString &value) { m_id->setText(value); }
QString FORM_ADDPROJECTTYPE1::PROJECTTYPE_NAME() const { return m_name->text(); }
void FORM_ADDPROJECTTYPE1::PROJECTTYPE_NAME(const QString &value) { m_name->setText(value); }

void FORM_ADDPROJECTTYPE1::OK()
{
    m_cRetData.clear();
    const QString code = PROJECTTYPE_ID().trimmed();
    const QString name = PROJECTTYPE_NAME().trimmed();
    // Examples: "5" fails the length check, "00" reads as zero and fails, and "07" with a
    // non-blank name passes.
    if (code.length() != 2 || readNumber(code) <= 0 || name.isEmpty()) {
        seam::errorBox(this, QStringLiteral("คุณยังใส่ข้อมูลไม่ถูกต้อง!"));
        return;
    }
    // Blanks are removed from the shown output code before the number is appended; for example,
    // "101" and "07" give "10107".
    const QString id = m_leftId->text().remove(QLatin1Char(' ')) + code;
    const int answer = QZ_SQLEXECUTE(QStringLiteral("insert into mis.ProjectType values (")
                                         + QZ_SQLSTRING(id) + QStringLiteral(",")
                                         + QZ_SQLSTRING(name) + QStringLiteral(")"),
                                     new DB_MIS1, true);
    // A count of zero or less means the insert failed; the result stays empty, so the caller adds
    // nothing to its tree.
    if (answer <= 0) {
        seam::errorBox(this, QStringLiteral("ไม่สามารถเพิ่มข้อมูลได้!"));
        return;
    }
    // FORM_BUDGET1::ADDPROJECTTYPE splits this string: the first five characters are the id, the
    // text from position 6 is the name, and the first three characters find the parent output.
    m_cRetData = id + QLatin1Char(' ') + name;
    accept();
}

void FORM_ADDPROJECTTYPE1::CANCEL()
{
    m_cRetData.clear();
    reject();
}
