/*
 * Runs each registered budget-tree test runner under one QApplication and returns the total number
 * of failures.
 */
#include "budgettree_env.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    for (const TestRunner &run : budgetTreeTests())
        failed += run(argc, argv);
    return failed;
}
