// The words that name item actions from outside the main window, and the
// labels the window uses for actions in its messages.

#include "Frames/VornMoviesContentList.h"

#include <gtest/gtest.h>

namespace {

using Access = Zida::ContentItemData::AccessType;

// Case is ignored for the known words. An unknown or empty word is no error but falls back to
// Play, so the caller cannot tell "format" from "play" by the result.
TEST(ActionWords, MapToTheirAccessTypeWhateverTheirCaseAndEverythingElseIsPlay)
{
    const std::pair<const char*, Access> words[] = {
        {"play", Access::AccessPlay},         {"PLAY", Access::AccessPlay},       {"export", Access::AccessExport},
        {"Export", Access::AccessExport},     {"burn", Access::AccessBurn},       {"Burn", Access::AccessBurn},
        {"download", Access::AccessDownload}, {"DOWNLOAD", Access::AccessDownload}, {"open", Access::AccessPlay},
        {"show", Access::AccessPlay},         {"", Access::AccessPlay},           {"format", Access::AccessPlay},
    };
    for (const auto& word : words)
        EXPECT_EQ(word.second, VornMoviesContentList::stringToAction(word.first)) << word.first;
}

// The labels are checked against the numeric values of the access types, so renumbering the
// enumeration shows up here as a wrong label. Values without a label of their own, such as 0 and
// 1, give "Unknown".
TEST(ActionWords, LabelsNameTheActionsAndADownloadIsUnknown)
{
    const std::pair<int, const char*> labels[] = {
        {2, "Play"}, {3, "Burn"}, {4, "Export"}, {5, "Copy"}, {1, "Unknown"}, {0, "Unknown"},
    };
    for (const auto& label : labels)
        EXPECT_EQ(label.second, VornMoviesContentList::actionToString(static_cast<Access>(label.first)))
            << label.first;
}

} // namespace
