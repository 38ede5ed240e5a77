/*
 * Lets an administrator edit the mis.BudgetType table in a grid and print it. POSTINIT reads every
 * row into a RowStore shown through a RowStoreModel. Cell edits, ADDNEW and DELETE change only the
 * store, and each appends a command to m_abCommand: "A7" adds record 7, "D7" deletes it, "E7,2"
 * edits its field 2. SAVE replays that log in order as SQL statements against DB_MIS1 and, on
 * success, clears it and packs the store. Closing with a non-empty log asks first, and PRINT
 * copies the records not deleted to a spreadsheet template.
 */
#include "plan/formmsbudgettype1.h"

#include "controls/codeedit.h"
#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "controls/icons.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "reports/common/spreadsheetcomponent.h"
#include "plan/formmsbudgettype2.h"
#include "plan/formparts.h"
#include "plan/rowstore.h"
#include "reports/common/reportrun.h"
#include "shell/errorguard.h"
#include "shell/formstyle.h"
#include "shell/sharedstate.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

// Table named in every statement that replay builds.
const QString kTable = QStringLiteral("mis.BudgetType");

// Field names with their widths; list position is the field number, so BudgetType_Id is field 1
// and BudgetType_Name field 2. The width caps the cell editor's input, for example 50 characters
// for the name.
QList<RowStore::Field> budgetTypeFields()
{
    return {{QStringLiteral("BudgetType_Id"), 1},
            {QStringLiteral("BudgetType_Name"), 50},
            {QStringLiteral("BudgetType_Stt"), 1},
            {QStringLiteral("BudgetSubType_Id"), 1}};
}

// Every field but the name holds a code, stored in upper case.
bool isCodeField(int field) { return field != 2; }

// Opens an edit on a cell (edit mode 1) and reports the end of a committed
// edit (edit mode 3) to the form, after the text is in the record. The edit
// takes at most the field's width.
class CellEditDelegate : public QStyledItemDelegate
{
public:
    // Parented to the form, so the form deletes it; the model gives the column-to-field mapping.
    CellEditDelegate(FORMMSBUDGETTYPE1 *form, RowStoreModel *model)
        : QStyledItemDelegate(form), m_form(form), m_model(model)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        // The model's column list maps a grid column to a store field; for example, column 1 maps
        // to field 2, the name, which gets a 50-character limit and no upper-casing.
        const int field = m_model->columns().at(index.column()).field;
        editor->setMaxLength(m_model->store()->fieldWidth(field));
        if (isCodeField(field))
            upperCaseInput(editor);
        Q_UNUSED(option);
        // CELLEDIT(1) reads the text and record of the grid's current cell, so the current index
        // is moved onto the edited cell before it is called.
        if (m_form->grid()->currentIndex() != index)
            m_form->grid()->setCurrentIndex(index);
        m_form->CELLEDIT(1, index.column());
        return editor;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const int field = m_model->columns().at(index.column()).field;
        const QString typed = static_cast<QLineEdit *>(editor)->text();
        // Code fields are normalised by typedCode before they reach the record and the change
        // check.
        const QString text = isCodeField(field) ? dbaccess::typedCode(typed) : typed;
        model->setData(index, text, Qt::EditRole);
        m_form->CELLEDIT(3, index.column(), text);
    }

private:
    FORMMSBUDGETTYPE1 *m_form;
    RowStoreModel *m_model;
};

} // namespace

// Case-insensitive, so "admin" and "Admin" qualify as well as "00000".
bool FORMMSBUDGETTYPE1::isAdministrator(const QString &userId)
{
    const QString code = userId.toUpper();
    return code == QLatin1String("00000") || code == QLatin1String("ADMIN");
}

