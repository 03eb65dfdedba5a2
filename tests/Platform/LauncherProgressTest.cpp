#include "Platform/LauncherProgress.h"

#include <gtest/gtest.h>

#include <locale>

namespace {

TEST(LauncherProgress, AnUpdateCarriesTheFractionAndWhetherTheBarShows)
{
    EXPECT_EQ(Platform::launcherUpdateArguments("vornplayer.desktop", 0.5, true),
              (std::vector<std::string>{"--user", "emit", "/com/vornmedia/VornPlayer/LauncherEntry",
                                        "com.canonical.Unity.LauncherEntry", "Update", "sa{sv}",
                                        "application://vornplayer.desktop", "2", "progress", "d", "0.500",
                                        "progress-visible", "b", "true"}));
    const auto hidden = Platform::launcherUpdateArguments("x.desktop", 0.25, false);
    EXPECT_EQ(hidden.back(), "false");
    EXPECT_EQ(hidden[10], "0.250");
}

// The decimal comma of many locales.
struct CommaPunctuation : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(LauncherProgress, FractionsUseADecimalPointInEveryLocale)
{
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunctuation));
    const auto arguments = Platform::launcherUpdateArguments("x.desktop", 0.75, true);
    std::locale::global(previous);
    EXPECT_EQ(arguments[10], "0.750");
}

} // namespace
