#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <csignal>

#include "Accessibility.h"
#include "AppTestSupport.h"
#include "DialogRecorder.h"
#include "app/DateEdit.h"
#include "app/DirectoryEdit.h"
#include "app/LinesMemo.h"
#include "app/Memo.h"
#include "app/PageControl.h"
#include "app/StatusBar.h"
#include "cli/StopSignals.h"

namespace {

using Kind = DialogRecorder::Kind;

// A shown, active window holding the widget under test and a second control to take the
// focus from it.
template <class W>
struct Host {
    QWidget window;
    W* widget = new W(&window);
    QLineEdit* other = new QLineEdit(&window);

    Host() {
        widget->setGeometry(0, 0, 120, 21);
        other->setGeometry(0, 30, 120, 21);
        window.resize(200, 80);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Leaves the widget the way the operator does.
    void leave() {
        widget->setFocus();
        other->setFocus();
    }
};

TEST(DateEdit, NoDateReadsAsTheZeroDate) {
    DateEdit edit;
    EXPECT_FALSE(edit.hasDate());
    EXPECT_EQ(edit.date(), QDate(1899, 12, 30));
    edit.setDate(QDate(2024, 2, 29));
    EXPECT_TRUE(edit.hasDate());
    EXPECT_EQ(edit.text(), "29/02/2024");
    edit.clearDate();
    EXPECT_EQ(edit.date(), QDate(1899, 12, 30));
    EXPECT_EQ(edit.text().remove('/').trimmed(), "");
}

TEST(DateEdit, TextIsCheckedWhenTheFocusLeaves) {
    const struct {
        const char* typed;
        QDate before;
        QDate after;
    } cases[] = {
        {"05032024", QDate(2020, 1, 1), QDate(2024, 3, 5)},
        {"29022023", QDate(2020, 1, 1), QDate(2020, 1, 1)},  // no such day: keeps the old one
        {"1203", QDate(2020, 1, 1), QDate(2020, 1, 1)},      // unfinished
        {"", QDate(2020, 1, 1), QDate()},                    // blank: no date
        {"31122099", QDate(), QDate(2099, 12, 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Host<DateEdit> host;
        host.widget->setDate(c.before);
        host.widget->setFocus();
        host.widget->selectAll();
        QTest::keyClick(host.widget, Qt::Key_Delete);
        host.widget->setCursorPosition(0);
        QTest::keyClicks(host.widget, c.typed);
        host.leave();
        EXPECT_EQ(host.widget->hasDate(), c.after.isValid());
        if (c.after.isValid()) {
            EXPECT_EQ(host.widget->date(), c.after);
            EXPECT_EQ(host.widget->text(), c.after.toString("dd/MM/yyyy"));
        }
    }
}

TEST(DateEdit, MaskTakesDigitsOnly) {
    Host<DateEdit> host;
    host.widget->setFocus();
    host.widget->setCursorPosition(0);
    QTest::keyClicks(host.widget, "1a2b0c3d1e9f9g9");
    host.leave();
    EXPECT_EQ(host.widget->date(), QDate(1999, 3, 12));
}

#ifndef _WIN32
// Linux only: under Wine every face measures the same, and wider than on Linux; a real Windows
// machine is left to tell.
TEST(DateEdit, AWholeDateFitsBesideTheButtonInWideAndNarrowFaces) {
    for (const char* family : {"DejaVu Sans", "DejaVu Sans Condensed", "Tahoma"}) {
        SCOPED_TRACE(family);
        DateEdit edit;
        edit.setGeometry(32, 56, 86, 21);
        QFont face(family);
        face.setPointSize(8);
        edit.setFont(face);
        edit.setDate(QDate(2026, 12, 28));
        const int frame = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit);
        const int room = edit.width() - 2 * frame - edit.textMargins().right() - 4;
        EXPECT_GE(room, edit.fontMetrics().horizontalAdvance(edit.text()));
        EXPECT_GE(edit.textMargins().right(), 13);  // the button stays usable
    }
}
#endif

TEST(DirectoryEdit, TypingStopsAt255CharactersButTheProgramMaySetMore) {
    Host<DirectoryEdit> host;
    const QString longFolder = "/" + QString(300, 'p');
    host.widget->setText(longFolder);
    EXPECT_EQ(host.widget->text(), longFolder);

    host.widget->clear();
    host.widget->setFocus();
    QTest::keyClicks(host.widget, QString(254, 'a'));
    QTest::keyClicks(host.widget, "bcd");
    EXPECT_EQ(host.widget->text(), QString(254, 'a') + "b");
    QTest::keyClick(host.widget, Qt::Key_Backspace);
    QTest::keyClicks(host.widget, "z");
    EXPECT_EQ(host.widget->text().size(), 255);
    EXPECT_TRUE(host.widget->text().endsWith("az"));
}

TEST(DirectoryEdit, PickerAnswerReplacesTheTextAndCancelKeepsIt) {
    DialogRecorder dialogs;
    DirectoryEdit edit;
    edit.setText("/start");
    dialogs.answerFolder("/chosen/folder");
    dialogs.answerFolder("");

    edit.browse();
    EXPECT_EQ(edit.text(), "/chosen/folder");
    edit.browse();
    EXPECT_EQ(edit.text(), "/chosen/folder");
    EXPECT_EQ(dialogs.texts(Kind::Folder), (QStringList{"/start", "/chosen/folder"}));
}

TEST(StatusBar, FixedPanelsAndALastOneThatFillsTheRest) {
    QWidget page;
    page.resize(782, 369);
    auto* bar = new StatusBar(&page);
    bar->setGeometry(0, 350, 782, 19);
    bar->setPanelWidths("100,200");
    bar->setDocked(true);
    page.show();
    ASSERT_EQ(bar->panelCount(), 3);
    const auto panels = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(panels.size(), 3);
    EXPECT_EQ(panels[0]->geometry(), QRect(0, 0, 100, 19));
    EXPECT_EQ(panels[1]->geometry(), QRect(100, 0, 200, 19));
    EXPECT_EQ(panels[2]->geometry(), QRect(300, 0, 482, 19));

    // Docked: follows its parent's bottom edge and width.
    page.resize(900, 400);
    EXPECT_EQ(bar->geometry(), QRect(0, 381, 900, 19));
    EXPECT_EQ(panels[2]->geometry(), QRect(300, 0, 600, 19));

    bar->setPanelText(1, "Linha 0");
    bar->setPanelText(3, "no such panel");
    EXPECT_EQ(bar->panelText(1), "Linha 0");
    EXPECT_EQ(bar->panelText(0), "");
    EXPECT_EQ(bar->panelText(3), "");
}

TEST(PageControl, HidingTheShownTabMovesToTheTabThatTakesItsPlace) {
    const struct {
        const char* name;
        QList<int> hiddenBefore;
        int shown;
        int hide;
        int expected;
    } cases[] = {
        {"middle goes to the next", {}, 2, 2, 3},
        {"last goes to the new last", {}, 4, 4, 3},
        {"last with hidden ones before it", {3}, 4, 4, 2},
        {"skips hidden tabs after it", {3}, 2, 2, 4},
        {"first goes to the second", {}, 0, 0, 1},
        {"another tab leaves the page alone", {}, 2, 0, 2},
        {"the description's start", {0, 3}, 2, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageControl pages;
        for (int i = 0; i < 5; ++i) {
            pages.addTab(new QWidget, QString::number(i));
        }
        pages.setCurrentIndex(c.shown);
        for (int i : c.hiddenBefore) {
            pages.setTabVisible(i, false);
        }
        ASSERT_EQ(pages.currentIndex(), c.shown);
        pages.setTabVisible(c.hide, false);
        EXPECT_EQ(pages.currentIndex(), c.expected);
        EXPECT_EQ(pages.currentWidget(), pages.widget(c.expected));
    }
}

TEST(PageControl, APageWithoutItsTabCannotBeShown) {
    PageControl pages;
    for (int i = 0; i < 3; ++i) {
        pages.addTab(new QWidget, QString::number(i));
    }
    pages.setTabVisible(1, false);
    pages.showPage(1);
    EXPECT_EQ(pages.currentIndex(), 0);
    pages.setTabVisible(1, true);
    pages.showPage(1);
    EXPECT_EQ(pages.currentIndex(), 1);
    EXPECT_EQ(pages.visibleTabs(), (QList<int>{0, 1, 2}));
}

}  // namespace

namespace {

#ifndef _WIN32
// Signals raised in the process and read through a signalfd: Linux's own.
TEST(StopSignals, EachSignalArrivesThroughTheEventLoop) {
    StopSignals::block();
    StopSignals stops;
    QList<int> seen;
    QObject::connect(&stops, &StopSignals::stopRequested, [&seen](int s) { seen << s; });
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        // Thread-directed, so the blocked main thread holds it for the signalfd.
        ASSERT_EQ(raise(s), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen.contains(s); }));
    }
    EXPECT_EQ(seen, (QList<int>{SIGTERM, SIGINT, SIGHUP}));
}

#endif

}  // namespace