// Builds the buttons and grid in dialog units, then POSTINIT loads the data or refuses the user.
FORMMSBUDGETTYPE1::FORMMSBUDGETTYPE1(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORMMSBUDGETTYPE1"));
    setWindowTitle(QStringLiteral("รายการประเภทงบประมาณ"));
    setFont(thaiFormFont(16));
    shell::setBackground(this, QColor(188, 245, 252));
    const DialogUnits du(font());
    resize(du.size(372, 123));

    m_addNew = formparts::button(this, du, "ADDNEW", QStringLiteral("เพิ่ม"), 2, 2, 30, 10, ICON_ADD1(),
                                 QStringLiteral("เพิ่มรายการข้อมูลใหม่"));
    m_delete = formparts::button(this, du, "DELETE", QStringLiteral("ลบ"), 34, 2, 30, 10, ICON_SUB1(),
                                 QStringLiteral("ลบรายการข้อมูลที่เลือก"));
    m_print = formparts::button(this, du, "PRINT", QStringLiteral("พิมพ์"), 66, 2, 30, 10, ICON_PRINT1(),
                                QStringLiteral("พิมพ์รายการข้อมูลออก Excel และ กระดาษ"));
    m_save = formparts::button(this, du, "SAVE", QStringLiteral("บันทึก"), 98, 2, 30, 10, ICON_SAVE1(),
                               QStringLiteral("ทำการบันทึกข้อมูล"));
    m_btClose = formparts::button(this, du, "BTCLOSE", QStringLiteral("ปิด"), 130, 2, 30, 10,
                                  ICON_CANCEL1(), QStringLiteral("ปิดหน้าจอนี้"));
    connect(m_addNew, &QPushButton::clicked, this, &FORMMSBUDGETTYPE1::ADDNEW);
    connect(m_delete, &QPushButton::clicked, this, &FORMMSBUDGETTYPE1::DELETE);
    connect(m_print, &QPushButton::clicked, this, &FORMMSBUDGETTYPE1::PRINT);
    connect(m_save, &QPushButton::clicked, this, &FORMMSBUDGETTYPE1::SAVE);
    connect(m_btClose, &QPushButton::clicked, this, &FORMMSBUDGETTYPE1::BTCLOSE);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GRID"));
    m_grid->setGeometry(du.rect(2, 14, 368, 107));
    m_grid->setShowGrid(true);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key typed on a cell starts an edit, as do a double click and the platform edit key.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_grid->verticalHeader()->hide();

    // An empty store keeps m_store valid when POSTINIT refuses the user and returns before
    // reading; PRINT then finds zero records.
    m_store = std::make_unique<RowStore>(budgetTypeFields());
    fitToFont(this, du);
    POSTINIT();
}

FORMMSBUDGETTYPE1::~FORMMSBUDGETTYPE1() = default;

// A refused user gets m_refused set; exec then returns Rejected without showing the form, and done
// skips QUERYCLOSE.
void FORMMSBUDGETTYPE1::POSTINIT()
{
    m_abCommand.clear();
    m_uEditData.clear();
    if (!isAdministrator(shell::state().gcUserId)) {
        m_refused = true;
        seam::errorBox(this, QStringLiteral("คุณไม่มีสิทธิ์ใช้งานส่วนนี้!"));
        // Calls the base done directly, so the override's QUERYCLOSE check is not reached.
        QDialog::done(QDialog::Rejected);
        return;
    }

    DB_MIS1 db;
    const RowSet rows = QZ_SQLSELECTDBTOARRAY(
        QStringLiteral("select BudgetType_Id,BudgetType_Name,BudgetType_Stt,BudgetSubType_Id from mis.BudgetType"),
        &db, {}, false);
    // Remembered for PRINT; after a failed read the store may hold no rows or only some of them.
    m_readFailure = db.selectFailure();
    db.DESTROY();
    m_store = std::make_unique<RowStore>(budgetTypeFields(), rows);

    const Qt::Alignment centred = Qt::AlignHCenter;
    const Qt::Alignment standard = Qt::AlignLeft;
    // Each column gives its store field, caption, pixel width and alignment; the last flag is
    // false only for the code column.
    auto *model = new RowStoreModel(m_store.get(),
                                    {{1, QStringLiteral("รหัสประเภทงบประมาณ"), 150, centred, false},
                                     {2, QStringLiteral("ประเภทงบประมาณ"), 400, standard, true},
                                     {3, QStringLiteral("สถานะ (0/1)"), 100, centred, true},
                                     {4, QStringLiteral("ประเภทย่อย"), 100, centred, true}},
                                    this);
    model->setCaptionColour(QColor(0, 0, 255));
    model->setOddRecordColour(QColor(219, 219, 219));
    m_grid->setModel(model);
    // The grid's own delegate is deleted only when the grid is its parent; a delegate owned
    // elsewhere is left to its owner.
    QAbstractItemDelegate *standardDelegate = m_grid->itemDelegate();
    m_grid->setItemDelegate(new CellEditDelegate(this, model));
    if (standardDelegate && standardDelegate->parent() == m_grid)
        delete standardDelegate;
    m_model = model;
    for (int c = 0; c < model->columns().size(); ++c)
        m_grid->setColumnWidth(c, model->columns().at(c).width);
    // Makes the first row current; with no rows, rowOf fails and makeCurrent does nothing.
    makeCurrent(m_model->recNoAt(0));
}

int FORMMSBUDGETTYPE1::exec()
{
    if (m_refused)
        return QDialog::Rejected;
    return QDialog::exec();
}

// reject, Esc and BTCLOSE all arrive here; a false QUERYCLOSE keeps the dialog open.
void FORMMSBUDGETTYPE1::done(int result)
{
    if (!m_refused && !QUERYCLOSE())
        return;
    QDialog::done(result);
}

