/*
 * Runs each registered admin test class in turn under one QApplication and returns the summed
 * failure counts.
 */
#include "admin_tests.h"

#include <QApplication>

QList<AdminTestRunner> &adminTests()
{
    // A function-local static, so registrations made by other files' static initializers find the
    // list already constructed, whatever order those initializers run in.
    static QList<AdminTestRunner> tests;
    return tests;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    for (const AdminTestRunner &run : adminTests())
        failed += run(argc, argv);
    return failed;
}
