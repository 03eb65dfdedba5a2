/*
 * Checks the two texts shown for a download, one for its progress and one for its status. Each
 * table row holds the inputs and the exact text expected, and one parameterised test per table
 * compares them. The rows sit on both sides of the points where unit, rounding or wording changes.
 */
#include "files/DownloadTexts.h"

#include <gtest/gtest.h>

#include <ostream>

struct ProgressCase {
    Poco::UInt64 loaded;
    Poco::UInt64 total;
    int speed;
    int remaining;
    const char* text;
};

// Lets a failing case be reported by its expected text instead of a dump of the struct's bytes.
void PrintTo(const ProgressCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}


class DownloadProgressText : public testing::TestWithParam<ProgressCase> {};

TEST_P(DownloadProgressText, ShowsSizesRateAndTimeLeft)
{
    const ProgressCase& c = GetParam();
    EXPECT_EQ(Zida::downloadProgressText(c.loaded, c.total, c.speed, c.remaining), c.text);
}

// The total picks the size unit: 1000000 still shows KB, 1000001 shows MB. Loaded bytes round down
// and the total rounds up, so 345999999 gives 345 MB and 699000001 gives 700 MB. A speed of 899
// stays in KB/s, 900 becomes 0.9 MB/s, and 0 drops the rate. Time left is in minutes from 91
// seconds on; below that it falls to whole tens, so 57 gives 50, while 20 and -1 show no time.
INSTANTIATE_TEST_SUITE_P(
    Texts, DownloadProgressText,
    testing::Values(ProgressCase{345999999, 700000000, 1200, -1, "345 MB of 700 MB (1.2 MB/s)"},
                    ProgressCase{345000000, 699000001, 1200, 240, "4 Minutes left -- 345 MB of 700 MB (1.2 MB/s)"},
                    ProgressCase{812999, 950000, 85, 40, "40 Seconds left -- 812 KB of 950 KB (85 KB/s)"},
                    ProgressCase{0, 1000000, 1024, -1, "0 KB of 1000 KB (1.0 MB/s)"},
                    ProgressCase{0, 1000001, 900, -1, "0 MB of 2 MB (0.9 MB/s)"},
                    ProgressCase{0, 5000, 899, -1, "0 KB of 5 KB (899 KB/s)"},
                    ProgressCase{0, 5000, 0, 95, "1 Minutes left -- 0 KB of 5 KB"},
                    ProgressCase{0, 5000, 0, 57, "50 Seconds left -- 0 KB of 5 KB"},
                    ProgressCase{0, 5000, 0, 20, "0 KB of 5 KB"},
                    ProgressCase{0, 5000, 0, 91, "1 Minutes left -- 0 KB of 5 KB"},
                    ProgressCase{0, 5000, 0, 90, "90 Seconds left -- 0 KB of 5 KB"}));

struct StatusCase {
    int status;
    const char* error;
    const char* text;
};

void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.status << " \"" << c.text << '"';
}


class DownloadStatusText : public testing::TestWithParam<StatusCase> {};

TEST_P(DownloadStatusText, NamesTheStatusAndItsError)
{
    EXPECT_EQ(Zida::downloadStatusText(GetParam().status, GetParam().error), GetParam().text);
}

// Status 1 reads as paused or as an error depending on whether an error text is given. The unknown
// status 9 gives an empty text.
INSTANTIATE_TEST_SUITE_P(Texts, DownloadStatusText,
                         testing::Values(StatusCase{0, "", "Download initializing..."},
                                         StatusCase{1, "", "Download paused"},
                                         StatusCase{1, "Timeout", "Download Error: Timeout"},
                                         StatusCase{2, "", "Downloading"},
                                         StatusCase{3, "", "Download finished"},
                                         StatusCase{4, "Canceled", "Download Failed: Canceled"},
                                         StatusCase{5, "", "Verifying download..."},
                                         StatusCase{9, "", ""}));
