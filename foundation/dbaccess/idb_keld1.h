#pragma once
// IDB_KELD1: the members of the database component, one virtual method per
// member, named in upper case as the forms call them (CONNECT, SQLSELECT,
// FIELDVALUE ...). DbComponent (dbcomponent.h) implements it over Qt SQL;
// DB_KELD1 and the connection classes (db_keld1.h) derive from that.
//
// Argument and result types follow the component's type library:
// text -> QString, 32-bit integer -> int, logical -> bool, any value -> Value.
//
// Results the callers rely on:
//   CONNECT            true when connected.
//   SQLSELECT          the number of rows of the new result table 0 (above zero
//                      only when rows exist); 0 for no rows, -1 when the select
//                      failed or the object is not connected (no table held).
//   SQLEXECUTE         rows changed by the statement (0 when none matched);
//                      -1 on failure.
//   SQLEXECUTERUNAUTO  run the statement batch (GS_...), SQLEXECUTESETAUTO run the
//                      statement list (AP_...): each run is one transaction, all
//                      or nothing. -1 when a statement failed, 0 when a
//                      statement changed another number of rows than its
//                      expectation (see DbComponent::gsExpectRows). Otherwise
//                      the list answers the total of rows changed; the batch
//                      the same, but at least 1 when its statements ran, except
//                      that a batch of a single UPDATE that matched no row
//                      answers 0 (and an empty batch 0). Only a positive answer
//                      leaves changes.
//
// Members that nothing in the program calls answer "not supported": 0, false,
// an empty text or an empty value, and do nothing.
#include "foundation/value.h"

#include <QString>

class IDB_KELD1
{
public:
    virtual ~IDB_KELD1() = default;

    // 1..11: connection, selects and the held result
    virtual bool CONNECT(const QString &CCLASS, const QString &CPORT, const QString &CKEY) = 0;
    virtual int SQLSELECT(const QString &CSTMT) = 0;
    virtual int SQLSELECTSET(const QString &XSTMT) = 0;
    virtual int TABLESCOUNT() = 0;
    virtual int ROWSCOUNT(int NTABLE) = 0;
    virtual int COLUMNCOUNT(int NTABLE) = 0;
    virtual QString TABLENAME(int NTABLE) = 0;
    virtual QString COLUMNNAME(int NTABLE, int NFIELD) = 0;
    virtual QString COLUMNTYPE(int NTABLE, const Value &OFIELD) = 0;
    virtual int COLUMNLENGTH(int NTABLE, const Value &OFIELD) = 0;
    // OFIELD: a column position from 0 (a number) or a column name (a text,
    // matched without regard to case; the first column of that name).
    virtual Value FIELDVALUE(int NTABLE, int NROW, const Value &OFIELD) = 0;

    // 12..21: statements and runs
    virtual int SQLEXECUTE(const QString &CSTMT) = 0;
    virtual int SQLEXECUTESET(const QString &XSTMT) = 0;
    virtual int SQLEXECUTERUN(const QString &XSTMT) = 0;
    virtual QString SQLEXECUTERUN2(const QString &XSTMT) = 0;
    virtual int SQLSELECTAUTO() = 0;
    virtual int SQLSELECTSETAUTO() = 0;
    virtual int SQLEXECUTEAUTO() = 0;
    virtual int SQLEXECUTESETAUTO() = 0;
    virtual int SQLEXECUTERUNAUTO() = 0;
    virtual QString SQLEXECUTERUN2AUTO() = 0;

    // 22..34: the statement batch
    virtual void GS_SETRUNNING(const QString &CHEAD, const QString &CSELECT, const QString &CUPDATE,
                               int NFIELD, int NPAD, int NSTEP) = 0;
    virtual void GS_CLEARSTATEMENT() = 0;
    virtual void GS_CLEARPARAMETER() = 0;
    virtual void GS_ADDSTATEMENT(const QString &CSTMT) = 0;
    virtual void GS_ADDPARAMETER(const Value &OPARA) = 0;
    virtual void GS_SETPARAMETER(int NPOS, const Value &OPARA) = 0;
    // Field and value pairs collect until GS_CREATEINSERT / GS_CREATEUPDATE
    // consumes them. The values are bound parameters, never SQL text.
    virtual void GS_ADDFIELD(const QString &CFIELD, const Value &OPARA) = 0;
    virtual void GS_CREATESELECT(const QString &CTABLE, const QString &CWHERE) = 0;
    virtual void GS_CREATEINSERT(const QString &CTABLE) = 0;
    // CWHERE is the condition without the keyword WHERE.
    virtual void GS_CREATEUPDATE(const QString &CTABLE, const QString &CWHERE) = 0;
    virtual void GS_CREATEDELETE(const QString &CTABLE, const QString &CWHERE) = 0;
    virtual QString GS_SERIALIZATION() = 0;
    virtual bool GS_DESERIALIZATION(const QString &XDATA) = 0;

    // 35..38: the statement list
    virtual void AP_CLEAR() = 0;
    virtual void AP_ADD(const Value &_OBJ) = 0;
    virtual QString AP_SERIALIZATION() = 0;
    virtual bool AP_DESERIALIZATION(const QString &XDATA) = 0;

    // 39..42: selects through a temporary file
    virtual int SQLSELECTTEMP(const QString &CSTMT, const QString &CTEMPFILE) = 0;
    virtual int SQLSELECTSETTEMP(const QString &XSTMT, const QString &CTEMPFILE) = 0;
    virtual int SQLSELECTAUTOTEMP(const QString &CTEMPFILE) = 0;
    virtual int SQLSELECTSETAUTOTEMP(const QString &CTEMPFILE) = 0;
};
