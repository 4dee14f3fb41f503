#pragma once
// Test entry point: Qt Test over a real application object, offscreen unless
// the environment asks for another platform.
#include "forms/Application.h"

#include <QTest>
#include <cstdlib>

#define VCL_TEST_MAIN(TestClass)                   \
    int main(int argc, char **argv) {              \
        setenv("QT_QPA_PLATFORM", "offscreen", 0); \
        TApplication app(argc, argv);              \
        TestClass test;                            \
        return QTest::qExec(&test, argc, argv);    \
    }
