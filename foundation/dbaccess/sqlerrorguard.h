#pragma once
// Test helper (header only, needs Qt Test): fails the running test when SQL
// errors happen that the test did not announce.
//
//     void TstX::someTest() {
//         dbaccess::SqlErrorGuard guard;      // at the top of the test
//         ...
//         guard.expect(1);                     // one failure is part of the test
//         QCOMPARE(db.SQLSELECT("select * from mis.nothere"), -1);
//     }                                        // more or fewer than announced: FAIL
#include "foundation/dbaccess/sqlerrors.h"

#include <QTest>

namespace dbaccess {

class SqlErrorGuard
{
public:
    SqlErrorGuard() = default;
    SqlErrorGuard(const SqlErrorGuard &) = delete;
    SqlErrorGuard &operator=(const SqlErrorGuard &) = delete;
    // Announces n more failures; they are not written to standard error.
    void expect(int n)
    {
        m_expected += n;
        setSqlErrorsToStderr(false);
    }
    int seen() const { return m_watch.count(); }
    ~SqlErrorGuard()
    {
        setSqlErrorsToStderr(true);
        if (m_watch.count() != m_expected && !QTest::currentTestFailed()) {
            const QString text = QStringLiteral("SQL errors: expected %1, got %2\n%3")
                                     .arg(m_expected).arg(m_watch.count()).arg(m_watch.summary());
            QTest::qFail(qPrintable(text), __FILE__, __LINE__);
        }
    }

private:
    SqlErrorWatch m_watch;
    int m_expected = 0;
};

} // namespace dbaccess