namespace {

TEST(Memo, LinesReadBackAsAdded) {
    const struct {
        const char* name;
        QStringList added;
        QStringList lines;
    } cases[] = {
        {"nothing added", {}, {}},
        {"plain lines", {"a", "b"}, {"a", "b"}},
        {"an empty line counts", {""}, {""}},
        {"lone LF and CR stay inside", {"ab\ncd", "x\ry"}, {"ab\ncd", "x\ry"}},
        {"CR LF starts a new line", {"one\r\ntwo"}, {"one", "two"}},
        {"accents and a line separator", {"JOÃO\u2028"}, {"JOÃO\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Memo memo;
        for (const QString& line : c.added) {
            memo.appendLine(line);
        }
        EXPECT_EQ(memo.lines(), c.lines);
        memo.clearLines();
        EXPECT_TRUE(memo.lines().isEmpty());
    }
}

// The export memo keeps what it is given to the byte, in the code page the file is saved in:
// the file is written from these bytes.
TEST(LinesMemo, KeepsLinesWholeAndFollowsTheEnd) {
    LinesMemo memo;
    memo.resize(300, 100);
    memo.show();
    const QStringList added{"'A';'1'", "ab\ncd", "x\ry", "", "JOÃO"};
    for (int round = 0; round < 40; ++round) {
        for (const QString& line : added) {
            memo.appendLine(line);
        }
    }
    const QStringList lines = WindowHarness::memoLines(memo);
    EXPECT_EQ(lines.size(), 200);
    EXPECT_EQ(lines.mid(0, 5), added);
    EXPECT_EQ(memo.encodedLine(4), QByteArrayView("JO\xC3O"));
    memo.refresh();
    QScrollBar* v = memo.verticalScrollBar();
    EXPECT_GT(v->maximum(), 0);
    EXPECT_EQ(v->value(), v->maximum());  // the newest lines are in view

    // A reader who scrolled back up is not pulled down by new lines.
    v->setValue(0);
    memo.appendLine("more");
    memo.refresh();
    EXPECT_EQ(v->value(), 0);

    memo.clearLines();
    EXPECT_TRUE(WindowHarness::memoLines(memo).isEmpty());
    EXPECT_EQ(v->maximum(), 0);
}

TEST(LinesMemo, HoldsEachLineInTheFilesCodePage) {
    const struct {
        QString added;
        QByteArray stored;
        QString shown;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"", "", ""},
        {"€ ŠŽ œ", "\x80 \x8A\x8E \x9C", "€ ŠŽ œ"},
        {"AÇÃO é", "A\xC7\xC3O \xE9", "AÇÃO é"},
        // What the code page cannot hold is stored, and shown, as the file gets it.
        {"Łódź",
         "?\xF3"
         "d?",
         "?ód?"},
        {"😀", "?", "?"},
    };
    LinesMemo memo;
    for (const auto& c : cases) {
        memo.appendLine(c.added);
    }
    ASSERT_EQ(memo.lineCount(), static_cast<qsizetype>(std::size(cases)));
    for (qsizetype i = 0; i < memo.lineCount(); ++i) {
        SCOPED_TRACE(cases[i].added.toStdString());
        EXPECT_EQ(memo.encodedLine(i), QByteArrayView(cases[i].stored));
        EXPECT_EQ(memo.line(i), cases[i].shown);
    }
}

// The lines are packed into blocks: lines that fill a block, one longer than a block and
// many short ones all read back whole and in order.
TEST(LinesMemo, LinesOfEveryLengthReadBackAcrossBlocks) {
    LinesMemo memo;
    QStringList added;
    for (int i = 0; i < 3000; ++i) {
        added << QString(i % 7 == 0 ? 1000 : i % 13, QChar(u'a' + i % 26)) + QString::number(i);
    }
    added.insert(1500, QString(3 << 20, u'x'));
    for (const QString& line : added) {
        memo.appendLine(line);
    }
    EXPECT_TRUE(WindowHarness::memoLines(memo) == added);
}

QString joinedByLineFeeds(const LinesMemo& memo) {
    return WindowHarness::memoLines(memo).join(u'\n');
}

// What assistive technology reads from the memo: a read-only multi-line text, the lines joined
// by line feeds; a lone line feed kept inside a stored line is a line break to a reader too.
TEST(LinesMemo, ReadsAsOneReadOnlyTextForAssistiveTechnology) {
    LinesMemo memo;
    memo.resize(300, 60);
    memo.show();
    for (const char* line : {"'A';'1'", "ab\ncd", "", "JOAO X", "z"}) {
        memo.appendLine(QString::fromLatin1(line));
    }
    memo.refresh();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&memo);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().readOnly);
    EXPECT_TRUE(iface->state().multiLine);
    EXPECT_FALSE(iface->state().editable);
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);

    const QString whole = "'A';'1'\nab\ncd\n\nJOAO X\nz";
    ASSERT_EQ(text->characterCount(), whole.size());
    EXPECT_EQ(iface->text(QAccessible::Value), whole);
    for (int start = 0; start <= whole.size(); ++start) {
        for (int end = start; end <= whole.size(); ++end) {
            ASSERT_EQ(text->text(start, end), whole.mid(start, end - start))
                << start << ", " << end;
        }
    }

    using B = QAccessible::TextBoundaryType;
    enum Where { Before, At, After };
    const struct {
        Where where;
        B boundary;
        int offset;
        QString text;
        int start;
    } cases[] = {
        {At, QAccessible::LineBoundary, 0, "'A';'1'\n", 0},
        {At, QAccessible::LineBoundary, 7, "'A';'1'\n", 0},
        {At, QAccessible::LineBoundary, 9, "ab\n", 8},
        {At, QAccessible::LineBoundary, 11, "cd\n", 11},
        {At, QAccessible::LineBoundary, 14, "\n", 14},
        {At, QAccessible::LineBoundary, 22, "z", 22},
        {Before, QAccessible::LineBoundary, 12, "ab\n", 8},
        {Before, QAccessible::LineBoundary, 16, "\n", 14},
        {After, QAccessible::LineBoundary, 9, "cd\n", 11},
        {After, QAccessible::LineBoundary, 16, "z", 22},
        {After, QAccessible::LineBoundary, 22, "", -1},
        {At, QAccessible::CharBoundary, 17, "A", 17},
        {At, QAccessible::NoBoundary, 5, whole, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        int start = -2;
        int end = -2;
        const QString found =
            c.where == Before  ? text->textBeforeOffset(c.offset, c.boundary, &start, &end)
            : c.where == After ? text->textAfterOffset(c.offset, c.boundary, &start, &end)
                               : text->textAtOffset(c.offset, c.boundary, &start, &end);
        EXPECT_EQ(found, c.text);
        EXPECT_EQ(start, c.start);
        if (c.start >= 0) {
            EXPECT_EQ(end, c.start + c.text.size());
        }
    }

    // The caret stands at the start of the first line in view, and placing it scrolls there.
    memo.verticalScrollBar()->setValue(0);
    EXPECT_EQ(text->cursorPosition(), 0);
    text->setCursorPosition(13);
    EXPECT_EQ(memo.topLine(), 1);
    EXPECT_EQ(text->cursorPosition(), 8);

    // A point on a character gives that character's offset back.
    const QRect j = text->characterRect(text->cursorPosition() + 1);
    EXPECT_EQ(text->offsetAtPoint(j.center()), 9);
}

// With a reader listening, the memo also tells it what changed each time the display catches
// up (offscreen nothing carries those notices); through clears and appends, with lines added
// between two catch-ups or not, the reader reads the memo's lines.
TEST(LinesMemo, KeepsItsTextForAListeningReaderThroughClearsAndAppends) {
    LinesMemo memo;
    memo.resize(300, 60);
    memo.show();
    AssistiveTechnologyOn reader;
    QStringList many;
    for (int i = 0; i < 500; ++i) {
        many << QString("line %1").arg(i);
    }
    const struct {
        bool clear;
        QStringList added;
        bool catchUp;
    } steps[] = {
        {false, {"one", "two\nhalf"}, true},
        {false, {}, true},
        {false, many, true},
        {false, {"unseen"}, false},
        {true, {}, true},
        {false, {"after", ""}, false},
        {true, {"again"}, true},
        {false, {""}, true},
    };
    for (const auto& step : steps) {
        if (step.clear) {
            memo.clearLines();
        }
        for (const QString& line : step.added) {
            memo.appendLine(line);
        }
        if (step.catchUp) {
            memo.refresh();
        }
        EXPECT_EQ(accessibleText(&memo), joinedByLineFeeds(memo)) << memo.lineCount();
    }
}

}  // namespace
