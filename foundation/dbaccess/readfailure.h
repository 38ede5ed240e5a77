#pragma once
// What the clerk is told when the database could not be read.
//
// A select that fails is no empty result: figures that could not be read
// must not pass for figures that are not there (a clerk who sees an empty
// list of movements enters them again). Reports print nothing and show
// readFailureText with the database's reason (reports/common/reportrun.h).
// The lists, trees and lookups of the forms keep their empty result and
// tell the clerk with the same box: the query routines (query.h) call
// tellReadFailure for every select that fails outside a transaction (a save
// says itself what failed), and the forms that read the held result of
// SQLSELECT directly select through selectTelling.
//
// One box per operation: once a failure was told, further ones are not
// until the program is back in its event loop (the click or key press that
// read has been handled), so that a form whose reads all fail (a database
// that cannot be reached) shows one box, not one per list. Only the thread
// of the application object shows the box; a read in another thread is not
// told (its caller sees the failure).
#include "foundation/dbaccess/dbcomponent.h"

#include <QString>

namespace dbaccess {

// "ไม่สามารถอ่านข้อมูลจากฐานข้อมูลได้" and the reason on a line of its own.
QString readFailureText(const QString &reason);

// The reason of a select on a connection that was never opened or was
// closed, when no failure tells more.
QString noConnectionReason();
// The reason of a failure whose driver gave no message.
QString noReasonGiven();

// Shows the error box readFailureText(reason), once per operation.
void tellReadFailure(const QString &reason);
// The latest select of db failed: tells its reason (DbComponent::
// selectFailure), unless db is in a transaction.
void tellReadFailure(const DbComponent &db);

// db.SQLSELECT(sql), a failure told as above: for a list, tree or lookup
// that reads the held result itself.
int selectTelling(DbComponent &db, const QString &sql);

} // namespace dbaccess
