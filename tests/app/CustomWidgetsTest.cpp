#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <csignal>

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

// The export memo keeps what it is given to the byte: the file is saved from these lines.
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
    EXPECT_EQ(memo.lines().size(), 200);
    EXPECT_EQ(memo.lines().mid(0, 5), added);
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
    EXPECT_TRUE(memo.lines().isEmpty());
    EXPECT_EQ(v->maximum(), 0);
}

}  // namespace
