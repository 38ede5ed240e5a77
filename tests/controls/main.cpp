/*
 * Runs every registered control test class under one QApplication and returns the sum of their
 * failure counts.
 */
#include "testmain.h"

#include <QApplication>
#include <QtTest>

QList<TestRunner> &controlTests()
{
    static QList<TestRunner> tests;
    return tests;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    for (const TestRunner &run : controlTests())
        failed += run(argc, argv);
    return failed;
}