// A yes to "save first?" cancels the close so the user can press SAVE; a no closes and drops the
// pending log.
bool FORMMSBUDGETTYPE1::QUERYCLOSE()
{
    const bool baseAnswer = true;
    if (m_abCommand.isEmpty())
        return baseAnswer;
    if (seam::yesNoBox(this, QStringLiteral("มีการแก้ไขข้อมูล คุณต้องการบันทึกก่อนหรือไม่?"),
                       QStringLiteral("แจ้งเตือน")))
        return false;
    return baseAnswer;
}

// Maps the grid's current row to its store record number; 0 when there is no model.
int FORMMSBUDGETTYPE1::currentRecNo() const
{
    return m_model ? m_model->recNoAt(m_grid->currentIndex().row()) : 0;
}

// Keeps the current cell's column (column 0 when there is none) and moves both the grid and the
// store cursor; a record with no visible row changes nothing.
void FORMMSBUDGETTYPE1::makeCurrent(int recNo)
{
    if (!m_model)
        return;
    const int row = m_model->rowOf(recNo);
    if (row < 0)
        return;
    const int column = qMax(0, m_grid->currentIndex().column());
    const QModelIndex index = m_model->index(row, column);
    m_grid->setCurrentIndex(index);
    m_grid->scrollTo(index);
    m_store->goTo(recNo);
}

// The entry dialog checks new codes through codeTaken; nothing is logged unless CHECKRESULT
// confirms.
void FORMMSBUDGETTYPE1::ADDNEW()
{
    if (!m_model)
        return;
    FORMMSBUDGETTYPE2 dialog(this);
    dialog.setCodeTaken([this](const QString &code) { return codeTaken(code); });
    seam::showModal(&dialog);
    if (!dialog.CHECKRESULT())
        return;
    const Row values = dialog.GETRESULT();
    const int recNo = m_store->append();
    // Only the record number is logged; replay reads the field values at save time, so the INSERT
    // carries any edits made later.
    m_abCommand << QStringLiteral("A%1").arg(recNo);
    // Result index f-1 goes to field f, so values[0] becomes BudgetType_Id.
    for (int f = 1; f <= m_store->fieldCount(); ++f)
        m_store->fieldPut(f, values.value(f - 1).toString());
    m_model->refresh();
    makeCurrent(recNo);
}

