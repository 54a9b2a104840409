// Input histories in the settings file: moving a text to the front, the limit, the
// brackets that keep blanks, and the default filters ahead of the user's own.
#include <QtTest>

#include "platform/IniFile.h"
#include "tests/support/TestSettings.h"
#include "ui/InputHistory.h"

using namespace kw;

// Tests the history functions on two levels: MoveToFront on lists in memory, fed by a data table,
// and WriteHistory, ReadHistory and ReadDefaultFilters on a settings file in a temporary folder.
// One list may begin with a block of default filters. MoveToFront takes that block's length as its
// position and puts new texts behind it; WriteHistory takes the same number as its start, which
// keeps the defaults out of the user's section. Each test builds its own list or file, so their
// order does not matter.
class MainHistoryTest : public QObject {
    Q_OBJECT
  private slots:
    void MoveToFront_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QStringList>("after");
        const QStringList abc{"a", "b", "c"};
        QTest::newRow("new text goes first")
            << abc << "x" << 5 << 0 << true << QStringList{"x", "a", "b", "c"};
        QTest::newRow("already first still counts as a change")
            << abc << "a" << 5 << 0 << true << abc;
        QTest::newRow("found lower is moved up")
            << abc << "c" << 5 << 0 << true << QStringList{"c", "a", "b"};
        QTest::newRow("found without case keeps its own spelling")
            << QStringList{"a", "Foo"} << "foo" << 5 << 0 << true << QStringList{"Foo", "a"};
        QTest::newRow("beyond the limit the oldest goes")
            << abc << "x" << 3 << 0 << true << QStringList{"x", "a", "b"};
        QTest::newRow("after the default block") << QStringList{"D1", "D2", "u1"} << "u2" << 5 << 2
                                                 << true << QStringList{"D1", "D2", "u2", "u1"};
        // Position 1 marks D1 as the default block. With u3 put in, the user's part would be u3,
        // u1, u2, three entries against a limit of 2, so u2 drops out and D1 is not counted.
        QTest::newRow("limit counts only the user's entries")
            << QStringList{"D1", "u1", "u2"} << "u3" << 2 << 1 << true
            << QStringList{"D1", "u3", "u1"};
        // The match ignores case and lies inside the first two entries, so the list stays as it is
        // and the result is false.
        QTest::newRow("a default filter stays where it is")
            << QStringList{"D1", "D2", "u1"} << "d2" << 5 << 2 << false
            << QStringList{"D1", "D2", "u1"};
        QTest::newRow("into an empty list")
            << QStringList{} << "x" << 5 << 0 << true << QStringList{"x"};
        QTest::newRow("an empty text is never taken") << abc << "" << 5 << 0 << false << abc;
    }
    void MoveToFront() {
        QFETCH(QStringList, before);
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(int, position);
        QFETCH(bool, changed);
        QFETCH(QStringList, after);
        THistory list;
        for (const QString& entry : before) list.push_back(entry.toStdString());
        // The prefix is needed: inside this class the plain name finds the test slot MoveToFront,
        // which hides the function.
        QCOMPARE(kw::MoveToFront(list, text.toStdString(), limit, position), changed);
        QStringList result;
        for (const std::string& entry : list) result << QString::fromStdString(entry);
        QCOMPARE(result, after);
    }

    void WrittenHistoryReadsBackWithItsBlanks() {
        test::TempFolder folder;
        TIniFile ini(folder.File("kw.ini"));
        // The last entry holds = and ; so reading it back also shows that a line is split at its
        // first = and no further.
        const THistory list{"default", "  leading", "trailing  ", "a=b;c"};
        WriteHistory(ini, SectionFilesFilter, list, 1);
        QCOMPARE(ini.ReadString(SectionFilesFilter, "1", ""), std::string("(  leading)"));
        QCOMPARE(ini.ReadSectionValues(SectionFilesFilter),
                 (std::vector<std::string>{"1=(  leading)", "2=(trailing  )", "3=(a=b;c)"}));
        QCOMPARE(ReadHistory(ini, SectionFilesFilter),
                 (THistory{"  leading", "trailing  ", "a=b;c"}));
        // Empty entries are neither written nor read back (older files may hold "()").
        WriteHistory(ini, SectionSearchString, THistory{"", "x", ""}, 0);
        QCOMPARE(ini.ReadSectionValues(SectionSearchString), std::vector<std::string>{"1=(x)"});
        ini.WriteString(SectionSearchString, "2", "()");
        QCOMPARE(ReadHistory(ini, SectionSearchString), THistory{"x"});
        // A start past the end leaves the section without entries.
        WriteHistory(ini, SectionFilesFilter, list, 4);
        QVERIFY(ReadHistory(ini, SectionFilesFilter).empty());
    }

    void DefaultFiltersReadAsNamedFilterLines() {
        test::TempFolder folder;
        folder.Write("kw.ini",
                     "[Default Filter]\r\nSources=*.cpp;*.h\r\nText files=*.txt;~*.bak\r\n");
        TIniFile ini(folder.File("kw.ini"));
        QCOMPARE(ReadDefaultFilters(ini),
                 (THistory{"Sources (*.cpp;*.h)", "Text files (*.txt;~*.bak)"}));
    }
};

QTEST_MAIN(MainHistoryTest)
#include "main_history_test.moc"
