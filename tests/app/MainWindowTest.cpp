#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>

#include "WindowHarness.h"
#include "app/PageControl.h"

TEST(MainWindow, Smoke) {
    WindowHarness h;
    h.show();
    EXPECT_EQ(h.panel("sStatusBar2", 0), "Não conectado a base de dados.");
    EXPECT_EQ(h.memoLines("Memo3"), QStringList{"Memo3"});
}
