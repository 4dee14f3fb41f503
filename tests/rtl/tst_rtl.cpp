#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"
#include "tests/common/TemporaryFolder.h"
#include "tests/common/TestMain.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

class TestRtl : public QObject {
    Q_OBJECT
private slots:
    void textRoundTripsEveryByte() {
        std::string all;
        for (int b = 1; b < 256; ++b)
            all += static_cast<char>(b);
        QCOMPARE(QStringToAnsi(AnsiToQString(all)), all);
        QCOMPARE(FileNameToAnsi(AnsiToFileName(all)), all);
        QCOMPARE(AnsiToQString("\x80\xE9"), QStringLiteral("\u20AC\u00E9"));
        QCOMPARE(QStringToAnsi(QStringLiteral("a\u4E2Db")), std::string("a?b"));
        QCOMPARE("Concluído:"_ansi, std::string("Conclu\xED"
                                                "do:"));
    }

    void trimRemovesBlanksAndControls() {
        QCOMPARE(Trim("\t D:\\Dados\\Vinhetas.gdb  \r"), std::string("D:\\Dados\\Vinhetas.gdb"));
        QCOMPARE(Trim(" \t\x01 "), std::string());
        QCOMPARE(Trim("\xA0x\xA0"), std::string("\xA0x\xA0"));
        QCOMPARE(Trim("a  b"), std::string("a  b"));
    }

    void fileExists() {
        TTemporaryFolder dir;
        const std::string base = dir.path().toStdString();
        std::ofstream(base + "/a.mp3") << "x";
        std::ofstream(base + "/\xC3\xA1.mp3") << "x"; // "á.mp3" on disk
        QVERIFY(FileExists(base + "/a.mp3"));
        QVERIFY(FileExists(base + "/\xE1.mp3"));
        QVERIFY(!FileExists(base));
        QVERIFY(!FileExists(base + "/?.mp3"));
        QVERIFY(!FileExists(base + "/*.mp3"));
        QVERIFY(!FileExists(base + "/b.mp3"));
        QVERIFY(symlink((base + "/a.mp3").c_str(), (base + "/link.mp3").c_str()) == 0);
        QVERIFY(FileExists(base + "/link.mp3"));
    }

    void loadFromFileSplitsLines_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("lf") << QByteArray("a\nb") << QStringList{"a", "b"};
        QTest::newRow("cr") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        QTest::newRow("lfcr is two ends") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
        QTest::newRow("empty") << QByteArray() << QStringList{};
        QTest::newRow("leading nul") << QByteArray("\0a", 2) << QStringList{};
        QTest::newRow("inner nul") << QByteArray("ab\0c\nd", 6) << QStringList{"ab"};
        QTest::newRow("leading end") << QByteArray("\nx") << QStringList{"", "x"};
    }
    void loadFromFileSplitsLines() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, lines);
        TTemporaryFolder dir;
        const std::string name = dir.path().toStdString() + "/Base.ini";
        std::ofstream(name, std::ios::binary).write(content.constData(), content.size());
        TStringList list;
        list.LoadFromFile(name);
        QCOMPARE(list.Count(), lines.size());
        for (int i = 0; i < list.Count(); ++i)
            QCOMPARE(QString::fromStdString(list[i]), lines[i]);
    }

    void listErrors() {
        TStringList list;
        try {
            list.Get(0);
            QFAIL("no error");
        } catch (const EStringListError &e) {
            QCOMPARE(e.Message(), std::string("List index out of bounds (0)"));
        }
        try {
            list.LoadFromFile("/nonexistent/Base.ini");
            QFAIL("no error");
        } catch (const EFOpenError &e) {
            QCOMPARE(e.Message(), std::string("Cannot open file /nonexistent/Base.ini"));
        }
    }

    void loadFromFileRefusesAFileHeldOpenForWriting() {
        TTemporaryFolder dir;
        const std::string name = dir.path().toStdString() + "/Base.ini";
        std::ofstream(name) << "x\n";
        const pid_t writer = fork();
        if (writer == 0) {
            const int fd = ::open(name.c_str(), O_WRONLY);
            (void)fd;
            ::pause();
            _exit(0);
        }
        QTest::qWait(200);
        TStringList list;
        QVERIFY_THROWS_EXCEPTION(EFOpenError, list.LoadFromFile(name));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        list.LoadFromFile(name);
        QCOMPARE(list.Count(), 1);
    }
};

VCL_TEST_MAIN(TestRtl)
#include "tst_rtl.moc"