bool FORMMSBUDGETTYPE1::codeTaken(const QString &code) const
{
    // Codes compare without regard to letter case, as the table's key does.
    bool deletedHere = false;
    // Only a record whose trimmed code matches a live record makes the code taken at once.
    for (int n = 1; n <= m_store->recCount(); ++n) {
        if (m_store->value(n, 1).trimmed().compare(code.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        if (!m_store->isDeleted(n))
            return true;
        deletedHere = true;
    }
    // A code deleted in the grid is free: its DELETE is replayed before the
    // new INSERT.
    if (deletedHere)
        return false;
    // Another user may have added it since the grid was read.
    return !QZ_SQLSELECTTOARRAY(QStringLiteral("select BudgetType_Id from mis.BudgetType where BudgetType_Id=")
                                    + QZ_SQLSTRING(code.trimmed()),
                                new DB_MIS1, {}, true)
                .isEmpty();
}

// Mode 1 remembers the cell's trimmed text and record; mode 3 logs "E<record>,<field>" only when
// the trimmed text differs. Editing record 3's name from "X" to "Y" logs "E3,2"; retyping "X" logs
// nothing.
void FORMMSBUDGETTYPE1::CELLEDIT(int editMode, int column, const QString &editText)
{
    if (!m_model || column < 0 || column >= m_model->columns().size())
        return;
    if (editMode == 1) {
        const QModelIndex index = m_model->index(m_grid->currentIndex().row(), column);
        m_uEditData = m_model->data(index, Qt::DisplayRole).toString().trimmed();
        m_editRecNo = currentRecNo();
    } else if (editMode == 3) {
        // The edit belongs to the record it was opened on: an edit that ends
        // by an arrow key or a click on another row ends after the grid has
        // moved its current record.
        const int recNo = m_editRecNo > 0 ? m_editRecNo : currentRecNo();
        m_editRecNo = 0;
        if (editText.trimmed() != m_uEditData)
            m_abCommand << QStringLiteral("E%1,%2").arg(recNo).arg(m_model->columns().at(column).field);
    }
}

// The row position is taken before the delete so the cursor stays in place. With four rows,
// deleting row 3 leaves min(3, 2), the new last row.
void FORMMSBUDGETTYPE1::DELETE()
{
    const int recNo = currentRecNo();
    if (recNo < 1)
        return;
    if (!seam::yesNoBox(this, QStringLiteral("คุณต้องการลบข้อมูลนี้หรือไม่?"), QStringLiteral("ขอคำยืนยัน")))
        return;
    m_abCommand << QStringLiteral("D%1").arg(recNo);
    const int row = m_model->rowOf(recNo);
    m_store->goTo(recNo);
    // The record is only marked deleted; it stays in the store until SAVE packs it, so replay can
    // still read its code.
    m_store->deleteCurrent();
    m_model->refresh();
    makeCurrent(m_model->recNoAt(qMin(row, m_model->rowCount() - 1)));
}

// Entries are replayed in logged order, so an add followed by a delete of the same record becomes
// an INSERT then a DELETE. "E3,2" parses to letter E, record 3, field 2; an entry for a record
// outside the store is skipped.
void FORMMSBUDGETTYPE1::replay(DB_KELD1 &db)
{
    m_lastBatch.clear();
    for (const QString &entry : std::as_const(m_abCommand)) {
        const QChar letter = entry.isEmpty() ? QChar() : entry.at(0);
        const QStringList numbers = entry.mid(1).split(QLatin1Char(','));
        const int n = numbers.value(0).toInt();
        const int f = numbers.value(1).toInt();
        if (n < 1 || n > m_store->recCount())
            continue;
        m_store->goTo(n);
        // The WHERE code is the record's value at save time, not at the time of the logged action.
        const QString code = QZ_SQLSTRING(m_store->fieldGet(1).trimmed());
        if (letter == QLatin1Char('A')) {
            // Each field goes both to db's insert builder and to a text copy kept in m_lastBatch
            // in the same order.
            QStringList names, literals;
            for (int i = 1; i <= m_store->fieldCount(); ++i) {
                const QString value = m_store->fieldGet(i).trimmed();
                db.GS_ADDFIELD(m_store->fieldName(i), value);
                names << m_store->fieldName(i);
                literals << QZ_SQLSTRING(value);
            }
            db.GS_CREATEINSERT(kTable);
            m_lastBatch << QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(kTable, names.join(QLatin1Char(',')), literals.join(QLatin1Char(',')));
        } else if (letter == QLatin1Char('D')) {
            const QString sql = QStringLiteral("delete from %1 where BudgetType_Id=%2").arg(kTable, code);
            db.GS_ADDSTATEMENT(sql);
            m_lastBatch << sql;
        } else if (letter == QLatin1Char('E') && f >= 1 && f <= m_store->fieldCount()) {
            const QString sql = QStringLiteral("update %1 set %2=%3 where BudgetType_Id=%4")
                                    .arg(kTable, m_store->fieldName(f),
                                         QZ_SQLSTRING(m_store->fieldGet(f).trimmed()), code);
            db.GS_ADDSTATEMENT(sql);
            m_lastBatch << sql;
        }
    }
}

void FORMMSBUDGETTYPE1::SAVE()
{
    if (m_abCommand.isEmpty() || !m_model)
        return;
    const int current = currentRecNo();
    // The shared hideDeletedRows flag is switched off while the batch is built and run and is
    // restored afterwards, whatever the outcome.
    bool &hideDeleted = shell::state().hideDeletedRows;
    const bool hidden = hideDeleted;
    hideDeleted = false;
    bool saved = false;
    {
        DB_MIS1 db;
        replay(db);
        // A result above zero counts as saved; on failure the log is kept, so SAVE can be pressed
        // again.
        if (db.SQLEXECUTERUNAUTO() > 0) {
            saved = true;
            seam::infoBox(this, QStringLiteral("บันทึกข้อมูลเรียบร้อยแล้ว"), QStringLiteral("แจ้งเตือน"));
            m_abCommand.clear();
            m_store->pack();
        } else {
            seam::errorBox(this, QStringLiteral("ไม่สามารถบันทึกข้อมูลได้!"));
        }
    }
    hideDeleted = hidden;
    m_model->refresh();
    // After a save, the first row becomes current; after a failure, the record that was current is
    // restored.
    makeCurrent(saved ? m_model->recNoAt(0) : current);
}

void FORMMSBUDGETTYPE1::PRINT()
{
    // The grid is no list of the table when the table could not be read.
    if (!m_readFailure.isEmpty()) {
        seam::errorBox(this, dbaccess::readFailureText(m_readFailure));
        return;
    }
    if (m_store->recCount() <= 0)
        return;
    ReportRun::execute(this, m_print, [&](ReportRun &run) {
        if (!run.open(templateframes::BGTypeList1))
            return;
        SpreadsheetComponent &sheet = run.sheet();
        // Data starts on sheet row 3, one row per record not deleted, with field f in column f.
        int row = 3;
        for (int n = 1; n <= m_store->recCount(); ++n) {
            if (m_store->isDeleted(n))
                continue;
            for (int f = 1; f <= m_store->fieldCount(); ++f)
                sheet.SETCELLS(row, f, m_store->value(n, f));
            ++row;
        }
        run.show();
    });
}

// Goes through done, so pending changes are asked about before closing.
void FORMMSBUDGETTYPE1::BTCLOSE() { reject(); }
