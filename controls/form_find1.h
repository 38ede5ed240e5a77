#pragma once
// FORM_FIND1: the modal pick-one-row dialog of the entry forms. The caller
// runs its query; with two or more rows it fills this dialog, shows it and,
// when RESULT() is "1", takes the picked row's values from READDATA().
//
//     FORM_FIND1 find(this);
//     find.CREATECOLUMN(QVariantList{QVariantList{"dep_id", 6, "รหัสหน่วยงาน"},
//                                    QVariantList{"dep_name", 30, "ชื่อหน่วยงาน"}});
//     find.APPENDSET2(rows);
//     find.Show();
//     if (find.RESULT() == "1") { const Row r = find.READDATA(); ... }
//
// The window opens as large as the list's columns and rows need.
//
// A row is taken by OK (button, Enter) with a tracked row, or by a double
// click on a row. OK without a tracked row shows "ท่านยังไม่ได้เลือกรายการ"
// and the dialog stays open. Cancel, Esc or the close box leave RESULT "0".
#include "controls/qz_listview.h"
#include "foundation/value.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class FORM_FIND1 : public QDialog
{
    Q_OBJECT
public:
    explicit FORM_FIND1(QWidget *owner = nullptr);

    // Filling, before Show(): forwarded to the list.
    void CREATECOLUMN(const Value &spec);
    void APPEND(const Value &pairs);
    void APPENDSET(const Value &values);
    void APPENDSET2(const Value &rows);
    void APPENDSET2(const RowSet &rows);
    void APPENDDB(ListDataServer *server, const Value &fields);
    // Empties the list; the tracked row goes back to 0 as at opening.
    void CLEARDATA();

    // Shows the dialog modally (through the modal seam); returns when it ends.
    int Show();

    // "1" when a row was taken, "0" otherwise (text, not a number).
    QString RESULT() const;
    // The taken row's values in column order; empty when none was taken.
    Row READDATA() const { return m_dataRet; }
    // The first taken value, or the empty text.
    Value GETDATA() const;
    Value STT() const;
    Value STT(const Value &v);

    QZ_LISTVIEW *list() const { return m_list; }

    // Sizes the window to the list's rows before it is first shown.
    void setVisible(bool visible) override;

public slots:
    void OK();
    void CANCEL();
    void LISTVIEWMOUSEBUTTONDOUBLECLICK(int row);

private:
    void POSTINIT();
    // The list as large as its columns and rows (at least a few rows, at most
    // what a 1366 x 768 screen holds, with scroll bars beyond that), the
    // window around it.
    void fitToRows();

    QZ_LISTVIEW *m_list;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QLineEdit *m_stt;
    Row m_dataRet;
};
