/*
 * Exercises text conversion between Windows-1252 and Unicode, trimming, file and folder lookups,
 * case-blind name matching and line-wise loading, using real files in temporary folders. Files are
 * created under UTF-8 names while the lookups take Windows-1252 bytes, so a search for the byte
 * \xE1 has to find \xC3\xA1 on disk. A slot ending in _data fills a table, and Qt Test then runs
 * the slot of the same name once for each row, which fetches its columns by name. The slots share
 * no state.
 */
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"
#include "tests/common/TemporaryFolder.h"
#include "tests/common/TestMain.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestRtl : public QObject {
    Q_OBJECT
private slots:
    void textRoundTripsEveryByte() {
        std::string all;
        // The bytes run from 1 to 255. Windows-1252 gives no character to 0x81, 0x8D, 0x8F, 0x90
        // and 0x9D, yet they too must come back unchanged from both round trips.
        for (int b = 1; b < 256; ++b)
            all += static_cast<char>(b);
        QCOMPARE(QStringToAnsi(AnsiToQString(all)), all);
        QCOMPARE(FileNameToAnsi(AnsiToFileName(all)), all);
        QCOMPARE(AnsiToQString("\x80\xE9"), QStringLiteral("\u20AC\u00E9"));
        QCOMPARE(QStringToAnsi(QStringLiteral("a\u4E2Db")), std::string("a?b"));
        // The literal is cut in two because a hex escape takes in every hex digit after it:
        // written in one piece, the "d" of "do:" would become part of \xED.
        QCOMPARE("Concluído:"_ansi, std::string("Conclu\xED"
                                                "do:"));
    }

    void trimRemovesBlanksAndControls() {
        QCOMPARE(Trim("\t D:\\Dados\\Vinhetas.gdb  \r"), std::string("D:\\Dados\\Vinhetas.gdb"));
        QCOMPARE(Trim(" \t\x01 "), std::string());
        // 0xA0 is the no-break space of Windows-1252. It lies above the plain blank, so it stays,
        // although it looks like one.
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
        // A "?" is what a character outside Windows-1252 turns into, as in "a?b" above. It must
        // not act as a wildcard here, or "?.mp3" would find the file "á.mp3".
        QVERIFY(!FileExists(base + "/?.mp3"));
        QVERIFY(!FileExists(base + "/*.mp3"));
        QVERIFY(!FileExists(base + "/b.mp3"));
        QVERIFY(symlink((base + "/a.mp3").c_str(), (base + "/link.mp3").c_str()) == 0);
        QVERIFY(FileExists(base + "/link.mp3"));
    }

    void directoryTests() {
        TTemporaryFolder dir;
        const std::string base = dir.path().toStdString();
        std::ofstream(base + "/a.mp3") << "x";
        QVERIFY(mkdir((base + "/\xC3\xA1udio").c_str(), 0755) == 0); // "áudio" on disk
        QVERIFY(symlink("\xC3\xA1udio", (base + "/link").c_str()) == 0);
        for (const std::string &folder : {base, base + "/", base + "/\xE1udio", base + "/link"}) {
            QVERIFY2(DirectoryExists(folder), folder.c_str());
            QVERIFY(DirectorySearchable(folder));
        }
        // None of these is a folder: a file, a name that does not exist, a name of one blank that
        // must not be trimmed away, a "~" that must not become the home folder, and a file with a
        // slash after it.
        for (const std::string &missing :
             {base + "/a.mp3", base + "/nada", base + "/ ", std::string("~"), base + "/a.mp3/"})
            QVERIFY2(!DirectoryExists(missing) && !DirectorySearchable(missing), missing.c_str());
        // Mode 0644 takes away the execute bits, which on a folder are the right to search it. The
        // folder still exists, so the two functions must now differ.
        QVERIFY(chmod((base + "/\xC3\xA1udio").c_str(), 0644) == 0);
        QVERIFY(DirectoryExists(base + "/\xE1udio"));
        if (geteuid() != 0) // root searches every folder
            QVERIFY(!DirectorySearchable(base + "/\xE1udio"));
    }

    // Names on disk in UTF-8, looked up in Windows-1252 as Windows compares them.
    void folderNamesIgnoreLetterCase_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("exact") << QByteArray("1.mp3") << QStringList{"1.mp3"};
        QTest::newRow("upper") << QByteArray("1.MP3") << QStringList{"1.mp3"};
        QTest::newRow("accented capitals")
            << QByteArray("\xC1UDIO \xC7\xC3O.mp3") << QStringList{"\u00E1udio \u00E7\u00E3o.mp3"};
        QTest::newRow("\u0160 \u0152 \u017D \u0178")
            << QByteArray("\x8A\x8C\x8E\x9F.mp3") << QStringList{"\u0161\u0153\u017E\u00FF.mp3"};
        // The signs × (0xD7) and ÷ (0xF7) lie 0x20 apart just as É and é do, so lowering by adding
        // 0x20 would wrongly find the file "÷.mp3".
        QTest::newRow("\u00D7 is no letter") << QByteArray("\xD7.mp3") << QStringList{};
        // Two files fit one name. The result is compared as a list, so the order counts as well:
        // "2.Mp3" before "2.mP3".
        QTest::newRow("two spellings") << QByteArray("2.MP3") << QStringList{"2.Mp3", "2.mP3"};
        QTest::newRow("a folder is no file") << QByteArray("PASTA.MP3") << QStringList{};
        QTest::newRow("a link to a file") << QByteArray("LINK.MP3") << QStringList{"link.mp3"};
        QTest::newRow("other name") << QByteArray("3.mp3") << QStringList{};
    }
    void folderNamesIgnoreLetterCase() {
        QFETCH(QByteArray, name);
        QFETCH(QStringList, files);
        TTemporaryFolder dir;
        const std::string base = dir.path().toStdString();
        for (const char *file :
             {"1.mp3", "\xC3\xA1udio \xC3\xA7\xC3\xA3o.mp3", "\xC5\xA1\xC5\x93\xC5\xBE\xC3\xBF.mp3",
              "\xC3\xB7.mp3", "2.Mp3", "2.mP3"})
            std::ofstream(base + "/" + file) << "x";
        QVERIFY(mkdir((base + "/pasta.mp3").c_str(), 0755) == 0);
        QVERIFY(symlink("1.mp3", (base + "/link.mp3").c_str()) == 0);
        TFolderNames names(base);
        QStringList found;
        for (const std::string &file : names.FilesNamed(name.toStdString()))
            found << AnsiToQString(file);
        QCOMPARE(found, files);
    }

    void folderNamesAreReadOnce() {
        TTemporaryFolder dir;
        const std::string base = dir.path().toStdString();
        std::ofstream(base + "/a.mp3") << "x";
        TFolderNames names(base);
        QCOMPARE(names.FilesNamed("A.MP3"), std::vector<std::string>{"a.mp3"});
        // This file appears after the first lookup, so a TFolderNames that went back to the disk
        // would find it. The empty result shows that the first listing is reused.
        std::ofstream(base + "/b.mp3") << "x";
        QCOMPARE(names.FilesNamed("B.MP3"), std::vector<std::string>{});
        TFolderNames missing(base + "/nada");
        QCOMPARE(missing.FilesNamed("A.MP3"), std::vector<std::string>{});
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
        // The sizes are given because QByteArray would otherwise stop at the NUL by itself. Of the
        // six bytes, loading keeps "ab" and drops the NUL with all that follows it.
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
        // The child holds the file open for writing and sleeps until it is killed, so the lock
        // conflict comes from another process, as it would between two programs.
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
        // Waiting for the child's end makes sure that the kernel has closed its descriptor before
        // the file is loaded again.
        waitpid(writer, nullptr, 0);
        list.LoadFromFile(name);
        QCOMPARE(list.Count(), 1);
    }
};

VCL_TEST_MAIN(TestRtl)
#include "tst_rtl.moc"
