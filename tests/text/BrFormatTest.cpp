/*
 * Checks the br text routines. These cover number formatting with a comma decimal separator and E
 * notation, fixed-point values given as an integer and a power of ten, dd/MM/yyyy dates, and day
 * counts from 30/12/1899 in both directions. They also cover parsing dates, integers and floats,
 * each of which throws Error with a message quoting the rejected text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "text/BrFormat.h"
#include "text/Error.h"

namespace {

TEST(BrFormat, formatFloatWritesFifteenSignificantDigits) {
    struct Case {
        double value;
        const char* expected;
    };
    // Fixed notation is used while the value, rounded to 15 significant digits, lies from 1E-4 up
    // to but not including 1E15. Otherwise the output is a mantissa, then E, then the exponent
    // with no plus sign. Trailing zeros are dropped, and -0.0 loses its sign. For example, 0.1+0.2
    // is 0.30000000000000004, which rounds to "0,3", and 1.5e20 becomes "1,5E20".
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {3.8500000000000001, "3,85"},
        {4.5, "4,5"},
        {1234, "1234"},
        {100, "100"},
        {-1234.5, "-1234,5"},
        {-0.5, "-0,5"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {0.0001, "0,0001"},
        {9.999999999999999e-5, "0,0001"},  // rounds up into fixed notation
        {0.000123456789012345678, "0,000123456789012346"},
        {0.00001, "1E-5"},
        {-0.00001, "-1E-5"},
        {-2.5e-7, "-2,5E-7"},
        {1.5e20, "1,5E20"},
        {1e100, "1E100"},
        {123456789012345678.0, "1,23456789012346E17"},
        {999999999999999.0, "999999999999999"},
        {1e14, "100000000000000"},
        {999999999999999.9, "1E15"},  // the carry reaches the sixteenth digit
        {9.9999999999999999e14, "1E15"},
        {1e15, "1E15"},
        {-1e15, "-1E15"},
        {std::numeric_limits<double>::max(), "1,79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4,94065645841247E-324"},
        {-29.51234, "-29,51234"},
    };
    // The expected text is streamed so a failing case names itself.
    for (const Case& c : cases) {
        EXPECT_EQ(br::formatFloat(c.value), QString(c.expected)) << c.expected;
    }
}

TEST(BrFormat, formatFloatNamesValuesThatAreNoNumber) {
    // NaN and the infinities come out as words rather than digits.
    EXPECT_EQ(br::formatFloat(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(br::formatFloat(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(br::formatFloat(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST(BrFormat, formatScaledIsFixedWithTheDecimalsItNeeds) {
    struct Case {
        std::int64_t unscaled;
        int scale;
        const char* expected;
    };
    // The value is unscaled times ten to the power of scale. For example, 1500500 at -3 is
    // 1500,500, which is trimmed to "1500,5", and 1500000 at -3 loses the comma entirely. A
    // positive scale appends zeros, so 12 at 2 becomes 1200. The int64 minimum must print without
    // overflowing when its sign is handled.
    const Case cases[] = {
        {1500000, -3, "1500"},
        {1500500, -3, "1500,5"},
        {125, -3, "0,125"},
        {-50, -3, "-0,05"},
        {-1500, -3, "-1,5"},
        {0, -3, "0"},
        {7, 0, "7"},
        {-7, 0, "-7"},
        {1, -18, "0,000000000000000001"},
        {12, 2, "1200"},
        {std::numeric_limits<std::int64_t>::max(), 0, "9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), -3, "-9223372036854775,808"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(br::formatScaled(c.unscaled, c.scale), QString(c.expected)) << c.expected;
    }
}

TEST(BrFormat, datesAndTimes) {
    struct Case {
        QDateTime value;
        const char* date;
        const char* time;
        const char* dateTime;
    };
    const QDate day(2016, 3, 5);
    // formatDateTime leaves out the time only at exactly midnight. One millisecond past midnight
    // keeps "00:00:00" because the milliseconds are not shown. Year 1 is padded to four digits.
    const Case cases[] = {
        {QDateTime(day, QTime(14, 7, 9)), "05/03/2016", "14:07:09", "05/03/2016 14:07:09"},
        {QDateTime(day, QTime(0, 0)), "05/03/2016", "00:00:00", "05/03/2016"},
        {QDateTime(day, QTime(0, 0, 0, 500)), "05/03/2016", "00:00:00", "05/03/2016 00:00:00"},
        {QDateTime(day, QTime(0, 0, 0, 1)), "05/03/2016", "00:00:00", "05/03/2016 00:00:00"},
        {QDateTime(day, QTime(23, 59, 59, 999)), "05/03/2016", "23:59:59", "05/03/2016 23:59:59"},
        {QDateTime(QDate(1, 1, 1), QTime(1, 2, 3)), "01/01/0001", "01:02:03",
         "01/01/0001 01:02:03"},
        {QDateTime(QDate(9999, 12, 31), QTime(0, 0)), "31/12/9999", "00:00:00", "31/12/9999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(br::formatDate(c.value.date()), QString(c.date));
        EXPECT_EQ(br::formatTime(c.value.time()), QString(c.time));
        EXPECT_EQ(br::formatDateTime(c.value), QString(c.dateTime));
    }
    // Null date, time and datetime values all format as empty text.
    EXPECT_EQ(br::formatDate(QDate()), "");
    EXPECT_EQ(br::formatTime(QTime()), "");
    EXPECT_EQ(br::formatDateTime(QDateTime()), "");
}

TEST(BrFormat, dateTimeValuesCountDaysFromTheZeroDate) {
    struct Case {
        double value;
        QDate date;
        QTime time;
    };
    // The whole part of the value counts days from 30/12/1899, and the fraction is the time of
    // day. For example, 42434.25 is 05/03/2016 at 06:00. For -1.25, the whole part -1 gives
    // 29/12/1899 and the .25 still means 06:00, and the reverse conversion gives -1.25 back.
    const Case cases[] = {
        {0, QDate(1899, 12, 30), QTime(0, 0)},
        {1, QDate(1899, 12, 31), QTime(0, 0)},
        {2.5, QDate(1900, 1, 1), QTime(12, 0)},
        {42434, QDate(2016, 3, 5), QTime(0, 0)},
        {42434.25, QDate(2016, 3, 5), QTime(6, 0)},
        {-1.25, QDate(1899, 12, 29), QTime(6, 0)},  // whole days back, time of day forward
        {-700000, QDate(1899, 12, 30).addDays(-700000), QTime(0, 0)},
        {2958465, QDate(9999, 12, 31), QTime(0, 0)},
    };
    for (const Case& c : cases) {
        const QDateTime dateTime = br::fromDateTimeValue(c.value);
        EXPECT_EQ(dateTime.date(), c.date) << c.value;
        EXPECT_EQ(dateTime.time(), c.time) << c.value;
        EXPECT_DOUBLE_EQ(br::toDateTimeValue(QDateTime(c.date, c.time)), c.value);
    }
}

TEST(BrFormat, dateTimeValuesKeepMilliseconds) {
    const QDateTime moment(QDate(2024, 1, 31), QTime(23, 59, 59, 999));
    const QDateTime back = br::fromDateTimeValue(br::toDateTimeValue(moment));
    EXPECT_EQ(back.date(), moment.date());
    EXPECT_EQ(back.time(), moment.time());

    // Day 2 is 01/01/1900, and half a second of that day is 500 ms. Because that is not exactly
    // midnight, formatDateTime keeps the time.
    const QDateTime halfSecond = br::fromDateTimeValue(2 + 0.5 / 86400);
    EXPECT_EQ(halfSecond.time(), QTime(0, 0, 0, 500));
    EXPECT_EQ(br::formatDateTime(halfSecond), "01/01/1900 00:00:00");
}

TEST(BrFormat, fromDateTimeValueRoundsToTheMillisecondAcrossMidnight) {
    // The fraction falls about 8.6 microseconds short of a whole day. Rounding to the millisecond
    // carries it into the next day at 00:00, so the date moves to day 45001 and only the date is
    // printed.
    const QDateTime almost = br::fromDateTimeValue(45000.9999999999);
    EXPECT_EQ(almost.date(), QDate(1899, 12, 30).addDays(45001));
    EXPECT_EQ(almost.time(), QTime(0, 0));
    EXPECT_EQ(br::formatDateTime(almost), br::formatDate(almost.date()));
}

TEST(BrFormat, fromDateTimeValueRejectsWhatIsNoMoment) {
    // NaN, infinity and a day count beyond the range of QDate yield an invalid QDateTime instead
    // of throwing.
    EXPECT_FALSE(br::fromDateTimeValue(std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_FALSE(br::fromDateTimeValue(std::numeric_limits<double>::infinity()).isValid());
    EXPECT_FALSE(br::fromDateTimeValue(1e300).isValid());
}

TEST(BrFormat, parseDateReadsDayMonthYear) {
    struct Case {
        const char* text;
        QDate expected;
    };
    // Day and month may have one or two digits, and surrounding spaces are trimmed. A two-digit
    // year such as "16" is read as 2016.
    const Case cases[] = {
        {"31/01/2024", QDate(2024, 1, 31)},  {"1/2/2024", QDate(2024, 2, 1)},
        {"29/02/2024", QDate(2024, 2, 29)},  {" 05/03/2016 ", QDate(2016, 3, 5)},
        {"30/12/1899", QDate(1899, 12, 30)}, {"05/03/16", QDate(2016, 3, 5)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(br::parseDate(c.text), c.expected) << c.text;
    }
}

TEST(BrFormat, parseDateRejectsJunk) {
    // These are rejected: impossible days such as 31/02 or 29/02 in 2023, day or month zero, month
    // 13, other separators or orders, missing fields, a three-digit day, a three- or five-digit
    // year, trailing text and year 0000.
    const char* cases[] = {
        "",
        "   ",
        "31/02/2024",
        "29/02/2023",
        "00/01/2024",
        "31/13/2024",
        "2024-01-31",
        "31.01.2024",
        "31/01",
        "31/01/",
        "/01/2024",
        "31//2024",
        "131/01/2024",
        "31/01/20245",
        "31/01/202",
        "31/01/2024 x",
        "aa/bb/cccc",
        "31/01/0000",
        "31/-1/2024",
        "31/01/2024/1",
    };
    for (const char* text : cases) {
        try {
            br::parseDate(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString("'%1' is not a valid date").arg(text));
        }
    }
}

TEST(BrFormat, strToIntReadsWholeNumbers) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // Leading spaces and a sign are allowed, followed by an optional hex prefix ($, x, X, 0x or
    // 0X) with hex digits in either case. Leading zeros do not count toward overflow. The range is
    // that of int32, so -$80000000 is accepted as the minimum.
    const Case cases[] = {
        {"15", 15},
        {" 15", 15},
        {"   -15", -15},
        {"+15", 15},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"$1F", 31},
        {"$1f", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"0x10", 16},
        {"0X10", 16},
        {"-$10", -16},
        {"+0x10", 16},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"$7FFFFFFF", 2147483647},
        {"-$80000000", std::numeric_limits<std::int32_t>::min()},
        {"0000000000002147483647", 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(br::strToInt(c.text), c.expected) << c.text;
    }
}

TEST(BrFormat, strToIntRejectsAnythingElse) {
    // These are rejected: trailing spaces, tabs, a sign after the prefix, a prefix with no digits,
    // decimal or exponent forms, and anything outside int32 such as 2147483648 or $80000000.
    const char* cases[] = {
        "",      " ",    "-",   "+",          "15A",         "15 ",       "1 5",
        "- 15",  "\t15", "$",   "0x",         "x",           "$G",        "$-1",
        "--1",   "1.5",  "1,5", "2147483648", "-2147483649", "$80000000", "99999999999999999999",
        "0x1_0", "PR15", "1e3",
    };
    for (const char* text : cases) {
        try {
            br::strToInt(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString("'%1' is not a valid integer value").arg(text));
        }
    }
    // Only ASCII digits count.
    EXPECT_THROW(br::strToInt(QString::fromUtf16(u"\u0661\u0662")), Error);
    EXPECT_THROW(br::strToInt(QString::fromUtf16(u"\uFF11")), Error);
}

TEST(BrFormat, strToFloatReadsTheCommaForm) {
    struct Case {
        const char* text;
        double expected;
    };
    // Spaces are trimmed on both sides, unlike in strToInt. Either the whole or the fractional
    // part may be empty, and the exponent may carry a sign. Underflow gives 0 rather than an
    // error, as in 1E-400 or a zero mantissa with a huge exponent. The comparison is exact, so
    // "0,1" must equal the literal 0.1.
    const Case cases[] = {
        {"-29,5", -29.5},
        {"  -53,25  ", -53.25},
        {"+1", 1},
        {"0", 0},
        {"1,", 1},
        {",5", 0.5},
        {"3,85", 3.85},
        {"-29,51234", -29.51234},
        {"1E5", 1e5},
        {"1,5e-3", 1.5e-3},
        {"1e+2", 100},
        {"007,50", 7.5},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"0,1", 0.1},
        {"1E-400", 0},
        {"0,0000000000000000000000000000001E-300", 0},
        {"0E999999999", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(br::strToFloat(c.text), c.expected) << c.text;
    }
}

TEST(BrFormat, strToFloatRejectsOtherForms) {
    // These are rejected: a dot as the decimal separator, digit grouping, an exponent with no
    // digits, overflow such as 1E400, hex, INF or NAN, tabs, doubled signs or commas, and trailing
    // text.
    const char* cases[] = {
        "",    " ",     "-",     ",",     "1.5",   "1.000,5", "1 000", "1E",
        "1E+", "E5",    "1,5,3", "abc",   "1E400", "--1",     "0x10",  "INF",
        "NAN", "1,5 x", "\t1",   "1e5.5", "+-1",   "1E1E1",   "1,,5",  "1e 5",
    };
    for (const char* text : cases) {
        try {
            br::strToFloat(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString("'%1' is not a valid floating point value").arg(text));
        }
    }
}

}  // namespace
