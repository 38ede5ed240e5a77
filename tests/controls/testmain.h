#pragma once
// One test executable for the controls area: each test class registers a
// runner here and main() runs them all, so that ctest sees one result.
#include <QList>
#include <functional>

using TestRunner = std::function<int(int, char **)>;
QList<TestRunner> &controlTests();

struct RegisterControlTest
{
    explicit RegisterControlTest(TestRunner r) { controlTests().append(std::move(r)); }
};

#define CONTROLS_TEST(Class)                                                     \
    static RegisterControlTest register_##Class([](int argc, char **argv) {      \
        Class t;                                                                 \
        return QTest::qExec(&t, argc, argv);                                     \
    });
