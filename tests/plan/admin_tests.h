#pragma once
// One executable for the tests of the budget-type editor and the lock forms:
// each test class registers a runner and main() runs them all.
#include <QList>
#include <QtTest>
#include <functional>

using AdminTestRunner = std::function<int(int, char **)>;
QList<AdminTestRunner> &adminTests();

struct RegisterAdminTest
{
    explicit RegisterAdminTest(AdminTestRunner r) { adminTests().append(std::move(r)); }
};

#define ADMIN_TEST(Class)                                                        \
    static RegisterAdminTest register_##Class([](int argc, char **argv) {        \
        Class t;                                                                 \
        return QTest::qExec(&t, argc, argv);                                     \
    });

// Clicks a push button of a form by its objectName (fails the test when the
// form has none).
#define CLICK(form, name)                                                        \
    do {                                                                         \
        auto *button_ = (form)->findChild<QPushButton *>(QStringLiteral(name)); \
        QVERIFY2(button_, name);                                                 \
        QTest::mouseClick(button_, Qt::LeftButton);                              \
    } while (false)
